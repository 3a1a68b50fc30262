#pragma once
// Form decoding as the HTTP library does it: "+" is a space, %XX a byte;
// and query strings split into their pairs. Header only, so that code
// without the HTTP library (the REST stages' fuzz target) decodes query
// strings the way the server does.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kg::http {

inline int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

inline std::string formDecoded(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The name-value pairs of a query string (what follows "?"), decoded, in
// their order; empty pairs ("a=1&&b=2") are left out, and a pair without
// "=" has an empty value.
inline std::vector<std::pair<std::string, std::string>> queryPairs(std::string_view query) {
  std::vector<std::pair<std::string, std::string>> pairs;
  while (!query.empty()) {
    size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty()) continue;
    size_t eq = pair.find('=');
    pairs.emplace_back(formDecoded(pair.substr(0, eq)),
                       eq == std::string_view::npos ? std::string() : formDecoded(pair.substr(eq + 1)));
  }
  return pairs;
}

}  // namespace kg::http
