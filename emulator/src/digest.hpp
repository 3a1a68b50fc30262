#pragma once
// Content digests of stored objects.
#include <string>
#include <string_view>

namespace kg {

// Lower-case hex MD5 of data: the object's ETag, as the storage service gives it.
std::string md5Hex(std::string_view data);

}  // namespace kg
