// Small text helpers for request paths and documents.
#pragma once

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

}  // namespace kellenglanz::text
