#include "db/api_roles.hpp"

#include <vector>

#include "common/secrets.hpp"

namespace fs = std::filesystem;

namespace kg {

ApiLogins prepareApiLogins(pg::Connection& setup, const pg::Target& server, const fs::path& keysDir) {
  struct Login {
    const char* role;
    const char* keyFile;
  };
  const Login logins[] = {{"authenticator", "db_authenticator"},
                          {"supabase_auth_admin", "db_auth_admin"},
                          {"supabase_storage_admin", "db_storage_admin"}};
  std::vector<pg::Target> targets;
  for (const auto& l : logins) {
    std::string password = secrets::loadOrCreate(keysDir / l.keyFile, secrets::randomToken(32));
    // The verifier is computed here; the clear password never reaches the server.
    setup.exec(std::string("alter role ") + l.role +
               " with login noinherit nosuperuser nocreatedb nocreaterole nobypassrls noreplication password " +
               setup.quoteLiteral(setup.encryptPassword(l.role, password)));
    targets.push_back(server.as(l.role, password)
                          .with("connect_timeout", "5")
                          .with("application_name", std::string("kellenglanz-emulator ") + l.role)
                          .withSetting("statement_timeout", "15s"));
  }
  // The storage service checks uploads and removals under the caller's role
  // (its own tables get their grants with them: storage/storage_tables.sql).
  setup.exec("grant anon, authenticated, service_role to supabase_storage_admin");
  return {targets[0], targets[1], targets[2]};
}

}  // namespace kg
