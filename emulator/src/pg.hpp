#pragma once
// Thin libpq wrapper: connections, results, errors and a small pool.
#include <libpq-fe.h>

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

struct Param {
  std::optional<std::string> value;  // nullopt: SQL NULL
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
  explicit Connection(const std::string& conninfo);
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

 private:
  PGconn* conn_ = nullptr;
};

// A fixed number of connections, handed out one request at a time.
class Pool {
 public:
  Pool(std::string conninfo, size_t size);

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
  std::string conninfo_;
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
