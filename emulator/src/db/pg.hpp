#pragma once
// Thin libpq wrapper: connections, results, errors and a small pool.
#include <libpq-fe.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kg::pg {

struct Error : std::runtime_error {
  std::string sqlstate, detail, hint;
  Error(const std::string& message, std::string sqlstate, std::string detail = {}, std::string hint = {})
      : std::runtime_error(message), sqlstate(std::move(sqlstate)), detail(std::move(detail)),
        hint(std::move(hint)) {}
};

// The database cannot be reached, the connection was lost, or no
// connection was free in time. what() is neutral and fit for clients;
// `internal` keeps libpq's own words (socket paths, host and user names)
// for the log only.
struct Unavailable : Error {
  enum class Reason { Connect, Lost, PoolTimeout } reason;
  std::string internal;
  Unavailable(Reason reason, std::string internal);
};

// Where and as whom to connect, as libpq keywords and values.
class Target {
 public:
  // Any connection string libpq takes (key=value or postgresql:// URL).
  // Throws Error when libpq cannot read it.
  static Target parse(const std::string& conninfo);
  // The same server and database as another role: user, password and
  // password file replaced.
  Target as(const std::string& user, const std::string& password) const;
  Target with(const std::string& key, const std::string& value) const;
  // Adds a server setting to the "options" keyword ("-c name=value").
  Target withSetting(const std::string& name, const std::string& value) const;
  std::string get(const std::string& key) const;
  const std::vector<std::pair<std::string, std::string>>& settings() const { return settings_; }

 private:
  std::vector<std::pair<std::string, std::string>> settings_;
};

struct Param {
  std::optional<std::string> value;  // nullopt (and nothing borrowed): SQL NULL
  std::string_view borrowed;         // see borrow()
  bool isBorrowed = false;
  bool binary = false;
  Param() = default;
  Param(std::string v) : value(std::move(v)) {}
  Param(const char* v) : value(std::string(v)) {}
  Param(std::nullopt_t) {}
  static Param bytes(std::string v) {
    Param p(std::move(v));
    p.binary = true;
    return p;
  }
  // Bytes the caller owns and keeps alive until the statement has run:
  // large values (uploaded files) go to libpq without a copy.
  static Param borrowBytes(std::string_view v) {
    Param p;
    p.borrowed = v;
    p.isBorrowed = true;
    p.binary = true;
    return p;
  }
  bool isNull() const { return !isBorrowed && !value; }
  std::string_view view() const {
    if (isBorrowed) return borrowed;
    return value ? std::string_view(*value) : std::string_view();
  }
};

class Result {
 public:
  explicit Result(PGresult* r) : r_(r, PQclear) {}
  int rows() const { return PQntuples(r_.get()); }
  bool isNull(int row, int col) const { return PQgetisnull(r_.get(), row, col); }
  std::string text(int row, int col) const {
    return std::string(PQgetvalue(r_.get(), row, col), PQgetlength(r_.get(), row, col));
  }
  std::optional<std::string> optText(int row, int col) const {
    if (isNull(row, col)) return std::nullopt;
    return text(row, col);
  }
  long long affected() const {
    const char* t = PQcmdTuples(r_.get());
    return t && *t ? std::stoll(t) : 0;
  }

 private:
  std::shared_ptr<PGresult> r_;
};

class Connection {
 public:
  // Throws Unavailable when the server cannot be reached or refuses.
  explicit Connection(const Target& target);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  Result exec(const std::string& sql);
  Result exec(const std::string& sql, const std::vector<Param>& params, bool binaryResult = false);
  struct Statement {
    std::string sql;
    std::vector<Param> params;
  };
  // Sends all statements at once and reads their results: one round trip.
  // Throws the first statement's error, after the rest were skipped.
  std::vector<Result> pipeline(const std::vector<Statement>& statements);
  bool healthy() const;
  bool inTransaction() const;
  // The password verifier the server would store for user (computed here,
  // so the clear password never reaches the server or its log).
  std::string encryptPassword(const std::string& user, const std::string& password);
  std::string quoteLiteral(const std::string& text);

 private:
  Result check(PGresult* r);
  PGconn* conn_ = nullptr;
};

// A fixed number of connections, handed out one request at a time. A
// request that finds none free within the wait gets Unavailable
// (PoolTimeout) instead of waiting on. A connection found broken makes the
// pool drop its idle ones too: they lead to the same server, which has most
// likely restarted.
class Pool {
 public:
  Pool(Target target, size_t size, std::chrono::milliseconds wait = std::chrono::seconds(5));

  class Lease {
   public:
    Lease(Pool& pool, std::unique_ptr<Connection> c) : pool_(&pool), conn_(std::move(c)) {}
    Lease(Lease&& o) noexcept : pool_(o.pool_), conn_(std::move(o.conn_)) {}
    ~Lease();
    Connection& operator*() { return *conn_; }
    Connection* operator->() { return conn_.get(); }

   private:
    Pool* pool_;
    std::unique_ptr<Connection> conn_;
  };

  Lease acquire();

 private:
  friend class Lease;
  void release(std::unique_ptr<Connection> c);
  Target target_;
  std::chrono::milliseconds wait_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::unique_ptr<Connection>> idle_;
  size_t outstanding_ = 0;
  size_t size_;
};

// Runs fn inside BEGIN/COMMIT; rolls back when it throws.
template <class F>
auto transaction(Connection& c, F&& fn, const char* begin = "BEGIN") {
  c.exec(begin);
  try {
    if constexpr (std::is_void_v<decltype(fn())>) {
      fn();
      c.exec("COMMIT");
    } else {
      auto result = fn();
      c.exec("COMMIT");
      return result;
    }
  } catch (...) {
    if (c.healthy()) {
      try { c.exec("ROLLBACK"); } catch (...) {}
    }
    throw;
  }
}

}  // namespace kg::pg
