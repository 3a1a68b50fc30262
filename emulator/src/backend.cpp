/*
 * Works out who a request comes from, hands that identity to the database, and keeps the schema
 * cache and role timeouts that requests share. identify() compares the plain keys, leaves other
 * bearer values to jwt::verify() and turns the claims into a Caller through callerFromClaims().
 * callerStatement() then carries a Caller into the settings of one transaction. loadSchema() swaps
 * in freshly read data under schemaMutex_, which the readers lock too.
 */
#include "backend.hpp"

#include <openssl/crypto.h>

#include <ctime>

#include "auth/jwt.hpp"

namespace kg {

// The returned pointer shares ownership, so a request can go on using its cache after loadSchema()
// has put another in place.
std::shared_ptr<const rest::SchemaCache> Backend::schema() const {
  std::lock_guard lock(schemaMutex_);
  return schema_;
}

namespace {

// Settings for this database come after those for every database, so they win.
const char* kRoleTimeoutsSql = R"SQL(
select r.rolname, substr(c, length('statement_timeout=') + 1)
from pg_db_role_setting s
join pg_roles r on r.oid = s.setrole
cross join lateral unnest(s.setconfig) as c
where s.setdatabase in (0, (select oid from pg_database where datname = current_database()))
  and r.rolname in ('anon', 'authenticated', 'service_role')
  and c like 'statement\_timeout=%'
order by s.setdatabase
)SQL";

}  // namespace

void Backend::loadSchema(pg::Connection& conn) {
  auto r = conn.exec(rest::introspectionSql(), {"public"});
  auto data = json::parse(r.text(0, 0));
  auto cache = std::make_shared<const rest::SchemaCache>(rest::SchemaCache::fromIntrospection(data, "public"));
  std::map<std::string, std::string> timeouts;
  auto t = conn.exec(kRoleTimeoutsSql);
  for (int i = 0; i < t.rows(); ++i) timeouts[t.text(i, 0)] = t.text(i, 1);
  // Queries and parsing are done before the lock is taken, so readers do not wait for the
  // database, and an exception up there leaves the earlier schema and timeouts in place.
  std::lock_guard lock(schemaMutex_);
  schema_ = cache;
  statementTimeouts_ = std::move(timeouts);
  loadedAt_ = std::chrono::steady_clock::now();
}

bool Backend::reloadSchemaIfStale() {
  {
    std::lock_guard lock(schemaMutex_);
    if (std::chrono::steady_clock::now() - loadedAt_ < std::chrono::seconds(1)) return false;
    // Stamped before the load, so threads arriving within the next second get false instead of
    // loading as well. A load that throws is likewise not repeated until that second is over.
    loadedAt_ = std::chrono::steady_clock::now();
  }
  // The lock must be released by now, because loadSchema() locks the same non-recursive mutex.
  auto lease = restPool->acquire();
  loadSchema(*lease);
  return true;
}

std::string Backend::statementTimeout(const std::string& role) const {
  std::lock_guard lock(schemaMutex_);
  auto it = statementTimeouts_.find(role);
  return it == statementTimeouts_.end() ? std::string() : it->second;
}

bool constantTimeEquals(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

Identification Backend::identify(const HttpRequest& req) const {
  Identification id;
  std::string apikey = req.header("apikey");
  if (apikey.empty()) apikey = req.param("apikey");
  if (apikey.empty()) {
    id.failure = Identification::Failure::NoApiKey;
    return id;
  }
  bool service = constantTimeEquals(apikey, serviceKey);
  if (!service && !constantTimeEquals(apikey, options.publishableKey)) {
    id.failure = Identification::Failure::BadApiKey;
    return id;
  }
  // This role stands only when no Authorization header is sent. An accepted bearer value replaces
  // it, even service_role by anon.
  id.caller.role = service ? "service_role" : "anon";
  id.caller.claims = {{"role", id.caller.role}};

  std::string auth = req.header("authorization");
  if (auth.empty()) return id;
  std::string bearer;
  if (auth.size() > 7 && (auth.compare(0, 7, "Bearer ") == 0 || auth.compare(0, 7, "bearer ") == 0))
    bearer = auth.substr(7);
  while (!bearer.empty() && bearer.front() == ' ') bearer.erase(bearer.begin());
  if (bearer.empty()) {
    id.failure = Identification::Failure::BadToken;
    return id;
  }
  if (constantTimeEquals(bearer, options.publishableKey)) {
    id.caller.role = "anon";
    id.caller.claims = {{"role", "anon"}};
    return id;
  }
  if (constantTimeEquals(bearer, serviceKey)) {
    id.caller.role = "service_role";
    id.caller.claims = {{"role", "service_role"}};
    return id;
  }
  auto v = jwt::verify(bearer, jwtSecret, static_cast<long long>(std::time(nullptr)));
  // verify() checks the signature before "exp", so Expired is reported only for a token signed
  // with jwtSecret.
  if (v.failure == jwt::Failure::Expired) {
    id.failure = Identification::Failure::ExpiredToken;
    return id;
  }
  if (v.failure != jwt::Failure::None) {
    id.failure = Identification::Failure::BadToken;
    return id;
  }
  auto caller = callerFromClaims(v.claims, bearer);
  if (!caller) {
    id.failure = Identification::Failure::BadToken;
    return id;
  }
  id.caller = std::move(*caller);
  return id;
}

// The name later becomes the database role, so this list limits what a signed token can select. A
// missing "sub" is accepted, and Caller::sub() then gives an empty string.
std::optional<Caller> callerFromClaims(const json& claims, const std::string& token) {
  if (!claims.is_object()) return std::nullopt;
  auto role = claims.find("role");
  if (role == claims.end() || !role->is_string()) return std::nullopt;
  std::string name = role->get<std::string>();
  if (name != "anon" && name != "authenticated" && name != "service_role") return std::nullopt;
  // "sub" and "session_id" name rows; anything but text there is a forgery.
  for (const char* key : {"sub", "session_id"}) {
    auto it = claims.find(key);
    if (it != claims.end() && !it->is_string()) return std::nullopt;
  }
  Caller c;
  c.role = name;
  c.claims = claims;
  c.token = token;
  return c;
}

// The "true" arguments make each setting end with the transaction, so a pooled connection does not
// carry one caller's identity into the next request. Run it inside an open transaction, or the
// settings are gone once the statement ends. An empty timeout turns null in nullif, and coalesce
// then writes back the current value.
pg::Connection::Statement callerStatement(const Caller& caller, const std::string& method,
                                          const std::string& path, const std::string& statementTimeout) {
  return {"select set_config('role', $1, true), set_config('request.jwt.claims', $2, true), "
          "set_config('request.jwt.claim.sub', $3, true), set_config('request.jwt.claim.role', $1, true), "
          "set_config('request.method', $4, true), set_config('request.path', $5, true), "
          "set_config('statement_timeout', coalesce(nullif($6, ''), current_setting('statement_timeout')), true)",
          {caller.role, caller.claims.dump(), caller.sub(), method, path, statementTimeout}};
}

// Passes no timeout, so the connection's current statement_timeout stays in force.
void applyCaller(pg::Connection& conn, const Caller& caller, const std::string& method,
                 const std::string& path) {
  auto st = callerStatement(caller, method, path);
  conn.exec(st.sql, st.params);
}

}  // namespace kg
