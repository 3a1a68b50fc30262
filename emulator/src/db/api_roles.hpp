#pragma once
// The API roles' logins: each API connects to the database as its own
// role, none of them a superuser, as the hosted services do.
#include <filesystem>

#include "db/pg.hpp"

namespace kg {

// How each API connects: as its own role, with the password kept in the
// keys folder. The API roles of the platform stand-in get their logins and
// grants here on every start.
struct ApiLogins {
  pg::Target rest, auth, storage;
};
ApiLogins prepareApiLogins(pg::Connection& setup, const pg::Target& server,
                           const std::filesystem::path& keysDir);

}  // namespace kg
