// Fuzz target: request heads as the connection layer reads them before the
// HTTP library does. The input is the bytes a client sent; the head is
// scanned with small limits and the defaults, and a complete one is taken
// apart as the server does (fields, query key, held Range field). Any
// crash, undefined behaviour or a result outside the bytes is a finding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "http/connection.hpp"

namespace {

void check(std::string_view bytes, const kg::http::HeadLimits& limits) {
  auto head = kg::http::scanHead(bytes, limits);
  if (head.state != kg::http::HeadScan::State::Complete) return;
  if (head.end > bytes.size() || head.blankLine >= head.end || head.end > limits.maxBytes) __builtin_trap();
  if (head.fields.size() > limits.maxFields) __builtin_trap();
  (void)head.path();
  (void)kg::http::queryParam(head.target, "apikey");
  std::string renamed = kg::http::withFieldRenamed(bytes.substr(0, head.end), "range", "X-Held-Range");
  if (kg::http::scanHead(renamed, kg::http::HeadLimits{1 << 20, 1 << 20, 1 << 20}).state !=
      kg::http::HeadScan::State::Complete)
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  check(bytes, kg::http::HeadLimits{256, 64, 8});
  check(bytes, kg::http::HeadLimits{});
  return 0;
}
