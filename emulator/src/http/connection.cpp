/*
 * Reads and writes one client socket through a receive buffer, and parses request heads out of
 * that buffer. Unread input begins at pos_ in buf_: awaitRequest and readHead add bytes there
 * without consuming them, so a later read() hands out the same head again, followed by whatever
 * came after it. scanHead works on plain bytes and knows no socket; readHead calls it again after
 * each arrival until the head is complete or refused. replaceInHead edits the buffered head, so it
 * belongs between readHead and the first read(). Sockets are used without blocking, and poll
 * supplies the waits and their timeouts.
 */
#include "http/connection.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kg::http {
namespace {

// Changes only ASCII letters, whatever the locale; other bytes pass through unchanged.
std::string lowerCase(std::string_view s) {
  std::string out(s);
  for (auto& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The result points into s, so it lives no longer than s does. Blank input gives an empty view.
std::string_view trimmed(std::string_view s) {
  size_t a = s.find_first_not_of(" \t");
  if (a == std::string_view::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// The address and port of the peer's end of a socket, or of its own.
void endpointOf(int fd, bool peer, std::string& ip, int& port) {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  // These values remain when the lookup fails or the socket is neither IPv4 nor IPv6: an empty
  // address and port -1.
  ip.clear();
  port = -1;
  auto* sa = reinterpret_cast<sockaddr*>(&addr);
  if ((peer ? ::getpeername(fd, sa, &len) : ::getsockname(fd, sa, &len)) != 0) return;
  char text[INET6_ADDRSTRLEN] = {};
  if (addr.ss_family == AF_INET) {
    const auto& a = reinterpret_cast<const sockaddr_in&>(addr);
    inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
    port = ntohs(a.sin_port);
  } else if (addr.ss_family == AF_INET6) {
    const auto& a = reinterpret_cast<const sockaddr_in6&>(addr);
    inet_ntop(AF_INET6, &a.sin6_addr, text, sizeof text);
    port = ntohs(a.sin6_port);
  }
  ip = text;
}

// Rounds up, so a wait of 1 to 999 microseconds becomes 1 ms rather than 0, which poll takes as
// "do not wait"; 1500 becomes 2. Negative durations become 0, because poll would wait forever on a
// negative timeout.
int millisecondsOf(std::chrono::microseconds d) {
  return static_cast<int>(std::max<long long>(0, (d.count() + 999) / 1000));
}

}  // namespace

// Starts from the first byte on every call, keeping nothing between calls. Offsets in the result
// count from the start of bytes, not of the connection's buffer.
HeadScan scanHead(std::string_view bytes, const HeadLimits& limits) {
  HeadScan scan;
  size_t at = 0;
  bool first = true;
  for (;;) {
    size_t lf = bytes.find('\n', at);
    size_t lineEnd = lf == std::string_view::npos ? bytes.size() : lf;
    size_t length = lineEnd - at;
    // Checked before a line feed is required, so an endless line is refused as soon as it passes
    // the limit. A trailing carriage return counts towards the length.
    if (length > limits.maxLine) {
      scan.state = first ? HeadScan::State::UriTooLong : HeadScan::State::TooLarge;
      return scan;
    }
    if (lf == std::string_view::npos) {
      if (bytes.size() > limits.maxBytes) scan.state = HeadScan::State::TooLarge;
      return scan;
    }
    if (lf + 1 > limits.maxBytes) {
      scan.state = HeadScan::State::TooLarge;
      return scan;
    }
    std::string_view line = bytes.substr(at, length);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (first) {
      size_t sp1 = line.find(' ');
      // The test on sp1 matters: npos + 1 wraps to 0 and would search from the start again. For
      // "GET /a HTTP/1.1" the spaces are at 3 and 6, giving the target "/a". With fewer than two
      // spaces, method and target stay empty and scanning goes on.
      size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
      if (sp2 != std::string_view::npos) {
        scan.method = std::string(line.substr(0, sp1));
        scan.target = std::string(line.substr(sp1 + 1, sp2 - sp1 - 1));
      }
      first = false;
    } else if (line.empty()) {
      scan.state = HeadScan::State::Complete;
      // blankLine is where the ending empty line starts, end is one past its line feed; a body
      // would begin at end.
      scan.blankLine = at;
      scan.end = lf + 1;
      return scan;
    } else {
      if (scan.fields.size() >= limits.maxFields) {
        scan.state = HeadScan::State::TooLarge;
        return scan;
      }
      size_t colon = line.find(':');
      if (colon != std::string_view::npos)
        scan.fields.emplace(lowerCase(line.substr(0, colon)), std::string(trimmed(line.substr(colon + 1))));
      else
        scan.fields.emplace(lowerCase(line), std::string());
    }
    at = lf + 1;
  }
}

// Expects lowerName in lower case already. Each matching field is renamed, while its colon, value
// and line ending are copied as they stand.
std::string withFieldRenamed(std::string_view head, const std::string& lowerName, const std::string& newName) {
  std::string out;
  size_t at = 0;
  while (at < head.size()) {
    size_t lf = head.find('\n', at);
    size_t next = lf == std::string_view::npos ? head.size() : lf + 1;
    std::string_view line = head.substr(at, next - at);
    size_t colon = line.find(':');
    // at > 0 spares the request line, whose target may contain a colon.
    if (at > 0 && colon != std::string_view::npos && lowerCase(line.substr(0, colon)) == lowerName)
      out.append(newName).append(line.substr(colon));
    else
      out.append(line);
    at = next;
  }
  return out;
}

// Returns the first match; a missing parameter and an empty one look the same to the caller.
std::string queryParam(const std::string& target, const std::string& name) {
  size_t q = target.find('?');
  if (q == std::string::npos) return {};
  for (auto& [key, value] : queryPairs(std::string_view(target).substr(q + 1)))
    if (key == name) return std::move(value);
  return {};
}

Connection::Connection(int fd, std::chrono::microseconds readTimeout, std::chrono::microseconds writeTimeout)
    : fd_(fd), readTimeout_(readTimeout), writeTimeout_(writeTimeout), opened_(Clock::now()) {}

// True also when poll reports an error or hang-up: the next socket call will then tell, so
// readiness does not promise data.
bool Connection::waitFor(short events, int timeoutMs) const {
  pollfd p{fd_, events, 0};
  for (;;) {
    int n = ::poll(&p, 1, timeoutMs);
    if (n < 0 && errno == EINTR) continue;
    return n > 0;
  }
}

ssize_t Connection::fill(size_t max) {
  // Space is reclaimed only once everything was read; otherwise new bytes go behind the unread
  // ones and pos_ stays valid.
  if (pos_ == buf_.size()) {
    buf_.clear();
    pos_ = 0;
  }
  size_t old = buf_.size();
  buf_.resize(old + max);
  ssize_t n = receive(buf_.data() + old, max);
  // Cuts the buffer back to what arrived, so a failed or empty receive leaves no filler bytes that
  // would pass for input.
  buf_.resize(old + static_cast<size_t>(std::max<ssize_t>(n, 0)));
  return n;
}

// Returns 0 when the peer has closed its side, and -1 for an error or when the read timeout
// passes.
ssize_t Connection::receive(char* into, size_t max) {
  // Waits only when nothing is there yet: one system call for most reads.
  for (;;) {
    ssize_t n = ::recv(fd_, into, max, MSG_DONTWAIT);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if ((errno != EAGAIN && errno != EWOULDBLOCK) || !waitFor(POLLIN, millisecondsOf(readTimeout_))) return -1;
  }
}

bool Connection::awaitRequest(std::chrono::milliseconds idle, const Stopping& stopping) {
  // Bytes left over from the previous request may already be the next one, and poll would not
  // report them.
  if (pos_ < buf_.size()) return true;
  auto until = Clock::now() + idle;
  // In slices, so that a stopping server is noticed soon.
  while (!stopping()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) return false;
    if (waitFor(POLLIN, static_cast<int>(std::min<long long>(left, 100)))) return fill(16 * 1024) > 0;
  }
  return false;
}

// The deadline covers the whole head, so bytes trickling in do not extend it. A head already
// complete in the buffer is returned even if the deadline has passed or the server is stopping.
Connection::HeadOutcome Connection::readHead(Clock::time_point deadline, const HeadLimits& limits,
                                             const Stopping& stopping, HeadScan& head) {
  for (;;) {
    head = scanHead(std::string_view(buf_).substr(pos_), limits);
    switch (head.state) {
      case HeadScan::State::Complete: return HeadOutcome::Complete;
      case HeadScan::State::TooLarge: return HeadOutcome::TooLarge;
      case HeadScan::State::UriTooLong: return HeadOutcome::UriTooLong;
      case HeadScan::State::Incomplete: break;
    }
    bool readable = false;
    while (!readable) {
      if (stopping()) return HeadOutcome::Closed;
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return HeadOutcome::TimedOut;
      readable = waitFor(POLLIN, static_cast<int>(std::min<long long>(left, 100)));
    }
    if (fill(16 * 1024) <= 0) return HeadOutcome::Closed;
  }
}

// at counts from the start of the unread bytes, as scanHead's offsets do. A text of another length
// shifts what follows, so offsets from an earlier scan no longer fit beyond this point.
void Connection::replaceInHead(size_t at, size_t count, const std::string& text) {
  buf_.replace(pos_ + at, count, text);
}

bool Connection::sendAll(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(bytes.data(), bytes.size());
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Ends the sending side first, then discards input until the peer closes or the drain time is up.
// Closing with unread input can make TCP reset the connection, and the peer could lose the end of
// the response.
void Connection::closeGently(std::chrono::milliseconds drain) {
  ::shutdown(fd_, SHUT_WR);
  auto until = Clock::now() + drain;
  char sink[16 * 1024];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0 || !waitFor(POLLIN, static_cast<int>(left))) return;
    ssize_t n = ::recv(fd_, sink, sizeof sink, 0);
    if (n == 0 || (n < 0 && errno != EINTR)) return;
  }
}

bool Connection::is_readable() const { return pos_ < buf_.size() || waitFor(POLLIN, 0); }

bool Connection::wait_readable() const {
  return pos_ < buf_.size() || waitFor(POLLIN, millisecondsOf(readTimeout_));
}

// Unlike is_readable, this can block, for up to the write timeout.
bool Connection::is_writable() const { return wait_writable(); }

bool Connection::wait_writable() const { return waitFor(POLLOUT, millisecondsOf(writeTimeout_)); }

ssize_t Connection::read(char* ptr, size_t size) {
  // Buffered bytes go first, even for a large read: with 10 bytes left, a request for 20000
  // returns 10. Bypassing the buffer earlier would deliver bytes out of order.
  if (pos_ == buf_.size()) {
    // Small reads (the library reads lines a byte at a time) go through
    // the buffer; large ones straight into the caller's memory.
    if (size >= 16 * 1024) return receive(ptr, size);
    ssize_t n = fill(16 * 1024);
    if (n <= 0) return n;
  }
  size_t n = std::min(size, buf_.size() - pos_);
  std::memcpy(ptr, buf_.data() + pos_, n);
  pos_ += n;
  return static_cast<ssize_t>(n);
}

// Returns size or -1, never a partial count; after -1 some bytes may have gone out. The write
// timeout applies to each wait, not to the whole call.
ssize_t Connection::write(const char* ptr, size_t size) {
  size_t sent = 0;
  while (sent < size) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE, which by
    // default ends the process.
    ssize_t n = ::send(fd_, ptr + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK) || !wait_writable()) {
      return -1;
    }
  }
  return static_cast<ssize_t>(sent);
}

void Connection::get_remote_ip_and_port(std::string& ip, int& port) const { endpointOf(fd_, true, ip, port); }

void Connection::get_local_ip_and_port(std::string& ip, int& port) const { endpointOf(fd_, false, ip, port); }

int Connection::socket() const { return fd_; }

time_t Connection::duration() const {
  // Milliseconds since construction, although time_t usually holds seconds.
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - opened_).count();
}

std::string peerAddress(int fd) {
  std::string ip;
  int port = -1;
  endpointOf(fd, true, ip, port);
  return ip;
}

}  // namespace kg::http
