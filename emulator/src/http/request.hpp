#pragma once
// A request as the HTTP server hands it to an API.
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kg {

struct HttpRequest {
  std::string method;  // GET, POST, ...
  std::string path;    // below the API prefix, decoded, without leading "/"
  std::vector<std::pair<std::string, std::string>> params;  // decoded query
  std::multimap<std::string, std::string> headers;         // lower-case names
  std::string body;  // as sent (multipart bodies too: the storage API reads them)

  std::string header(const std::string& lowerName) const {
    auto it = headers.find(lowerName);
    return it == headers.end() ? std::string() : it->second;
  }
  std::string param(const std::string& name) const {
    for (const auto& [k, v] : params)
      if (k == name) return v;
    return {};
  }
};

}  // namespace kg
