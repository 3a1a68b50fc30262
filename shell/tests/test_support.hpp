// Helpers shared by the shell's unit tests.
#pragma once

#include <openssl/evp.h>

#include <string>
#include <string_view>
#include <vector>

#include "assets.hpp"
#include "brotli_codec.hpp"
#include "log.hpp"

namespace kellenglanz::testing {

// Prepares test data and records log output for the shell's tests. Text is compressed into the
// form the asset tables expect, and bytesOf views a string without owning it. A sink from
// CapturedLog writes back into that object, so the string and the log must outlive what was taken
// from them.
inline std::string compressText(std::string_view plain) {
  return brotli::compress({reinterpret_cast<const unsigned char*>(plain.data()), plain.size()}, 5, 16);
}

inline std::span<const unsigned char> bytesOf(const std::string& s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

// base64 of the SHA-256 digest as a policy hash source: 'sha256-...'.
inline std::string sha256Source(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_sha256(), nullptr);
  // A SHA-256 digest of 32 bytes becomes 44 base64 characters and a closing NUL, 45 in all. The
  // returned length leaves out the NUL.
  unsigned char b64[64];
  const int n = EVP_EncodeBlock(b64, digest, static_cast<int>(len));
  return "'sha256-" + std::string(reinterpret_cast<char*>(b64), static_cast<std::size_t>(n)) + "'";
}

struct LogLine {
  LogLevel level;
  std::string text;
};

struct CapturedLog {
  std::vector<LogLine> lines;
  LogSink sink() {
    // The text is copied because a view need not stay valid after the call.
    return [this](LogLevel level, std::string_view text) { lines.push_back({level, std::string(text)}); };
  }
  std::size_t count(LogLevel level) const {
    std::size_t n = 0;
    for (const auto& l : lines) n += l.level == level;
    return n;
  }
};

}  // namespace kellenglanz::testing
