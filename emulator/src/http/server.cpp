#include "http/server.hpp"

#include <httplib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <charconv>
#include <map>
#include <thread>

#include "auth/auth_api.hpp"
#include "common/log.hpp"
#include "db/rest_api.hpp"
#include "http/connection.hpp"
#include "http/cors.hpp"
#include "storage/storage_api.hpp"

namespace kg {
namespace {

// Bodies are refused while they are read: JSON bodies of every API beyond
// kMaxJsonBody, uploads beyond the largest bucket limit plus room for the
// multipart framing. The library's own limit is the larger one.
constexpr size_t kMaxUploadFile = 50 * 1024 * 1024;
constexpr size_t kMaxUploadBody = kMaxUploadFile + 64 * 1024;
constexpr size_t kMaxJsonBody = 2 * 1024 * 1024;

// Connections: each open one has a thread of its own. At most
// kMaxConnections are served at once, at most kMaxConnectionsPerClient of
// them from one address, so one caller cannot take every thread; the
// threads beyond that answer refused connections at once.
constexpr size_t kMaxConnections = 256;
constexpr size_t kMaxConnectionsPerClient = 128;
constexpr size_t kWorkerThreads = kMaxConnections + 32;
// A request's head (request line and header fields) must arrive whole
// within kHeadDeadline of its first byte, and keep within these limits.
constexpr auto kHeadDeadline = std::chrono::seconds(5);
const http::HeadLimits kHeadLimits{};
// How long a refused connection's remaining bytes are read and dropped.
constexpr auto kRefusalDrain = std::chrono::milliseconds(500);
// The library takes every Range field as a byte range of the answer. Only
// object downloads have those: for every other request the field is held
// under this name past the library, and given back before routing (the
// REST API reads row ranges from it).
const std::string kHeldRange = "X-Kellenglanz-Held-Range";

thread_local std::chrono::steady_clock::time_point requestStart;

}  // namespace

class Listener : public httplib::Server {
 public:
  explicit Listener(Backend& backend) : backend_(backend) {}
  // The library listens with a backlog of 5: a burst of new connections (a
  // page opening several at once, many clients) overflows it, and each
  // dropped connection waits a second for its retransmitted SYN. After
  // binding, the socket gets a backlog of its own.
  void widenBacklog() { ::listen(svr_sock_, 256); }

 private:
  // Each accepted connection: admitted within the limits, then its
  // requests one after another, each head read and screened here before
  // the library parses it.
  bool process_and_close_socket(socket_t sock) override;
  void serveConnection(http::Connection& conn);
  // The refusal to send instead of passing the request on, if any; may
  // change the buffered head.
  std::optional<std::string> screen(http::Connection& conn, const http::HeadScan& head);
  bool admit(const std::string& client);
  void release(const std::string& client);

  // The library's parsing and routing of one request, in the form of the
  // library's version.
  template <class L>
  static bool processRequest(L& self, httplib::Stream& strm, bool closeConnection, bool& closed) {
    const std::function<void(httplib::Request&)> none;
    if constexpr (requires { self.process_request(strm, closeConnection, closed, none); }) {
      return self.process_request(strm, closeConnection, closed, none);
    } else {
      std::string remoteIp, localIp;
      int remotePort = -1, localPort = -1;
      strm.get_remote_ip_and_port(remoteIp, remotePort);
      strm.get_local_ip_and_port(localIp, localPort);
      return self.process_request(strm, remoteIp, remotePort, localIp, localPort, closeConnection, closed, none);
    }
  }

