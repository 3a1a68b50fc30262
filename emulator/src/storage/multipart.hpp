#pragma once
// multipart/form-data bodies (uploads): the boundary from the Content-Type
// header, then each part's field name, file name, media type and content.
// Contents are views into the body, so a large file is never copied here.
// Anything not well-formed is refused with a reason, never guessed at.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kg::multipart {

struct Part {
  std::string name;         // Content-Disposition name
  std::string filename;     // Content-Disposition filename, empty when none
  bool hasFilename = false;
  std::string contentType;  // the part's Content-Type, empty when none
  std::string_view content;
};

struct Form {
  std::vector<Part> parts;
  std::string error;  // non-empty: the body was refused, parts is empty
};

// Limits that keep a hostile body from costing more than its own size.
constexpr size_t kMaxParts = 64;
constexpr size_t kMaxHeaderBytes = 8192;  // all header lines of one part

// The boundary parameter of a multipart/form-data media type (quoted or
// not, 1 to 70 characters); nullopt for any other type or a bad boundary.
std::optional<std::string> boundaryOf(std::string_view contentType);

// Reads the parts of body. The preamble before the first boundary and the
// epilogue after the closing one are ignored; a missing closing boundary
// is an error.
Form read(std::string_view body, std::string_view boundary);

}  // namespace kg::multipart
