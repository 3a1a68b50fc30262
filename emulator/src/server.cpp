#include "server.hpp"

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <charconv>
#include <thread>

#include "auth_api.hpp"
#include "log.hpp"
#include "rest_api.hpp"
#include "storage_api.hpp"

namespace kg {
namespace {

// Bodies are refused while they are read: JSON bodies of every API beyond
// kMaxJsonBody, uploads beyond the largest bucket limit plus room for the
// multipart framing. The library's own limit is the larger one.
constexpr size_t kMaxUploadFile = 50 * 1024 * 1024;
constexpr size_t kMaxUploadBody = kMaxUploadFile + 64 * 1024;
constexpr size_t kMaxJsonBody = 2 * 1024 * 1024;
const char* kAllowHeaders =
    "apikey, authorization, x-client-info, x-supabase-api-version, content-type, accept-profile, "
    "content-profile, prefer, accept, x-upsert, range, range-unit, cache-control, if-none-match";
const char* kExposeHeaders = "Content-Range, X-Supabase-Api-Version, Content-Location, Location, ETag";

thread_local std::chrono::steady_clock::time_point requestStart;

}  // namespace

// The library listens with a backlog of 5: a burst of new connections (a
// page opening several at once, many clients) overflows it, and each
// dropped connection waits a second for its retransmitted SYN. After
// binding, the socket gets a backlog of its own.
class Listener : public httplib::Server {
 public:
  void widenBacklog() { ::listen(svr_sock_, 256); }
};

namespace {

std::string lowerCase(std::string s) {
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

bool isUpload(const httplib::Request& req) {
  return (req.method == "POST" || req.method == "PUT") && req.path.rfind("/storage/v1/object/", 0) == 0;
}

size_t bodyLimit(const httplib::Request& req) { return isUpload(req) ? kMaxUploadBody : kMaxJsonBody; }

// The library parses multipart/form-data bodies itself, copying every part;
// uploads are read raw instead (within their limit) and their form is read
// by the storage API. A leading blank in the media type hides it from the
// library's check, which looks for "multipart/form-data" at the very start;
// convert() trims it away again.
void keepFormRaw(const httplib::Request& req) {
  if (!isUpload(req)) return;
  auto& headers = const_cast<httplib::Request&>(req).headers;
  auto it = headers.find("Content-Type");
  if (it != headers.end() && it->second.rfind("multipart/form-data", 0) == 0) it->second.insert(0, " ");
}

HttpRequest convert(const httplib::Request& req, const std::string& prefix, std::string body) {
  HttpRequest r;
  r.method = req.method;
  r.path = req.path.substr(prefix.size());
  for (const auto& [k, v] : req.params) r.params.emplace_back(k, v);
  for (const auto& [k, v] : req.headers) r.headers.emplace(lowerCase(k), trimmed(v));
  r.body = std::move(body);
  return r;
}

void apply(HttpResponse&& from, httplib::Response& to) {
  to.status = from.status;
  for (const auto& [k, v] : from.headers) to.set_header(k, v);
  if (!from.contentType.empty() || !from.body.empty()) {
    to.set_header("Content-Type", from.contentType.empty() ? "application/octet-stream" : from.contentType);
    to.body = std::move(from.body);
  }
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

// The 413 answer in the form of the API the path belongs to.
std::string tooLargeBody(const std::string& path) {
  if (path.rfind("/storage/", 0) == 0)
    return storage::error(413, "Payload too large", "The object exceeded the maximum allowed size").body;
  if (path.rfind("/auth/", 0) == 0)
    return json({{"code", "request_too_large"}, {"error_code", "request_too_large"},
                 {"msg", "Request body too large"}}).dump();
  return rest::shapeError(ApiError(413, "PGRST413", "Payload too large")).body;
}

HttpResponse dispatch(Context& ctx, const httplib::Request& raw, std::string body) {
  const std::string& path = raw.path;
  if (path.rfind("/rest/v1", 0) == 0) {
    std::string prefix = path.size() > 8 && path[8] == '/' ? "/rest/v1/" : "/rest/v1";
    HttpRequest req = convert(raw, prefix, std::move(body));
    auto id = ctx.identify(req);
    if (id.failure != Identification::Failure::None) return restIdentificationError(id.failure);
    return handleRest(ctx, id.caller, req);
  }
  if (path.rfind("/auth/v1/", 0) == 0) return handleAuth(ctx, convert(raw, "/auth/v1/", std::move(body)));
  if (path.rfind("/storage/v1/", 0) == 0) return handleStorage(ctx, convert(raw, "/storage/v1/", std::move(body)));
  HttpResponse r;
  r.status = 404;
  r.body = json({{"message", "no Route matched with those values"}}).dump();
  return r;
}

std::optional<size_t> declaredLength(const httplib::Request& req) {
  if (!req.has_header("Content-Length")) return std::nullopt;
  std::string v = trimmed(req.get_header_value("Content-Length"));
  size_t n = 0;
  auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  if (ec != std::errc() || p != v.data() + v.size()) return std::nullopt;
  return n;
}

// Sets the CORS headers of an allowed origin; false for a refused one.
// Requests without Origin (not from a browser page) need none.
bool applyCors(const httplib::Request& req, httplib::Response& res, const std::vector<std::string>& extra) {
  res.set_header("Vary", "Origin");
  if (!req.has_header("Origin")) return true;
  std::string origin = req.get_header_value("Origin");
  if (!originAllowed(origin, extra)) return false;
  res.set_header("Access-Control-Allow-Origin", origin);
  res.set_header("Access-Control-Expose-Headers", kExposeHeaders);
  return true;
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
  if (rest.rfind("[::1]", 0) == 0) {
    host = "[::1]";
    port = rest.substr(5);
  } else if (auto colon = rest.find(':'); colon != std::string::npos) {
    host = rest.substr(0, colon);
    port = rest.substr(colon);
  }
  if (!port.empty()) {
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

HttpServer::HttpServer(Context& ctx) : ctx_(ctx), svr_(std::make_unique<Listener>()) {
  auto& svr = *svr_;
  // One thread per open connection: enough for many clients keeping their
  // connections open; the database pools bound the work done at once.
  svr.new_task_queue = [] { return new httplib::ThreadPool(64); };
  svr.set_payload_max_length(kMaxUploadBody);
  svr.set_keep_alive_timeout(2);
  svr.set_keep_alive_max_count(1000);
  const auto& extraOrigins = ctx_.options.allowedOrigins;

  // A client that asks before sending a body learns at once that it is too large.
  svr.set_expect_100_continue_handler([](const httplib::Request& req, httplib::Response& res) {
    auto length = declaredLength(req);
    if (length && *length > bodyLimit(req)) {
      res.set_content(tooLargeBody(req.path), "application/json; charset=utf-8");
      return 413;
    }
    return 100;
  });

  svr.set_pre_routing_handler([&extraOrigins](const httplib::Request& req, httplib::Response& res) {
    requestStart = std::chrono::steady_clock::now();
    if (!applyCors(req, res, extraOrigins)) {
      // A page of another site: nothing it sends is run, and the browser
      // shows it none of the answer.
      res.status = 403;
      res.set_content(json{{"message", "Origin not allowed"}}.dump(), "application/json; charset=utf-8");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (req.method == "OPTIONS") {
      res.set_header("Access-Control-Allow-Methods", "GET, HEAD, POST, PUT, PATCH, DELETE, OPTIONS");
      res.set_header("Access-Control-Allow-Headers", kAllowHeaders);
      res.set_header("Access-Control-Max-Age", "86400");
      res.status = 200;
      return httplib::Server::HandlerResponse::Handled;
    }
    keepFormRaw(req);
    return httplib::Server::HandlerResponse::Unhandled;
  });

  auto handler = [this](const httplib::Request& req, httplib::Response& res) {
    apply(dispatch(ctx_, req, std::string()), res);
  };
  // Bodies are read here, within the path's limit, into one string that the
  // APIs then own: no copy of it is made on the way.
  auto bodyHandler = [this](const httplib::Request& req, httplib::Response& res,
                            const httplib::ContentReader& read) {
    size_t limit = bodyLimit(req);
    auto tooLarge = [&] {
      res.status = 413;
      res.set_header("Connection", "close");
      res.set_content(tooLargeBody(req.path), "application/json; charset=utf-8");
    };
    auto length = declaredLength(req);
    if (length && *length > limit) return tooLarge();
    std::string body;
    if (length) body.reserve(*length);
    bool over = false;
    bool complete = read([&](const char* data, size_t n) {
      if (n > limit - body.size()) {
        over = true;
        return false;
      }
      body.append(data, n);
      return true;
    });
    if (over) return tooLarge();
    if (!complete) {
      res.status = 400;
      res.set_header("Connection", "close");
      res.set_content(json{{"message", "The request body could not be read"}}.dump(),
                      "application/json; charset=utf-8");
      return;
    }
    apply(dispatch(ctx_, req, std::move(body)), res);
  };
  svr.Get(".*", handler);
  svr.Post(".*", bodyHandler);
  svr.Put(".*", bodyHandler);
  svr.Patch(".*", bodyHandler);
  svr.Delete(".*", bodyHandler);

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

  svr.set_error_handler(httplib::Server::HandlerWithResponse(
      [&extraOrigins](const httplib::Request& req, httplib::Response& res) {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        applyCors(req, res, extraOrigins);
        std::string body = res.status == 413
                               ? tooLargeBody(req.path)
                               : json{{"message", "Request refused (HTTP " + std::to_string(res.status) + ")"}}.dump();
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

bool HttpServer::bind(const std::string& host, int port) {
  if (!svr_->bind_to_port(host, port)) return false;
  svr_->widenBacklog();
  return true;
}

void HttpServer::serve() {
  {
    std::lock_guard lock(stateMutex_);
    if (stopRequested_) return;
    serving_ = true;
  }
  svr_->listen_after_bind();
  std::lock_guard lock(stateMutex_);
  serving_ = false;
}

void HttpServer::stop() {
  std::unique_lock lock(stateMutex_);
  if (stopRequested_) return;
  stopRequested_ = true;
  // The library ignores a stop before its loop runs: wait for the loop
  // when serve() has begun but the loop has not yet.
  while (serving_ && !svr_->is_running()) {
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    lock.lock();
  }
  if (serving_) svr_->stop();
}

}  // namespace kg
