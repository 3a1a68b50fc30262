// Answers the web view's requests on the application scheme from the
// built-in asset table. Paths that name no file get the start document,
// so every route of the interface can be loaded directly.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets.hpp"
#include "log.hpp"

namespace kellenglanz {

struct HttpHeader {
  std::string name;
  std::string value;
};

struct AssetResponse {
  int status = 200;
  std::vector<HttpHeader> headers;
  std::string body;

  // Value of the first header with this name (ASCII case-insensitive), or
  // empty.
  std::string_view header(std::string_view name) const;
  bool hasHeader(std::string_view name) const;
};

class AssetHandler {
 public:
  AssetHandler(const AssetTable& table, std::string contentPolicy, std::string pageOrigin,
               std::vector<HttpHeader> extraHeaders, LogSink log);

  // Answers one request; `url` is the full request URL (or just its path).
  // URLs of another host than the page origin's are answered 404.
  AssetResponse handle(std::string_view url) const;

  // The lookup path of a request URL: without query and fragment, one
  // trailing "/" removed, percent-decoded (invalid UTF-8 replaced), without
  // the leading "/"; "index.html" when that leaves nothing.
  static std::string requestPath(std::string_view url);

  // Content type from the file name's extension, else from the content.
  static std::string contentType(std::string_view path, std::string_view body);

 private:
  // A plain-text error answer, under the policy like every other answer.
  AssetResponse errorAnswer(int status, std::string_view text) const;

  const AssetTable& table_;
  std::string policy_;
  std::string origin_;
  std::vector<HttpHeader> extraHeaders_;
  LogSink log_;
};

}  // namespace kellenglanz
