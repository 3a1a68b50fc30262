#pragma once
// The answer of every API, as the HTTP server sends it.
#include <string>
#include <utility>
#include <vector>

namespace kg {

struct HttpResponse {
  int status = 200;
  std::string body;
  std::string contentType = "application/json; charset=utf-8";
  std::vector<std::pair<std::string, std::string>> headers;
};

}  // namespace kg
