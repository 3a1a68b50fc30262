#pragma once
// The emulator's own PostgreSQL: creating the cluster in the data folder,
// running the server (as an unprivileged user when started as root),
// stopping it cleanly, and bringing the schema up to date.
#include <sys/types.h>

#include <filesystem>
#include <string>

#include "pg.hpp"

namespace kg {

class Cluster {
 public:
  explicit Cluster(std::filesystem::path dataDir);
  ~Cluster();
  Cluster(const Cluster&) = delete;
  Cluster& operator=(const Cluster&) = delete;

  // Runs initdb when the cluster does not exist yet, starts the server and
  // waits until it accepts connections. Returns the connection string.
  std::string start();
  // Fast shutdown: open sessions are ended, committed work is on disk.
  void stop();

 private:
  std::filesystem::path dataDir_, pgData_, socketDir_, logFile_;
  pid_t pid_ = -1;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  bool dropPrivileges_ = false;
  bool tempSocketDir_ = false;
};

// Removes the data folder's own entries (cluster, keys, logs).
void resetDataDir(const std::filesystem::path& dataDir);

// Where the PostgreSQL server binaries are.
std::filesystem::path postgresBinDir();

// Applies what is not applied yet, each in its own transaction: the
// platform stand-in, the migrations in name order, the seed; then stores
// generated pictures for seeded objects that have no bytes.
void applySchema(pg::Connection& conn, const std::filesystem::path& projectDir);

}  // namespace kg
