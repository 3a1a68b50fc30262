/*
 * Turns a request URL into a complete answer held in memory: status, headers and unpacked body.
 * The URL is first checked against the page origin, then reduced to a lookup path, which is tried
 * in several spellings against the table until one entry unpacks. The table key that matched, not
 * the requested path, then decides the content type and which hashes join the policy. Nothing is
 * cached or changed between requests, so each one decompresses its file anew.
 */
#include "asset_handler.hpp"

#include <array>
#include <optional>

#include "brotli_codec.hpp"
#include "content_policy.hpp"
#include "text.hpp"
#include "web_view_policy.hpp"

namespace kellenglanz {
namespace {

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Only A to Z are folded, whatever the locale; bytes above 127 must match exactly.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string lowerExtension(std::string_view path) {
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  // A dot before the last slash belongs to a folder: "v1.2/readme" has its dot at 2 and its slash
  // at 4, so it has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return text::lowerAscii(path.substr(dot + 1));
}

}  // namespace

// The view points into this response's headers, so it must not outlive them or be kept across a
// change to them. An empty result can also mean a header with an empty value; hasHeader tells the
// two apart.
std::string_view AssetResponse::header(std::string_view name) const {
  for (const auto& h : headers)
    if (equalsIgnoreCase(h.name, name)) return h.value;
  return {};
}

bool AssetResponse::hasHeader(std::string_view name) const {
  for (const auto& h : headers)
    if (equalsIgnoreCase(h.name, name)) return true;
  return false;
}

// The table is kept by reference and must outlive the handler; the other arguments are owned.
AssetHandler::AssetHandler(const AssetTable& table, std::string contentPolicy, std::string pageOrigin,
                           std::vector<HttpHeader> extraHeaders, LogSink log)
    : table_(table),
      policy_(std::move(contentPolicy)),
      origin_(std::move(pageOrigin)),
      extraHeaders_(std::move(extraHeaders)),
      log_(std::move(log)) {}

std::string AssetHandler::requestPath(std::string_view url) {
  std::string_view path = text::urlPath(url);
  // This happens before decoding, so only a literal slash is dropped: "/a/" gives "a", while
  // "/a%2F" gives "a/".
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  std::string decoded = text::utf8Lossy(text::percentDecode(path));
  if (!decoded.empty() && decoded.front() == '/') decoded.erase(0, 1);
  if (decoded.empty()) decoded = "index.html";
  return decoded;
}

std::string AssetHandler::contentType(std::string_view path, std::string_view body) {
  struct Entry {
    std::string_view ext;
    std::string_view type;
  };
  // The count must equal the number of entries. A spare one would have an empty extension, match
  // every name without an extension and return an empty type before the bytes are looked at.
  static constexpr std::array<Entry, 17> kTypes{{
      {"html", "text/html"},        {"htm", "text/html"},
      {"js", "text/javascript"},    {"mjs", "text/javascript"},
      {"css", "text/css"},          {"png", "image/png"},
      {"jpg", "image/jpeg"},        {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},         {"webp", "image/webp"},
      {"svg", "image/svg+xml"},     {"ico", "image/vnd.microsoft.icon"},
      {"json", "application/json"}, {"woff2", "font/woff2"},
      {"woff", "font/woff"},        {"txt", "text/plain"},
      {"wasm", "application/wasm"},
  }};
  const std::string ext = lowerExtension(path);
  for (const auto& e : kTypes)
    if (e.ext == ext) return std::string(e.type);

  // No known extension: look at the first bytes.
  if (body.starts_with("\x89PNG\r\n\x1a\n")) return "image/png";
  if (body.starts_with("\xFF\xD8\xFF")) return "image/jpeg";
  if (body.starts_with("GIF87a") || body.starts_with("GIF89a")) return "image/gif";
  // Bytes 4 to 7 hold the RIFF length and are skipped. The size check keeps substr from throwing
  // on a short body.
  if (body.size() >= 12 && body.starts_with("RIFF") && body.substr(8, 4) == "WEBP") return "image/webp";
  // Leading blanks are skipped only within these 64 bytes.
  std::string_view head = body.substr(0, 64);
  while (!head.empty() && (head.front() == ' ' || head.front() == '\n' || head.front() == '\r' || head.front() == '\t'))
    head.remove_prefix(1);
  if (equalsIgnoreCase(head.substr(0, 14), "<!doctype html") || equalsIgnoreCase(head.substr(0, 5), "<html"))
    return "text/html";
  return "application/octet-stream";
}

AssetResponse AssetHandler::errorAnswer(int status, std::string_view text) const {
  AssetResponse response;
  response.status = status;
  response.headers = extraHeaders_;
  response.headers.push_back({"Content-Type", "text/plain; charset=utf-8"});
  // With empty hash lists the configured directives gain no sources.
  response.headers.push_back({"Content-Security-Policy", csp::forDocument(policy_, {}, {})});
  response.body = std::string(text);
  return response;
}

AssetResponse AssetHandler::handle(std::string_view url) const {
  // Only the application's own host is answered: another host of the
  // scheme would be another origin, with storage of its own.
  if (url.find("://") != std::string_view::npos && !isAppUrl(url, origin_)) {
    if (log_) log_(LogLevel::Warning, "asset request for another host refused: " + urlForLog(url));
    return errorAnswer(404, "not found");
  }
  const std::string path = requestPath(url);
  // For "club/7" the keys are "/club/7", "/club/7.html", "/club/7/index.html" and "/index.html".
  // The start document must stay last, or it would hide the more exact matches.
  const std::array<std::string, 4> candidates{path, path + ".html", path + "/index.html", "index.html"};

  std::optional<std::string> body;
  std::string found;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const std::string key = "/" + candidates[i];
    const EmbeddedFile* file = table_.find(key);
    // A failed decompression leaves the body empty, so a damaged entry falls through to the next
    // candidate just as a missing one does.
    if (file) body = brotli::decompress(file->compressed);
    if (body) {
      found = key;
      break;
    }
    if (i + 1 < candidates.size() && log_) {
      const char* why = file ? "could not be decompressed" : "not found";
      log_(LogLevel::Debug, "asset " + urlForLog(candidates[i]) + " " + why + ", trying " + urlForLog(candidates[i + 1]));
    }
  }

  if (!body) {
    // The answer names no path: it would only echo what the request said.
    if (log_) log_(LogLevel::Error, "asset not found: " + urlForLog(path) + " (no start document in the asset table)");
    return errorAnswer(500, "asset not found");
  }

  AssetResponse response;
  response.status = 200;
  response.headers = extraHeaders_;
  response.headers.push_back({"Access-Control-Allow-Origin", origin_});
  response.headers.push_back({"Content-Type", contentType(found, *body)});
  // Only documents get the lossy UTF-8 pass and a policy; other files go out byte for byte, since
  // replacing bytes would ruin images and fonts.
  if (found.ends_with(".html")) {
    response.body = text::utf8Lossy(*body);
    response.headers.push_back(
        {"Content-Security-Policy", csp::forDocument(policy_, table_.globalHashes, table_.hashesOf(found))});
  } else {
    response.body = std::move(*body);
  }
  return response;
}

}  // namespace kellenglanz
