#include "brotli_codec.hpp"

#include <brotli/decode.h>
#include <brotli/encode.h>

#include <cstdint>
#include <memory>
#include <stdexcept>

namespace kellenglanz::brotli {

std::optional<std::string> decompress(std::span<const unsigned char> compressed) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!state) return std::nullopt;

  std::string plain;
  // Text assets shrink to a quarter or less; reserving that much saves most
  // of the growing (and the fresh memory it touches).
  plain.reserve(compressed.size() * 4);
  // The whole stream is in memory: the decoder reads it in place.
  std::size_t availableIn = compressed.size();
  const unsigned char* nextIn = compressed.data();
  unsigned char out[kBufferSize];

  for (;;) {
    std::size_t availableOut = kBufferSize;
    unsigned char* nextOut = out;
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        state.get(), &availableIn, &nextIn, &availableOut, &nextOut, nullptr);
    plain.append(reinterpret_cast<const char*>(out), kBufferSize - availableOut);

    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Trailing bytes after the end of the stream mean the entry is not
        // what the tool wrote.
        if (availableIn != 0) return std::nullopt;
        return plain;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        break;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        return std::nullopt;  // truncated: there is no more input
      case BROTLI_DECODER_RESULT_ERROR:
      default:
        return std::nullopt;
    }
  }
}

std::string compress(std::span<const unsigned char> plain, int quality, int windowBits) {
  std::size_t size = BrotliEncoderMaxCompressedSize(plain.size());
  if (size == 0) size = plain.size() + 1024;
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(quality, windowBits, BROTLI_MODE_GENERIC, plain.size(), plain.data(), &size,
                             reinterpret_cast<std::uint8_t*>(out.data())))
    throw std::runtime_error("brotli compression failed");
  out.resize(size);
  return out;
}

}  // namespace kellenglanz::brotli
