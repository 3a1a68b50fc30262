#pragma once
// The backend the emulator serves, as every request handler shares it: its
// settings, keys, a connection pool per API and the schema cache; and the
// caller as the request's keys identify it.
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/options.hpp"
#include "db/pg.hpp"
#include "http/request.hpp"
#include "http/response.hpp"
#include "rest/api_error.hpp"
#include "rest/response.hpp"
#include "rest/schema_cache.hpp"

namespace kg {

struct Caller {
  std::string role;  // anon, authenticated or service_role
  json claims = json::object();
  std::string token;  // the access token, when one was sent
  bool visitor() const { return role == "anon"; }
  std::string sub() const {
    auto it = claims.find("sub");
    return it != claims.end() && it->is_string() ? it->get<std::string>() : std::string();
  }
};

// Outcome of reading apikey and Authorization.
struct Identification {
  enum class Failure { None, NoApiKey, BadApiKey, BadToken, ExpiredToken } failure = Failure::None;
  Caller caller;
};

// Made by main() before the server starts and kept for the whole run.
class Backend {
 public:
  Options options;
  std::string serviceKey;
  std::string jwtSecret;
  std::string issuer;  // <url>/auth/v1
  // Each API connects as its own role, none of them a superuser, as the
  // hosted services do: REST as "authenticator" (switching to anon,
  // authenticated or service_role per request), auth as the owner of the
  // auth schema, storage as the owner of the storage schema (switching to
  // the caller's role where the storage policies decide).
  std::unique_ptr<pg::Pool> restPool, authPool, storagePool;

  std::shared_ptr<const rest::SchemaCache> schema() const;
  void loadSchema(pg::Connection& conn);
  // Reloads when the last load is older than a second; true if reloaded.
  bool reloadSchemaIfStale();

  Identification identify(const HttpRequest& req) const;

  // The statement_timeout the database gives an API role (ALTER ROLE ...
  // SET), read with the schema as the hosted REST service reads it; empty
  // when the role has none. SET ROLE does not apply a role's settings, so
  // each request sets it for its transaction.
  std::string statementTimeout(const std::string& role) const;

 private:
  mutable std::mutex schemaMutex_;
  std::shared_ptr<const rest::SchemaCache> schema_;
  std::map<std::string, std::string> statementTimeouts_;
  std::chrono::steady_clock::time_point loadedAt_{};
};

// The caller a verified token's claims describe: "role" one of the three
// API roles, "sub" and "session_id" text when present; nullopt otherwise.
std::optional<Caller> callerFromClaims(const json& claims, const std::string& token);

// The statement that sets role and claims for the current transaction,
// and the role's statement timeout when one is given.
pg::Connection::Statement callerStatement(const Caller& caller, const std::string& method,
                                          const std::string& path,
                                          const std::string& statementTimeout = std::string());
// Sets role and claims for the current transaction, as the hosted platform does.
void applyCaller(pg::Connection& conn, const Caller& caller, const std::string& method,
                 const std::string& path);

bool constantTimeEquals(const std::string& a, const std::string& b);

}  // namespace kg
