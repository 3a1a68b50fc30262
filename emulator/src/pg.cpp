#include "pg.hpp"

namespace kg::pg {
namespace {

Error errorFrom(PGresult* r) {
  auto field = [&](int code) {
    const char* v = PQresultErrorField(r, code);
    return v ? std::string(v) : std::string();
  };
  std::string state = field(PG_DIAG_SQLSTATE);
  std::string message = field(PG_DIAG_MESSAGE_PRIMARY);
  if (message.empty()) message = PQresultErrorMessage(r);
  return Error(message, state.empty() ? "XX000" : state, field(PG_DIAG_MESSAGE_DETAIL),
               field(PG_DIAG_MESSAGE_HINT));
}

// A statement's parameters as libpq's parallel arrays.
struct ParamArrays {
  std::vector<const char*> values;
  std::vector<int> lengths, formats;
  explicit ParamArrays(const std::vector<Param>& params) {
    for (const auto& p : params) {
      values.push_back(p.value ? p.value->data() : nullptr);
      lengths.push_back(p.value ? static_cast<int>(p.value->size()) : 0);
      formats.push_back(p.binary ? 1 : 0);
    }
  }
  int count() const { return static_cast<int>(values.size()); }
};

Result check(PGconn* conn, PGresult* r) {
  Result res(r);
  if (!r) throw Error(PQerrorMessage(conn), "08006");
  auto status = PQresultStatus(r);
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return res;
  throw errorFrom(r);
}

}  // namespace

Connection::Connection(const std::string& conninfo) {
  conn_ = PQconnectdb(conninfo.c_str());
  if (PQstatus(conn_) != CONNECTION_OK) {
    std::string msg = PQerrorMessage(conn_);
    PQfinish(conn_);
    conn_ = nullptr;
    throw Error("could not connect to the database: " + msg, "08001");
  }
  PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
  // Timestamps go out as the hosted service writes them: in UTC.
  PQclear(PQexec(conn_, "set timezone to 'UTC'"));
}

Connection::~Connection() {
  if (conn_) PQfinish(conn_);
}

Result Connection::exec(const std::string& sql) { return check(conn_, PQexec(conn_, sql.c_str())); }

Result Connection::exec(const std::string& sql, const std::vector<Param>& params, bool binaryResult) {
  ParamArrays a(params);
  return check(conn_, PQexecParams(conn_, sql.c_str(), a.count(), nullptr, a.values.data(), a.lengths.data(),
                                   a.formats.data(), binaryResult ? 1 : 0));
}

std::vector<Result> Connection::pipeline(const std::vector<Statement>& statements) {
  if (PQenterPipelineMode(conn_) != 1) throw Error("could not enter pipeline mode", "08000");
  auto broken = [&] {
    std::string msg = PQerrorMessage(conn_);
    PQexitPipelineMode(conn_);
    return Error("database connection failed: " + msg, "08006");
  };
  for (const auto& st : statements) {
    ParamArrays a(st.params);
    if (!PQsendQueryParams(conn_, st.sql.c_str(), a.count(), nullptr, a.values.data(), a.lengths.data(),
                           a.formats.data(), 0))
      throw broken();
  }
  if (!PQpipelineSync(conn_)) throw broken();
  std::vector<Result> out;
  std::optional<Error> firstError;
  for (size_t i = 0; i < statements.size(); ++i) {
    PGresult* r = PQgetResult(conn_);
    if (!r) throw broken();
    auto status = PQresultStatus(r);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
      out.emplace_back(r);
    } else {
      if (status != PGRES_PIPELINE_ABORTED && !firstError) firstError = errorFrom(r);
      PQclear(r);
      out.emplace_back(nullptr);
    }
    // Each statement's results end with a null result.
    while (PGresult* extra = PQgetResult(conn_)) PQclear(extra);
  }
  PGresult* sync = PQgetResult(conn_);
  bool synced = sync && PQresultStatus(sync) == PGRES_PIPELINE_SYNC;
  if (sync) PQclear(sync);
  if (!synced) throw broken();
  PQexitPipelineMode(conn_);
  if (firstError) throw *firstError;
  return out;
}

bool Connection::healthy() const { return conn_ && PQstatus(conn_) == CONNECTION_OK; }

bool Connection::inTransaction() const {
  // Any state but idle counts, including a transaction block that has failed.
  return conn_ && PQtransactionStatus(conn_) != PQTRANS_IDLE;
}

Pool::Pool(std::string conninfo, size_t size) : conninfo_(std::move(conninfo)), size_(size) {}

Pool::Lease Pool::acquire() {
  std::unique_lock lock(mutex_);
  cv_.wait(lock, [&] { return !idle_.empty() || outstanding_ < size_; });
  ++outstanding_;
  std::unique_ptr<Connection> c;
  if (!idle_.empty()) {
    c = std::move(idle_.back());
    idle_.pop_back();
  }
  lock.unlock();
  try {
    if (!c || !c->healthy()) c = std::make_unique<Connection>(conninfo_);
  } catch (...) {
    lock.lock();
    --outstanding_;
    cv_.notify_one();
    throw;
  }
  return Lease(*this, std::move(c));
}

void Pool::release(std::unique_ptr<Connection> c) {
  if (c && c->healthy() && c->inTransaction()) {
    try { c->exec("ROLLBACK"); } catch (...) { c.reset(); }
  }
  std::lock_guard lock(mutex_);
  --outstanding_;
  if (c && c->healthy()) idle_.push_back(std::move(c));
  cv_.notify_one();
}

Pool::Lease::~Lease() {
  // A moved-from Lease has a null conn_, so only the last holder returns the connection.
  if (pool_ && conn_) pool_->release(std::move(conn_));
}

}  // namespace kg::pg
