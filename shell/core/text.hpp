// Small text helpers for request paths and documents.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace kellenglanz::text {

// Decodes %XX sequences into bytes. A "%" not followed by two hex digits is
// kept as it is.
std::string percentDecode(std::string_view in);

// Returns the bytes as UTF-8, each ill-formed sequence (maximal subpart)
// replaced by U+FFFD.
std::string utf8Lossy(std::string_view bytes);

// The path of a URL without query and fragment: "kellenglanz://app/a?b#c"
// gives "/a". Input without "://" is taken as a path.
std::string_view urlPath(std::string_view url);

// Scheme and authority of a URL: "kellenglanz://app/a" gives
// "kellenglanz://app". Empty when the input has no "://".
std::string_view urlOrigin(std::string_view url);

// The texts `Parts` joined into one, at compile time: for instance a script's
// text with a channel's name in it.
template <const std::string_view&... Parts>
struct Joined {
  static constexpr auto chars = [] {
    std::array<char, (Parts.size() + ... + 0)> out{};
    std::size_t at = 0;
    for (std::string_view part : {Parts...})
      for (char c : part) out[at++] = c;
    return out;
  }();
  static constexpr std::string_view text{chars.data(), chars.size()};
};

template <const std::string_view&... Parts>
inline constexpr std::string_view kJoined = Joined<Parts...>::text;

}  // namespace kellenglanz::text
