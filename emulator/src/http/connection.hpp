#pragma once
// One client connection below the HTTP library. Its bytes pass through a
// buffer of its own, so that a request's head is read whole, within a
// deadline and within limits, and looked at before the library parses it
// and before any of the body is read. The library then reads the request
// from this buffer and the socket behind it.
#include <httplib.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "http/form_decoding.hpp"

namespace kg::http {

struct HeadLimits {
  size_t maxBytes = 32 * 1024;  // request line and header fields together
  size_t maxLine = 8 * 1024;    // one line
  size_t maxFields = 100;
};

// What the start of a buffer holds of a request head.
struct HeadScan {
  enum class State { Incomplete, Complete, TooLarge, UriTooLong } state = State::Incomplete;
  size_t end = 0;        // Complete: length of the head, blank line included
  size_t blankLine = 0;  // Complete: where the blank line starts
  std::string method, target;
  // Complete: the fields, lower-case names, values without surrounding blanks.
  std::multimap<std::string, std::string> fields;

  std::string field(const std::string& lowerName) const {
    auto it = fields.find(lowerName);
    return it == fields.end() ? std::string() : it->second;
  }
  // The target's path, without the query.
  std::string path() const { return target.substr(0, target.find('?')); }
};

// Scans bytes for a request head: lines end in LF (CR before it optional).
// TooLarge once the head, a field line or the number of fields is over its
// limit, UriTooLong once the request line is, both before the head is complete.
HeadScan scanHead(std::string_view bytes, const HeadLimits& limits);

// The head with every field named `lowerName` renamed to `newName`.
std::string withFieldRenamed(std::string_view head, const std::string& lowerName, const std::string& newName);

// The decoded value of a query parameter of a request target; empty if absent.
std::string queryParam(const std::string& target, const std::string& name);

class Connection : public httplib::Stream {
 public:
  using Clock = std::chrono::steady_clock;
  using Stopping = std::function<bool()>;

  Connection(int fd, std::chrono::microseconds readTimeout, std::chrono::microseconds writeTimeout);

  // Waits up to `idle` for the first byte of the next request: false when
  // nothing came, the peer closed, or stopping() turned true.
  bool awaitRequest(std::chrono::milliseconds idle, const Stopping& stopping);

  enum class HeadOutcome { Complete, Closed, TimedOut, TooLarge, UriTooLong };
  // Reads until the buffer holds a whole head (scanned into `head`), the
  // limits are passed, the deadline passes or the peer closes.
  HeadOutcome readHead(Clock::time_point deadline, const HeadLimits& limits, const Stopping& stopping,
                       HeadScan& head);

  // What is buffered and not yet read: after readHead, the head first.
  std::string_view pending() const { return std::string_view(buf_).substr(pos_); }
  // Changes the buffered head (which readHead found complete): `text`
  // inserted at offset `at` of the head, or `count` bytes there replaced.
  void replaceInHead(size_t at, size_t count, const std::string& text);

  // Sends all of `bytes` (within the write timeout); false when it could not.
  bool sendAll(std::string_view bytes);
  // After a refusal: no more is sent, and what the client still sends is
  // read and dropped for a moment, so that closing does not reset the
  // connection before the client has read the answer.
  void closeGently(std::chrono::milliseconds drain);

  // httplib::Stream (the members of every version the emulator builds with).
  bool is_readable() const;
  bool wait_readable() const;
  bool is_writable() const;
  bool wait_writable() const;
  ssize_t read(char* ptr, size_t size);
  ssize_t write(const char* ptr, size_t size);
  using httplib::Stream::write;
  void get_remote_ip_and_port(std::string& ip, int& port) const;
  void get_local_ip_and_port(std::string& ip, int& port) const;
  int socket() const;
  time_t duration() const;

 private:
  bool waitFor(short events, int timeoutMs) const;
  // Reads what the socket has, up to `max`, waiting up to the read timeout
  // when it has nothing yet; bytes read, 0 on close, -1 on error or timeout.
  ssize_t receive(char* into, size_t max);
  // Appends what receive() reads to the buffer.
  ssize_t fill(size_t max);

  int fd_;
  std::chrono::microseconds readTimeout_, writeTimeout_;
  Clock::time_point opened_;
  std::string buf_;
  size_t pos_ = 0;
};

// The textual address of a socket's peer ("127.0.0.1", "::1"); empty if unknown.
std::string peerAddress(int fd);

}  // namespace kg::http
