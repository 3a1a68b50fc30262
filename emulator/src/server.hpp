#pragma once
// The HTTP side: routes /rest/v1, /auth/v1 and /storage/v1, answers CORS
// preflights, checks the keys and logs one line per request.
#include <functional>
#include <memory>
#include <string>

#include "context.hpp"

namespace httplib {
class Server;
}

namespace kg {

class HttpServer {
 public:
  explicit HttpServer(Context& ctx);
  ~HttpServer();
  // Binds host:port; false when the address is taken.
  bool bind(const std::string& host, int port);
  // Serves until stop(); requests in flight are finished first.
  void serve();
  void stop();

 private:
  Context& ctx_;
  std::unique_ptr<httplib::Server> svr_;
};

// Printable form of a request path for the log: control characters
// replaced, long paths cut.
std::string loggablePath(const std::string& path);

}  // namespace kg
