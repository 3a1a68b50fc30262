#include "server.hpp"

#include <httplib.h>

#include <chrono>

#include "auth_api.hpp"
#include "log.hpp"
#include "rest_api.hpp"
#include "storage_api.hpp"

namespace kg {
namespace {

// Uploads may carry files up to the largest bucket limit; JSON bodies of the
// other APIs are small and are refused well before they cost much memory.
constexpr size_t kMaxPayload = 52 * 1024 * 1024;
constexpr size_t kMaxJsonBody = 2 * 1024 * 1024;
const char* kAllowHeaders =
    "apikey, authorization, x-client-info, x-supabase-api-version, content-type, accept-profile, "
    "content-profile, prefer, accept, x-upsert, range, range-unit, cache-control, if-none-match";
const char* kExposeHeaders = "Content-Range, X-Supabase-Api-Version, Content-Location, Location, ETag";

thread_local std::chrono::steady_clock::time_point requestStart;

std::string lowerCase(std::string s) {
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

HttpRequest convert(const httplib::Request& req, const std::string& prefix) {
  HttpRequest r;
  r.method = req.method;
  r.path = req.path.substr(prefix.size());
  for (const auto& [k, v] : req.params) r.params.emplace_back(k, v);
  for (const auto& [k, v] : req.headers) r.headers.emplace(lowerCase(k), v);
  r.body = req.body;
  if (req.is_multipart_form_data()) {
    r.multipart = true;
    for (const auto& [name, file] : req.files)
      r.parts.push_back({file.name, file.content, file.content_type, file.filename});
  }
  return r;
}

void apply(const HttpResponse& from, httplib::Response& to) {
  to.status = from.status;
  for (const auto& [k, v] : from.headers) to.set_header(k, v);
  if (!from.contentType.empty() || !from.body.empty())
    to.set_content(from.body, from.contentType.empty() ? "application/octet-stream" : from.contentType);
}

HttpResponse restIdentificationError(Identification::Failure f) {
  using F = Identification::Failure;
  const char* keyHint = "Send the publishable key or the service key as apikey.";
  if (f == F::NoApiKey)
    return rest::shapeError(ApiError(401, "PGRST301", "No API key found in request", nullptr, keyHint));
  if (f == F::BadApiKey) return rest::shapeError(ApiError(401, "PGRST301", "Invalid API key", nullptr, keyHint));
  bool expired = f == F::ExpiredToken;
  std::string message = expired ? "JWT expired" : "Invalid JWT";
  HttpResponse r = rest::shapeError(ApiError(401, expired ? "PGRST303" : "PGRST301", message));
  r.headers.emplace_back("WWW-Authenticate",
                         "Bearer error=\"invalid_token\", error_description=\"" + message + "\"");
  return r;
}

HttpResponse restPayloadTooLarge() { return rest::shapeError(ApiError(413, "PGRST413", "Payload too large")); }

HttpResponse dispatch(Context& ctx, const httplib::Request& raw) {
  const std::string& path = raw.path;
  if (raw.body.size() > kMaxJsonBody && path.rfind("/storage/v1/", 0) != 0) {
    if (path.rfind("/auth/v1/", 0) != 0) return restPayloadTooLarge();
    HttpResponse r;
    r.status = 413;
    r.body = json({{"code", "request_too_large"}, {"error_code", "request_too_large"},
                   {"msg", "Request body too large"}}).dump();
    return r;
  }
  if (path.rfind("/rest/v1", 0) == 0) {
    std::string prefix = path.size() > 8 && path[8] == '/' ? "/rest/v1/" : "/rest/v1";
    HttpRequest req = convert(raw, prefix);
    auto id = ctx.identify(req);
    if (id.failure != Identification::Failure::None) return restIdentificationError(id.failure);
    return handleRest(ctx, id.caller, req);
  }
  if (path.rfind("/auth/v1/", 0) == 0) return handleAuth(ctx, convert(raw, "/auth/v1/"));
  if (path.rfind("/storage/v1/", 0) == 0) return handleStorage(ctx, convert(raw, "/storage/v1/"));
  HttpResponse r;
  r.status = 404;
  r.body = json({{"message", "no Route matched with those values"}}).dump();
  return r;
}

}  // namespace

std::string loggablePath(const std::string& path) {
  std::string out;
  for (unsigned char c : path) {
    if (out.size() >= 200) {
      out += "...";
      break;
    }
    out += (c < 0x20 || c == 0x7f) ? '?' : static_cast<char>(c);
  }
  return out;
}

HttpServer::HttpServer(Context& ctx) : ctx_(ctx), svr_(std::make_unique<httplib::Server>()) {
  auto& svr = *svr_;
  svr.new_task_queue = [] { return new httplib::ThreadPool(16); };
  svr.set_payload_max_length(kMaxPayload);
  svr.set_keep_alive_timeout(2);
  svr.set_keep_alive_max_count(1000);

  svr.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    requestStart = std::chrono::steady_clock::now();
    res.set_header("Access-Control-Allow-Origin", "*");
    res.set_header("Access-Control-Expose-Headers", kExposeHeaders);
    if (req.method == "OPTIONS") {
      res.set_header("Access-Control-Allow-Methods", "GET, HEAD, POST, PUT, PATCH, DELETE, OPTIONS");
      res.set_header("Access-Control-Allow-Headers", kAllowHeaders);
      res.set_header("Access-Control-Max-Age", "86400");
      res.status = 200;
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  auto handler = [this](const httplib::Request& req, httplib::Response& res) {
    apply(dispatch(ctx_, req), res);
  };
  svr.Get(".*", handler);
  svr.Post(".*", handler);
  svr.Put(".*", handler);
  svr.Patch(".*", handler);
  svr.Delete(".*", handler);

  svr.set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
    std::string what = "unknown";
    try {
      if (ep) std::rethrow_exception(ep);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    logLine("error: " + req.method + " " + loggablePath(req.path) + ": " + what);
    res.status = 500;
    HttpResponse r = rest::shapeError(ApiError(500, "XX000", "Internal server error"));
    res.set_content(r.body, r.contentType);
  });

  svr.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request& req, httplib::Response& res) {
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    if (res.get_header_value("Access-Control-Allow-Origin").empty()) {
      res.set_header("Access-Control-Allow-Origin", "*");
      res.set_header("Access-Control-Expose-Headers", kExposeHeaders);
    }
    std::string body;
    if (res.status == 413) {
      body = req.path.rfind("/storage/", 0) == 0
                 ? storage::error(413, "Payload too large", "The object exceeded the maximum allowed size").body
                 : restPayloadTooLarge().body;
    } else {
      body = json{{"message", "Request refused (HTTP " + std::to_string(res.status) + ")"}}.dump();
    }
    res.set_content(body, "application/json; charset=utf-8");
    return httplib::Server::HandlerResponse::Handled;
  }));

  svr.set_logger([](const httplib::Request& req, const httplib::Response& res) {
    auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - requestStart).count();
    char dur[32];
    std::snprintf(dur, sizeof dur, "%.1fms", ms);
    // Only method, path, status and time: never headers, bodies or the
    // query (which may carry the key).
    logLine(req.method + " " + loggablePath(req.path) + " " + std::to_string(res.status) + " " + dur);
  });
}

HttpServer::~HttpServer() = default;

bool HttpServer::bind(const std::string& host, int port) { return svr_->bind_to_port(host, port); }

void HttpServer::serve() { svr_->listen_after_bind(); }

void HttpServer::stop() { svr_->stop(); }

}  // namespace kg
