#pragma once
// The HTTP side: routes /rest/v1, /auth/v1 and /storage/v1, reads bodies
// within their limits, answers CORS preflights of allowed origins (and
// refuses other origins: cors.hpp), and logs one line per request.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "backend.hpp"

namespace kg {

class Listener;

class HttpServer {
 public:
  explicit HttpServer(Backend& backend);
  ~HttpServer();
  // Binds host:port; false when the address is taken.
  bool bind(const std::string& host, int port);
  // Serves until stop(); requests in flight are finished first. Returns at
  // once when stop() came first.
  void serve();
  // Any number of times, from any thread, also before or while serve() starts.
  void stop();

 private:
  Backend& backend_;
  std::unique_ptr<Listener> svr_;
  std::mutex stateMutex_;
  bool serving_ = false;
  bool stopRequested_ = false;
};

// Printable form of a request path for the log: control characters
// replaced, long paths cut.
std::string loggablePath(const std::string& path);

}  // namespace kg
