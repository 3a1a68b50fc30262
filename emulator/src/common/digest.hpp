#pragma once
// Content digests of stored objects, and keyed digests of one-time codes.
#include <string>
#include <string_view>

namespace kg {

// Lower-case hex MD5 of data: the object's ETag, as the storage service gives it.
std::string md5Hex(std::string_view data);

// Lower-case hex HMAC-SHA256 of data under key.
std::string hmacSha256Hex(std::string_view key, std::string_view data);

}  // namespace kg
