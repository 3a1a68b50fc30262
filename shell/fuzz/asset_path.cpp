// Fuzz target: request URLs on the application scheme, answered by the
// asset handler over a small table (one entry a broken stream), and once
// more by a handler whose table has no start document. The lookup path must
// be valid UTF-8 and never empty; every answer is a file of the table
// (status 200) or one of the fixed error answers, which repeat nothing of
// the request and carry the policy; HTML answers carry the policy with the
// script hash; log lines hold no control characters. Any crash, exception
// or undefined behaviour is a finding too.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app_origin.hpp"
#include "asset_handler.hpp"
#include "brotli_codec.hpp"
#include "content_policy.hpp"
#include "text.hpp"

namespace {

using namespace kellenglanz;

constexpr std::string_view kOrigin = app_origin::kOrigin;
constexpr std::string_view kScriptHash = "'sha256-0FW1o2iALKgwvLSGUojacgGPWnuBLnW+Bsj8GV+Mbuc='";

std::string packed(std::string_view plain) {
  return brotli::compress({reinterpret_cast<const unsigned char*>(plain.data()), plain.size()}, 5, 16);
}

struct Table {
  std::map<std::string, std::string> plain;  // what each valid entry decompresses to
  std::map<std::string, std::string> stored;
  std::vector<EmbeddedFile> files;
  std::vector<CspHash> global{{HashKind::Script, kScriptHash}};
  std::vector<DocumentHashes> documents{{"/index.html", {}}};
  AssetTable table;

  explicit Table(bool withIndex) {
    if (withIndex) plain["/index.html"] = "<!doctype html><html lang=\"de\"><body><div id=\"root\"></div></body></html>";
    plain["/assets/index-abc.js"] = "console.log(1);\n";
    plain["/assets/index-abc.css"] = "body{margin:0}\n";
    plain["/logo-compact.png"] = std::string("\x89PNG\r\n\x1a\n", 8) + "logo";
    plain["/guide/index.html"] = "<!doctype html><title>\xFF\xFE</title>";
    plain["/about.html"] = "<!doctype html><title>about</title>";
    for (const auto& [path, text] : plain) stored[path] = packed(text);
    stored["/broken.html"] = "not a brotli stream";
    for (const auto& [path, bytes] : stored)
      files.push_back({path, {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()}});
    table = AssetTable{files, global, documents};
  }
};

bool hasControl(std::string_view s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

// Set by the handlers' log sink when a line holds a control character.
bool badLog = false;
void noteLog(LogLevel, std::string_view line) { badLog |= hasControl(line); }

}  // namespace

// Every input allocates and frees many small strings; a smaller quarantine
// than ASan's 256 MB keeps the run from touching fresh pages all the time.
// ASAN_OPTIONS still overrides it.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Table full(true);
  static const Table bare(false);
  static const std::string policy = csp::configuredPolicy("https://*.example.co");
  static const std::string plainPolicy = csp::forDocument(policy, {}, {});
  static const std::string htmlPolicy = csp::forDocument(policy, full.global, {});
  static const AssetHandler handler(full.table, policy, std::string(kOrigin), {}, noteLog);
  static const AssetHandler without(bare.table, policy, std::string(kOrigin), {}, noteLog);
  // What a 200 answer may hold: a file of the table, HTML as valid UTF-8.
  static const std::vector<std::string> bodies = [] {
    std::vector<std::string> out;
    for (const auto& [file, text] : full.plain) out.push_back(file.ends_with(".html") ? text::utf8Lossy(text) : text);
    return out;
  }();

  const std::string url(reinterpret_cast<const char*>(data), size);

  const std::string path = AssetHandler::requestPath(url);
  if (path.empty()) __builtin_trap();
  if (text::utf8Lossy(path) != path) __builtin_trap();

  badLog = false;
  const AssetResponse r = handler.handle(url);
  if (r.status == 200) {
    if (std::find(bodies.begin(), bodies.end(), r.body) == bodies.end()) __builtin_trap();
    if (r.header("Content-Type").empty() || r.header("Access-Control-Allow-Origin") != kOrigin) __builtin_trap();
    if (r.header("Content-Type") == "text/html" && r.header("Content-Security-Policy") != htmlPolicy) __builtin_trap();
  } else if (r.status == 404) {
    if (r.body != "not found" || r.header("Content-Security-Policy") != plainPolicy) __builtin_trap();
  } else {
    __builtin_trap();  // the table has a start document: nothing else is possible
  }

  const AssetResponse e = without.handle(url);
  if (e.status == 500) {
    if (e.body != "asset not found" || e.header("Content-Security-Policy") != plainPolicy) __builtin_trap();
  } else if (e.status == 404) {
    if (e.body != "not found") __builtin_trap();
  } else if (e.status != 200) {
    __builtin_trap();
  }
  if (badLog) __builtin_trap();
  return 0;
}
