/*
 * Wraps libpq's connections, results and errors, with a bounded pool on top. A Target holds
 * connection settings; with(), as() and withSetting() return changed copies, and a Connection
 * opens from one. exec() passes its result through check(), which turns a failure into Error, or
 * into Unavailable when the session is gone. Pool::acquire() lends a connection as a Lease, whose
 * destructor gives it back through release(), where a transaction left open is rolled back.
 */
#include "db/pg.hpp"

namespace kg::pg {

// The base Error gets a fixed text and state, so Lost reads "Could not connect with the database"
// with 08006; libpq's own words are kept apart in internal.
Unavailable::Unavailable(Reason reason, std::string internal)
    : Error(reason == Reason::PoolTimeout ? "Timed out acquiring a database connection"
                                          : "Could not connect with the database",
            reason == Reason::PoolTimeout ? "53300" : reason == Reason::Connect ? "08001" : "08006"),
      reason(reason), internal(std::move(internal)) {}

namespace {

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// Server shutdown and crash recovery end the session with these states.
bool sessionEnded(const std::string& state) {
  return state == "57P01" || state == "57P02" || state == "57P03";
}

// A failed result as an exception. Errors without a state come from libpq
// itself (the connection broke): those, and the server ending the session,
// are Unavailable, so their text stays in the log.
[[noreturn]] void throwFrom(PGconn* conn, PGresult* r) {
  // PQresultErrorField gives null for a field the error lacks, which becomes an empty string here.
  // The result is not freed in this function; that stays with the caller.
  auto field = [&](int code) {
    const char* v = PQresultErrorField(r, code);
    return v ? std::string(v) : std::string();
  };
  std::string state = field(PG_DIAG_SQLSTATE);
  if (sessionEnded(state) || (state.empty() && PQstatus(conn) == CONNECTION_BAD))
    throw Unavailable(Unavailable::Reason::Lost, trimmed(PQresultErrorMessage(r)));
  std::string message = field(PG_DIAG_MESSAGE_PRIMARY);
  if (message.empty()) message = trimmed(PQresultErrorMessage(r));
  throw Error(message, state.empty() ? "XX000" : state, field(PG_DIAG_MESSAGE_DETAIL),
              field(PG_DIAG_MESSAGE_HINT));
}

// A statement's parameters as libpq's parallel arrays. Text parameters
// travel as C strings, which would end at a NUL: such values are refused
// with the error the server gives for them, rather than cut short.
struct ParamArrays {
  // The pointers lead into the Param values, which must therefore outlive this object.
  std::vector<const char*> values;
  std::vector<int> lengths, formats;
  explicit ParamArrays(const std::vector<Param>& params) {
    for (const auto& p : params) {
      std::string_view v = p.view();
      if (!p.isNull() && !p.binary && v.find('\0') != std::string_view::npos)
        throw Error("invalid byte sequence for encoding \"UTF8\": 0x00", "22021");
      // libpq reads a null pointer as SQL NULL, so an empty value whose view has no data is sent
      // as "" to stay an empty string.
      values.push_back(p.isNull() ? nullptr : v.data() ? v.data() : "");
      lengths.push_back(static_cast<int>(v.size()));
      formats.push_back(p.binary ? 1 : 0);
    }
  }
  int count() const { return static_cast<int>(values.size()); }
};

}  // namespace

Target Target::parse(const std::string& conninfo) {
  char* err = nullptr;
  PQconninfoOption* opts = PQconninfoParse(conninfo.c_str(), &err);
  if (!opts) {
    std::string why = err ? trimmed(err) : "out of memory";
    if (err) PQfreemem(err);
    throw Error("cannot read the database connection string: " + why, "08001");
  }
  Target t;
  // The list holds every option libpq knows, most without a value; only those that were set are
  // kept. The array ends at an entry with a null keyword.
  for (PQconninfoOption* o = opts; o->keyword; ++o)
    if (o->val && *o->val) t.settings_.emplace_back(o->keyword, o->val);
  PQconninfoFree(opts);
  return t;
}

Target Target::with(const std::string& key, const std::string& value) const {
  Target t;
  // The old entry is left out before the new one is added, so a key occurs once.
  for (const auto& kv : settings_)
    if (kv.first != key) t.settings_.push_back(kv);
  t.settings_.emplace_back(key, value);
  return t;
}

// passfile goes too, as it belongs to the previous login.
Target Target::as(const std::string& user, const std::string& password) const {
  Target t;
  for (const auto& kv : settings_)
    if (kv.first != "user" && kv.first != "password" && kv.first != "passfile") t.settings_.push_back(kv);
  t.settings_.emplace_back("user", user);
  t.settings_.emplace_back("password", password);
  return t;
}

Target Target::withSetting(const std::string& name, const std::string& value) const {
  std::string options = get("options");
  // Settings add up: "-c a=1" becomes "-c a=1 -c statement_timeout=15s". The server splits options
  // at spaces, so name and value must not contain unescaped ones.
  return with("options", (options.empty() ? "" : options + " ") + "-c " + name + "=" + value);
}

std::string Target::get(const std::string& key) const {
  for (const auto& [k, v] : settings_)
    if (k == key) return v;
  return {};
}

Connection::Connection(const Target& target) {
  std::vector<const char*> keys, values;
  for (const auto& [k, v] : target.settings()) {
    keys.push_back(k.c_str());
    values.push_back(v.c_str());
  }
  // libpq finds the end of both arrays by a null entry.
  keys.push_back(nullptr);
  values.push_back(nullptr);
  conn_ = PQconnectdbParams(keys.data(), values.data(), 0);
  if (!conn_) throw Unavailable(Unavailable::Reason::Connect, "out of memory");
  if (PQstatus(conn_) != CONNECTION_OK) {
    // A failed attempt still returns an object that must be finished. The message is copied first
    // because it lives inside that object, and the destructor will not run for a constructor that
    // throws.
    std::string msg = trimmed(PQerrorMessage(conn_));
    PQfinish(conn_);
    conn_ = nullptr;
    throw Unavailable(Unavailable::Reason::Connect, msg);
  }
  // Without a processor of its own, libpq prints notices to standard error.
  PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
  // Timestamps go out as the hosted service writes them: in UTC.
  PQclear(PQexec(conn_, "set timezone to 'UTC'"));
}

Connection::~Connection() {
  if (conn_) PQfinish(conn_);
}

Result Connection::check(PGresult* r) {
  Result res(r);
  // libpq returns a null result when memory ran out or the command could not be sent, so only the
  // connection has a message.
  if (!r) throw Unavailable(Unavailable::Reason::Lost, trimmed(PQerrorMessage(conn_)));
  auto status = PQresultStatus(r);
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return res;
  throwFrom(conn_, r);
}

Result Connection::exec(const std::string& sql) { return check(PQexec(conn_, sql.c_str())); }

// No parameter types are given, so the server infers them. Unlike the form without parameters,
// this one takes a single statement.
Result Connection::exec(const std::string& sql, const std::vector<Param>& params, bool binaryResult) {
  ParamArrays a(params);
  return check(PQexecParams(conn_, sql.c_str(), a.count(), nullptr, a.values.data(), a.lengths.data(),
                            a.formats.data(), binaryResult ? 1 : 0));
}

std::string Connection::encryptPassword(const std::string& user, const std::string& password) {
  char* v = PQencryptPasswordConn(conn_, password.c_str(), user.c_str(), "scram-sha-256");
  if (!v) throw Error("cannot compute a password verifier: " + trimmed(PQerrorMessage(conn_)), "XX000");
  std::string out = v;
  PQfreemem(v);
  return out;
}

std::string Connection::quoteLiteral(const std::string& text) {
  // The returned text already includes its surrounding quotes, so callers add none.
  char* q = PQescapeLiteral(conn_, text.data(), text.size());
  if (!q) throw Error("cannot quote a literal: " + trimmed(PQerrorMessage(conn_)), "22021");
  std::string out = q;
  PQfreemem(q);
  return out;
}

// Sends all statements before reading any result, which saves a round trip for each. With a single
// sync at the end they share one implicit transaction, unless the statements control transactions
// themselves: an error undoes the ones before it.
std::vector<Result> Connection::pipeline(const std::vector<Statement>& statements) {
  // Parameters are checked before anything is sent.
  std::vector<ParamArrays> arrays;
  arrays.reserve(statements.size());
  for (const auto& st : statements) arrays.emplace_back(st.params);
  if (PQenterPipelineMode(conn_) != 1) throw Unavailable(Unavailable::Reason::Lost, "could not enter pipeline mode");
  auto broken = [&] {
    // Copied before leaving pipeline mode, which may replace the connection's message.
    std::string msg = trimmed(PQerrorMessage(conn_));
    PQexitPipelineMode(conn_);
    return Unavailable(Unavailable::Reason::Lost, msg);
  };
  for (size_t i = 0; i < statements.size(); ++i) {
    const auto& st = statements[i];
    const ParamArrays& a = arrays[i];
    if (!PQsendQueryParams(conn_, st.sql.c_str(), a.count(), nullptr, a.values.data(), a.lengths.data(),
                           a.formats.data(), 0))
      throw broken();
  }
  if (!PQpipelineSync(conn_)) throw broken();
  std::vector<Result> out;
  std::exception_ptr firstError;
  for (size_t i = 0; i < statements.size(); ++i) {
    PGresult* r = PQgetResult(conn_);
    if (!r) throw broken();
    auto status = PQresultStatus(r);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
      out.emplace_back(r);
    } else {
      // After a failure the server skips what follows up to the sync. If the second of three
      // fails, the third reports only PIPELINE_ABORTED, so the second's error is the one kept.
      if (status != PGRES_PIPELINE_ABORTED && !firstError) {
        try {
          throwFrom(conn_, r);
        } catch (...) {
          firstError = std::current_exception();
        }
      }
      PQclear(r);
      out.emplace_back(nullptr);
    }
    // Each statement's results end with a null result.
    while (PGresult* extra = PQgetResult(conn_)) PQclear(extra);
  }
  // The sync has a result of its own, which must be read before pipeline mode can be left.
  PGresult* sync = PQgetResult(conn_);
  bool synced = sync && PQresultStatus(sync) == PGRES_PIPELINE_SYNC;
  if (sync) PQclear(sync);
  if (!synced) throw broken();
  PQexitPipelineMode(conn_);
  // Thrown only now, with all results read and pipeline mode left, so the connection can be used
  // again after a failed statement.
  if (firstError) std::rethrow_exception(firstError);
  return out;
}

