// Fuzz target: upload forms. The first line is the Content-Type header, the
// rest the body. The parts found must lie within the body, stay within the
// part limit, and a refusal must come without parts. Any exception, crash
// or undefined behaviour is a finding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "storage/multipart.hpp"
#include "storage/storage_api.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  size_t nl = in.find('\n');
  std::string contentType(in.substr(0, nl));
  // The body in a buffer of its own size, so reads past it are caught.
  std::string body(nl == std::string_view::npos ? std::string_view() : in.substr(nl + 1));
  (void)kg::storage::baseMediaType(contentType);
  auto boundary = kg::multipart::boundaryOf(contentType);
  if (!boundary) return 0;
  if (boundary->empty() || boundary->size() > 70) __builtin_trap();
  auto form = kg::multipart::read(body, *boundary);
  if (!form.error.empty() && !form.parts.empty()) __builtin_trap();
  if (form.parts.size() > kg::multipart::kMaxParts) __builtin_trap();
  const char* begin = body.data();
  const char* end = begin + body.size();
  for (const auto& part : form.parts) {
    if (!part.content.empty() && (part.content.data() < begin || part.content.data() + part.content.size() > end))
      __builtin_trap();
    (void)kg::storage::mediaTypeAllowed({"image/*", "image/png"}, part.contentType);
  }
  return 0;
}
