#pragma once
// The emulator's own PostgreSQL: creating the cluster in the data folder,
// running the server (as an unprivileged user when started as root),
// starting it again when it dies and stopping it cleanly. Its schema is
// brought up to date by migrations.hpp, the API roles' logins by api_roles.hpp.
#include <sys/types.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "db/pg.hpp"

namespace kg {

// Logins over the local socket need a password (generated into
// DIR/keys/db_postgres; DIR/keys/pgpass holds it in the form psql reads
// through PGPASSFILE). A cluster made by an older version with trusted
// local logins is switched over on its first start.
class Cluster {
 public:
  // binDir: the folder of initdb, postgres and pg_ctl; empty: the newest
  // installed (postgresBinDir).
  explicit Cluster(std::filesystem::path dataDir, std::filesystem::path binDir = {});
  ~Cluster();
  Cluster(const Cluster&) = delete;
  Cluster& operator=(const Cluster&) = delete;

  // Runs initdb when the cluster does not exist yet, starts the server and
  // waits until it accepts connections. Returns how to connect as the
  // superuser.
  pg::Target start();
  // From now on a server that exits on its own is started again (with a
  // growing pause, a few times); when it cannot be brought back, `lost` is
  // called on the watching thread.
  void watch(std::function<void()> lost);
  // Fast shutdown: open sessions are ended, committed work is on disk.
  void stop();

 private:
  pid_t spawnServer();
  // Waits until the server answers; throws when it exits or takes too long.
  void waitReady(pid_t pid);
  void watchLoop(std::function<void()> lost);
  void prepareFolders();
  void waitForEarlierServer();
  void requireSameMajor();
  void requirePasswordLogins(const pg::Target& target);

  std::filesystem::path dataDir_, pgData_, socketDir_, logFile_, keysDir_;
  std::filesystem::path bin_;
  std::string password_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  bool dropPrivileges_ = false;
  bool tempSocketDir_ = false;

  std::mutex mutex_;
  std::condition_variable changed_;
  pid_t pid_ = -1;          // the running server, -1 when none
  bool stopping_ = false;
  bool watcherDone_ = false;
  std::thread watcher_;
};

// Removes the data folder's own entries (cluster, keys, logs).
void resetDataDir(const std::filesystem::path& dataDir);

// Where the PostgreSQL server programs are: the newest LIBDIR/<major>/bin
// that has initdb, postgres and pg_ctl, else pg_config's bin folder.
std::filesystem::path postgresBinDir(const std::filesystem::path& libDir = "/usr/lib/postgresql");

// The major version named by a data folder's PG_VERSION ("17\n") and by
// `postgres --version` ("postgres (PostgreSQL) 17.6 (Debian 17.6-1)"); -1
// when there is none.
int majorOfDataDir(const std::string& pgVersionFile);
int majorOfServerVersion(const std::string& versionLine);

}  // namespace kg