  Backend& backend_;
  std::mutex connectionsMutex_;
  size_t connections_ = 0;
  std::map<std::string, size_t> perClient_;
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

bool isUpload(const std::string& method, const std::string& path) {
  return (method == "POST" || method == "PUT") && path.rfind("/storage/v1/object/", 0) == 0;
}

bool isUpload(const httplib::Request& req) { return isUpload(req.method, req.path); }

size_t bodyLimit(const std::string& method, const std::string& path) {
  return isUpload(method, path) ? kMaxUploadBody : kMaxJsonBody;
}

bool isDownload(const std::string& method, const std::string& path) {
  return (method == "GET" || method == "HEAD") && path.rfind("/storage/v1/object/", 0) == 0;
}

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

void restoreRange(const httplib::Request& req) {
  auto& headers = const_cast<httplib::Request&>(req).headers;
  auto [from, to] = headers.equal_range(kHeldRange);
  std::vector<std::string> values;
  for (auto it = from; it != to; ++it) values.push_back(it->second);
  headers.erase(from, to);
  for (auto& v : values) headers.emplace("Range", std::move(v));
}

// One byte range of a download: 206 with that part, or 416 when it lies
// outside the object. Several ranges at once are not served: the whole
// object is (RFC 9110 lets a server ignore Range).
void applyByteRange(HttpResponse& answer, const httplib::Ranges& ranges) {
  if (ranges.size() != 1) return;
  long long size = static_cast<long long>(answer.body.size());
  long long first = ranges[0].first, last = ranges[0].second;
  long long start = first, end = last < 0 || last >= size ? size - 1 : last;
  if (first < 0) {  // the last `last` bytes
    start = last > 0 ? std::max(0LL, size - last) : size;
    end = size - 1;
  }
  if (start >= size || start > end) {
    answer = storage::error(416, "InvalidRange", "The range is not satisfiable");
    answer.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
    return;
  }
  answer.status = 206;
  answer.headers.emplace_back("Content-Range", "bytes " + std::to_string(start) + "-" + std::to_string(end) + "/" +
                                                   std::to_string(size));
  answer.body = answer.body.substr(static_cast<size_t>(start), static_cast<size_t>(end - start + 1));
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

HttpResponse dispatch(Backend& backend, const httplib::Request& raw, std::string body) {
  const std::string& path = raw.path;
  if (path.rfind("/rest/v1", 0) == 0) {
    std::string prefix = path.size() > 8 && path[8] == '/' ? "/rest/v1/" : "/rest/v1";
    HttpRequest req = convert(raw, prefix, std::move(body));
    auto id = backend.identify(req);
    if (id.failure != Identification::Failure::None) return restIdentificationError(id.failure);
    return handleRest(backend, id.caller, req);
  }
  if (path.rfind("/auth/v1/", 0) == 0) return handleAuth(backend, convert(raw, "/auth/v1/", std::move(body)));
  if (path.rfind("/storage/v1/", 0) == 0) return handleStorage(backend, convert(raw, "/storage/v1/", std::move(body)));
  HttpResponse r;
  r.status = 404;
  r.body = json({{"message", "no Route matched with those values"}}).dump();
  return r;
}

std::optional<size_t> parsedLength(const std::string& v) {
  size_t n = 0;
  auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  if (v.empty() || ec != std::errc() || p != v.data() + v.size()) return std::nullopt;
  return n;
}

std::optional<size_t> declaredLength(const httplib::Request& req) {
  if (!req.has_header("Content-Length")) return std::nullopt;
  return parsedLength(trimmed(req.get_header_value("Content-Length")));
}

const char* reasonPhrase(int status) {
  switch (status) {
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
    default: return "Error";
  }
}

// A complete answer that ends the connection, with the CORS headers an
// allowed origin gets.
std::string refusal(const HttpResponse& answer, const std::string& origin, const std::vector<std::string>& extra) {
  std::string out = "HTTP/1.1 " + std::to_string(answer.status) + " " + reasonPhrase(answer.status) + "\r\n";
  out += "Content-Type: " + answer.contentType + "\r\n";
  out += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n";
  out += "Connection: close\r\nVary: Origin\r\n";
  out += corsFieldLines(origin, extra);
  for (const auto& [k, v] : answer.headers) out += k + ": " + v + "\r\n";
  return out + "\r\n" + answer.body;
}

HttpResponse plainAnswer(int status, const std::string& message) {
  HttpResponse r;
  r.status = status;
  r.body = json{{"message", message}}.dump();
  return r;
}

// The 401 for a missing or unknown key, in the form of the API the path belongs to.
HttpResponse keyRefusal(const std::string& path, Identification::Failure f) {
  std::string message = f == Identification::Failure::NoApiKey ? "No API key found in request" : "Invalid API key";
  if (path.rfind("/storage/", 0) == 0) return storage::error(401, "Unauthorized", message);
  if (path.rfind("/auth/", 0) == 0) {
    HttpResponse r;
    r.status = 401;
    r.body = json({{"code", "no_api_key"}, {"error_code", "no_api_key"}, {"msg", message}}).dump();
    return r;
  }
  return restIdentificationError(f);
}

}  // namespace

bool Listener::admit(const std::string& client) {
  std::lock_guard lock(connectionsMutex_);
  size_t& mine = perClient_[client];
  if (connections_ >= kMaxConnections || mine >= kMaxConnectionsPerClient) {
    if (mine == 0) perClient_.erase(client);
    return false;
  }
  ++connections_;
  ++mine;
  return true;
}

void Listener::release(const std::string& client) {
  std::lock_guard lock(connectionsMutex_);
  --connections_;
  if (--perClient_[client] == 0) perClient_.erase(client);
}

bool Listener::process_and_close_socket(socket_t sock) {
  {
    http::Connection conn(sock, std::chrono::seconds(read_timeout_sec_) + std::chrono::microseconds(read_timeout_usec_),
                          std::chrono::seconds(write_timeout_sec_) + std::chrono::microseconds(write_timeout_usec_));
    std::string client = http::peerAddress(sock);
    if (admit(client)) {
      serveConnection(conn);
      release(client);
    } else {
      logLine("connection refused: 503, too many connections");
      conn.sendAll(refusal(plainAnswer(503, "Too many connections, try again shortly"), "", {}));
      conn.closeGently(std::chrono::milliseconds(100));
    }
  }
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return true;
}

void Listener::serveConnection(http::Connection& conn) {
  auto stopping = [this] { return svr_sock_ == INVALID_SOCKET; };
  for (size_t left = keep_alive_max_count_; left > 0; --left) {
    // Idle connections close after the keep-alive time, as the library's own do.
    if (!conn.awaitRequest(std::chrono::seconds(keep_alive_timeout_sec_), stopping)) return;
    http::HeadScan head;
    using Outcome = http::Connection::HeadOutcome;
    std::optional<HttpResponse> refused;
    switch (conn.readHead(std::chrono::steady_clock::now() + kHeadDeadline, kHeadLimits, stopping, head)) {
      case Outcome::Closed: return;
      case Outcome::TimedOut: refused = plainAnswer(408, "The request head did not arrive in time"); break;
      case Outcome::TooLarge: refused = plainAnswer(431, "Request header fields too large"); break;
      case Outcome::UriTooLong: refused = plainAnswer(414, "Request line too long"); break;
      case Outcome::Complete: break;
    }
    // A hosted project is tens of milliseconds away: with --delay-ms every
    // answer (refusals too) waits as long, once its request has arrived.
    if (backend_.options.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(backend_.options.delayMs));
    if (refused) {
      logLine("request refused: " + std::to_string(refused->status) + " " + refused->body);
      conn.sendAll(refusal(*refused, "", {}));
      conn.closeGently(kRefusalDrain);
      return;
    }
    if (auto answer = screen(conn, head)) {
      conn.sendAll(*answer);
      conn.closeGently(kRefusalDrain);
      return;
    }
    bool closed = false;
    if (!processRequest(*this, conn, left == 1, closed) || closed) return;
  }
}

std::optional<std::string> Listener::screen(http::Connection& conn, const http::HeadScan& head) {
  std::string path = head.path();
  const auto& extra = backend_.options.allowedOrigins;
  auto refuse = [&](const HttpResponse& answer) {
    logLine(loggablePath(head.method) + " " + loggablePath(path) + " " + std::to_string(answer.status) + " (before the body)");
    return refusal(answer, head.field("origin"), extra);
  };
  std::string lengthField = head.field("content-length");
  bool chunked = head.fields.count("transfer-encoding") > 0;
  auto length = parsedLength(lengthField);
  // A length that is not one number leaves the body's end unknown (RFC 9112, 6.3).
  if ((!lengthField.empty() && !length) || head.fields.count("content-length") > 1)
    return refuse(plainAnswer(400, "Invalid Content-Length"));
  bool body = chunked || (length && *length > 0);
  // A body is read only from callers holding a key, and only within the
  // path's limit: both are known from the head.
  if (body && (path.rfind("/rest/v1", 0) == 0 || path.rfind("/auth/v1/", 0) == 0 ||
               path.rfind("/storage/v1/", 0) == 0)) {
    std::string key = head.field("apikey");
    if (key.empty()) key = http::queryParam(head.target, "apikey");
    if (key.empty()) return refuse(keyRefusal(path, Identification::Failure::NoApiKey));
    if (!constantTimeEquals(key, backend_.options.publishableKey) && !constantTimeEquals(key, backend_.serviceKey))
      return refuse(keyRefusal(path, Identification::Failure::BadApiKey));
  }
  if (length && *length > bodyLimit(head.method, path)) {
    HttpResponse r;
    r.status = 413;
    r.body = tooLargeBody(path);
    return refuse(r);
  }
  size_t headEnd = head.end;
  // Without a length and not chunked, a request has no body (RFC 9112,
  // 6.3); the library would wait for one until the connection closes.
  if (lengthField.empty() && !chunked &&
      (head.method == "POST" || head.method == "PUT" || head.method == "PATCH")) {
    const std::string noBody = "Content-Length: 0\r\n";
    conn.replaceInHead(head.blankLine, 0, noBody);
    headEnd += noBody.size();
  }
  if (head.fields.count("range") > 0 && !isDownload(head.method, path)) {
    std::string original(conn.pending().substr(0, headEnd));
    conn.replaceInHead(0, headEnd, http::withFieldRenamed(original, "range", kHeldRange));
  }
  return std::nullopt;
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

HttpServer::HttpServer(Backend& backend) : backend_(backend), svr_(std::make_unique<Listener>(backend)) {
  auto& svr = *svr_;
  // One thread per open connection: enough for many clients keeping their
  // connections open; the database pools bound the work done at once.
  svr.new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
  svr.set_payload_max_length(kMaxUploadBody);
  svr.set_keep_alive_timeout(2);
  svr.set_keep_alive_max_count(1000);
  const auto& extraOrigins = backend_.options.allowedOrigins;

  // A client that asks before sending a body learns at once that it is too large.
  svr.set_expect_100_continue_handler([](const httplib::Request& req, httplib::Response& res) {
    auto length = declaredLength(req);
    if (length && *length > bodyLimit(req.method, req.path)) {
      res.status = 413;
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
      answerPreflight(res);
      return httplib::Server::HandlerResponse::Handled;
    }
    keepFormRaw(req);
    restoreRange(req);
    return httplib::Server::HandlerResponse::Unhandled;
  });

  auto handler = [this](const httplib::Request& req, httplib::Response& res) {
    HttpResponse answer = dispatch(backend_, req, std::string());
    // Only object downloads keep byte ranges (see kHeldRange); they are
    // applied here, so the library changes no answer.
    auto& ranges = const_cast<httplib::Request&>(req).ranges;
    if (!ranges.empty() && answer.status == 200) applyByteRange(answer, ranges);
    ranges.clear();
    apply(std::move(answer), res);
  };
  // Bodies are read here, within the path's limit, into one string that the
  // APIs then own: no copy of it is made on the way.
  auto bodyHandler = [this](const httplib::Request& req, httplib::Response& res,
                            const httplib::ContentReader& read) {
    size_t limit = bodyLimit(req.method, req.path);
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
    apply(dispatch(backend_, req, std::move(body)), res);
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
