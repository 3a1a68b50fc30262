// Brotli streams of the built-in files: compressed once by the embedding
// tool, decompressed on every request by the asset handler.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace kellenglanz::brotli {

// Size of the output buffer the decoder fills at a time.
inline constexpr std::size_t kBufferSize = 4096;

// Decompresses one complete brotli stream into a new buffer. Returns
// nothing for a corrupt or truncated stream or for bytes after its end.
std::optional<std::string> decompress(std::span<const unsigned char> compressed);

// Compresses with the given quality (0-11) and window (10-24 bits).
std::string compress(std::span<const unsigned char> plain, int quality = 11, int windowBits = 22);

}  // namespace kellenglanz::brotli
