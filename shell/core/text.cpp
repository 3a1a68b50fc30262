/*
 * Converts request text and raw bytes into forms that can be compared, shown or embedded. The
 * functions keep no state between calls and don't call one another, apart from the hex digit
 * lookup behind percent decoding. Decoded bytes may be ill-formed UTF-8, so text that must be
 * valid still has to go through the lossy conversion afterwards. The two URL splitters return
 * views into their argument, which must outlive the result; the others return new strings.
 */
#include "text.hpp"

namespace kellenglanz::text {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

}  // namespace

std::string percentDecode(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    // Both digits must lie inside the input: in "%4", i + 2 equals the size, so the percent sign
    // is copied unchanged.
    if (in[i] == '%' && i + 2 < in.size()) {
      const int hi = hexValue(in[i + 1]);
      const int lo = hexValue(in[i + 2]);
      if (hi >= 0 && lo >= 0) {
        // Output is not scanned again, so "%2541" becomes "%41", not "A".
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(in[i]);
  }
  return out;
}

std::string utf8Lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char b = s[i];
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    // Length and the allowed range of the second byte (well-formed UTF-8
    // byte sequences: no overlong forms, no surrogates, nothing above
    // U+10FFFF).
    std::size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) len = 2;
    else if (b == 0xE0) { len = 3; lo = 0xA0; }
    else if (b >= 0xE1 && b <= 0xEC) len = 3;
    else if (b == 0xED) { len = 3; hi = 0x9F; }
    else if (b >= 0xEE && b <= 0xEF) len = 3;
    else if (b == 0xF0) { len = 4; lo = 0x90; }
    else if (b >= 0xF1 && b <= 0xF3) len = 4;
    else if (b == 0xF4) { len = 4; hi = 0x8F; }
    // Bytes 0x80 to 0xC1 and 0xF5 to 0xFF match no case above and are replaced one at a time.
    if (len == 0) {
      out.append(kReplacement);
      ++i;
      continue;
    }
    std::size_t good = 1;  // bytes of the maximal subpart seen so far
    while (good < len && i + good < n) {
      const unsigned char c = s[i + good];
      const unsigned char min = good == 1 ? lo : 0x80;
      const unsigned char max = good == 1 ? hi : 0xBF;
      if (c < min || c > max) break;
      ++good;
    }
    if (good == len) out.append(bytes.substr(i, len));
    else out.append(kReplacement);
    // Skips only the bytes that fitted, so the offending one is tried as a new start: E2 82 41
    // gives one replacement, then "A". As good is at least 1, the loop always advances.
    i += good;
  }
  return out;
}

std::string_view urlPath(std::string_view url) {
  std::string_view rest = url;
  if (const auto sep = url.find("://"); sep != std::string_view::npos) {
    rest = url.substr(sep + 3);
    const auto start = rest.find_first_of("/?#");
    rest = start == std::string_view::npos ? std::string_view{} : rest.substr(start);
  }
  const auto cut = rest.find_first_of("?#");
  return cut == std::string_view::npos ? rest : rest.substr(0, cut);
}

std::string_view urlOrigin(std::string_view url) {
  const auto sep = url.find("://");
  if (sep == std::string_view::npos) return {};
  // Starts past the separator, whose own slashes would otherwise end the origin.
  const auto end = url.find_first_of("/?#", sep + 3);
  return end == std::string_view::npos ? url : url.substr(0, end);
}

std::string lowerAscii(std::string_view in) {
  std::string out(in);
  for (auto& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string base64(std::string_view bytes) {
  // The one base64 the shell needs (an imported photo for the page); the
  // program links no cryptography library for it.
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // Without the unsigned char step, a byte such as 0xFF could sign-extend and overwrite its
    // neighbours' bits.
    const auto n = static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << 16 |
                   static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                   static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 2]));
    out += kDigits[(n >> 18) & 63];
    out += kDigits[(n >> 12) & 63];
    out += kDigits[(n >> 6) & 63];
    out += kDigits[n & 63];
  }
  // One byte left gives two digits and "==", two give three digits and "=": "M" (0x4D) becomes
  // "TQ==".
  if (const std::size_t rest = bytes.size() - i; rest > 0) {
    unsigned n = static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << 16;
    if (rest == 2) n |= static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    out += kDigits[(n >> 18) & 63];
    out += kDigits[(n >> 12) & 63];
    out += rest == 2 ? kDigits[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace kellenglanz::text