bool Connection::healthy() const { return conn_ && PQstatus(conn_) == CONNECTION_OK; }

bool Connection::inTransaction() const {
  // Also true for a transaction that has failed, since it too needs a ROLLBACK.
  return conn_ && PQtransactionStatus(conn_) != PQTRANS_IDLE;
}

Pool::Pool(Target target, size_t size, std::chrono::milliseconds wait)
    : target_(std::move(target)), wait_(wait), size_(size) {}

Pool::Lease Pool::acquire() {
  std::unique_lock lock(mutex_);
  // outstanding_ counts lent connections only. A new one is opened just when none is idle and
  // fewer than size_ are lent, so lent and idle together stay within size_.
  if (!cv_.wait_for(lock, wait_, [&] { return !idle_.empty() || outstanding_ < size_; }))
    throw Unavailable(Unavailable::Reason::PoolTimeout,
                      "no database connection free within " + std::to_string(wait_.count()) + " ms");
  // The place is taken before unlocking, so a slow connect blocks nobody and others still cannot
  // exceed the limit.
  ++outstanding_;
  std::unique_ptr<Connection> c;
  if (!idle_.empty()) {
    c = std::move(idle_.back());
    idle_.pop_back();
  }
  lock.unlock();
  try {
    // An idle connection already known to be broken is replaced instead of lent.
    if (!c || !c->healthy()) c = std::make_unique<Connection>(target_);
  } catch (...) {
    lock.lock();
    // A failed connect gives its place back and wakes a waiter, or the pool would shrink with each
    // failure.
    --outstanding_;
    cv_.notify_one();
    throw;
  }
  return Lease(*this, std::move(c));
}

void Pool::release(std::unique_ptr<Connection> c) {
  if (c && c->healthy() && c->inTransaction()) {
    // If the rollback fails, the connection is dropped, since its state is unknown.
    try { c->exec("ROLLBACK"); } catch (...) { c.reset(); }
  }
  std::lock_guard lock(mutex_);
  --outstanding_;
  // A broken connection often means the server restarted, so the idle ones are discarded with it
  // and later callers connect anew.
  if (c && c->healthy()) idle_.push_back(std::move(c));
  else idle_.clear();
  cv_.notify_one();
}

Pool::Lease::~Lease() {
  // The lease returns to the pool through a pointer, so the pool must outlive its leases.
  if (pool_ && conn_) pool_->release(std::move(conn_));
}

}  // namespace kg::pg
