#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend.hpp"

namespace kg {

// /storage/v1/<path>: object upload, removal and download.
HttpResponse handleStorage(Backend& backend, const HttpRequest& req);

namespace storage {

// Object names: non-empty segments separated by single "/", no "." or ".."
// segments, no control characters, at most 1024 bytes.
bool validObjectName(const std::string& name);
// Media type without parameters, lower-cased ("image/png").
std::string baseMediaType(const std::string& contentType);
// Allowed when the list is empty, or an entry matches exactly or as "type/*".
bool mediaTypeAllowed(const std::vector<std::string>& allowed, const std::string& mediaType);
// False when the media type is a picture type (JPEG, PNG, WebP, GIF) and
// the bytes do not begin as such a picture does; true for other types.
bool contentMatchesType(const std::string& mediaType, std::string_view data);
// cacheControl form field "3600" -> "max-age=3600"; other values kept.
std::string cacheControlValue(const std::string& field);

HttpResponse error(int status, const std::string& error, const std::string& message);

}  // namespace storage
}  // namespace kg
