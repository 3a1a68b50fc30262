/*
 * Decides from a request's Origin whether a page may call the server, and produces the CORS fields
 * for the answer. applyCors and corsFieldLines both ask originAllowed and take their fields from
 * allowedOriginFields, so an answer sent through the library and one written as raw text agree.
 * answerPreflight checks no origin itself, so it must run only after applyCors has returned true.
 */
#include "http/cors.hpp"

#include <utility>

namespace kg {
namespace {

const char* kAllowHeaders =
    "apikey, authorization, x-client-info, x-supabase-api-version, content-type, accept-profile, "
    "content-profile, prefer, accept, x-upsert, range, range-unit, cache-control, if-none-match";
const char* kExposeHeaders = "Content-Range, X-Supabase-Api-Version, Content-Location, Location, ETag";

// The fields an answer to a page of an allowed origin gets, in both the
// library's answers and the refusals the server writes itself.
std::vector<std::pair<std::string, std::string>> allowedOriginFields(const std::string& origin) {
  return {{"Access-Control-Allow-Origin", origin}, {"Access-Control-Expose-Headers", kExposeHeaders}};
}

}  // namespace

bool originAllowed(const std::string& origin, const std::vector<std::string>& extra) {
  if (origin == "kellenglanz://app") return true;
  for (const auto& o : extra)
    if (origin == o) return true;
  // Loopback: http(s)://127.x.x.x, localhost or [::1], with any port.
  std::string rest;
  if (origin.rfind("http://", 0) == 0) rest = origin.substr(7);
  else if (origin.rfind("https://", 0) == 0) rest = origin.substr(8);
  else return false;
  std::string host = rest, port;
  // Matched first because this address has colons of its own, which the search below would take
  // for the start of a port.
  if (rest.rfind("[::1]", 0) == 0) {
    host = "[::1]";
    port = rest.substr(5);
  } else if (auto colon = rest.find(':'); colon != std::string::npos) {
    host = rest.substr(0, colon);
    port = rest.substr(colon);
  }
  if (!port.empty()) {
    // The colon is still in front, so 2 to 6 characters mean one to five digits; other text right
    // after "[::1]" fails here too.
    if (port.size() < 2 || port.size() > 6 || port[0] != ':') return false;
    for (size_t i = 1; i < port.size(); ++i)
      if (port[i] < '0' || port[i] > '9') return false;
  }
  if (host == "localhost" || host == "[::1]") return true;
  if (host.rfind("127.", 0) != 0) return false;
  int dots = 0, digits = 0;
  for (size_t i = 4; i < host.size(); ++i) {
    char c = host[i];
    if (c == '.') {
      if (digits == 0) return false;
      ++dots;
      digits = 0;
    } else if (c >= '0' && c <= '9' && digits < 3) {
      ++digits;
    } else {
      return false;
    }
  }
  return dots == 2 && digits > 0;
}

bool applyCors(const httplib::Request& req, httplib::Response& res, const std::vector<std::string>& extra) {
  // Set before any return: the answer depends on Origin even when that is absent or refused, and
  // caches must know it.
  res.set_header("Vary", "Origin");
  if (!req.has_header("Origin")) return true;
  std::string origin = req.get_header_value("Origin");
  if (!originAllowed(origin, extra)) return false;
  for (const auto& [name, value] : allowedOriginFields(origin)) res.set_header(name, value);
  return true;
}

void answerPreflight(httplib::Response& res) {
  res.set_header("Access-Control-Allow-Methods", "GET, HEAD, POST, PUT, PATCH, DELETE, OPTIONS");
  res.set_header("Access-Control-Allow-Headers", kAllowHeaders);
  res.set_header("Access-Control-Max-Age", "86400");
  res.status = 200;
}

std::string corsFieldLines(const std::string& origin, const std::vector<std::string>& extra) {
  if (origin.empty() || !originAllowed(origin, extra)) return {};
  std::string lines;
  for (const auto& [name, value] : allowedOriginFields(origin)) lines += name + ": " + value + "\r\n";
  return lines;
}

}  // namespace kg
