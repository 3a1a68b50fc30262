/*
 * Runs a private PostgreSQL server as a child process and brings its schema up to date. start()
 * settles the socket folder and file ownership, runs initdb if there is no cluster yet, spawns the
 * server and polls it until it answers, then returns the connection string. applySchema() needs a
 * connection to such a database and applies SQL files in a fixed order, noting each in a table so
 * that later runs skip it. pid_ is the state start() and stop() share: above zero it names a child
 * that still has to be reaped.
 */
#include "cluster.hpp"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "demo_images.hpp"
#include "log.hpp"

namespace fs = std::filesystem;

namespace kg {
namespace {

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A missing or unreadable file gives an empty string, so this can be used while building an error
// message. With 20 lines in the file and `lines` 15, output starts at index 5; the size test keeps
// the unsigned subtraction from wrapping on shorter files.
std::string tail(const fs::path& p, size_t lines) {
  std::ifstream in(p);
  std::vector<std::string> all;
  std::string line;
  while (std::getline(in, line)) all.push_back(line);
  std::string out;
  for (size_t i = all.size() > lines ? all.size() - lines : 0; i < all.size(); ++i) out += "  " + all[i] + "\n";
  return out;
}

// Runs a program directly (no shell), optionally as another user, with its
// output appended to logFile. Returns the child's pid.
pid_t spawn(const fs::path& program, const std::vector<std::string>& args, const fs::path& logFile,
            bool dropPrivileges, uid_t uid, gid_t gid, bool dieWithParent) {
  std::vector<std::string> argvStore;
  argvStore.push_back(program.string());
  argvStore.insert(argvStore.end(), args.begin(), args.end());
  // argv holds pointers into argvStore's strings, so argvStore must be complete first: growing it
  // later would move them.
  std::vector<char*> argv;
  for (auto& a : argvStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Own session: a Ctrl+C in the terminal reaches the emulator only,
    // which then stops the server in order.
    setsid();
    // The signal mask survives fork and exec, so a signal blocked in the emulator would otherwise
    // start out blocked in the program.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    int fd = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd >= 0) {
      // This has to happen before the switch of user below, while the child may still give files
      // away.
      if (dropPrivileges) { if (fchown(fd, uid, gid) != 0) {} }
      dup2(fd, 1);
      dup2(fd, 2);
      close(fd);
    }
    int devnull = ::open("/dev/null", O_RDONLY);
    if (devnull >= 0) { dup2(devnull, 0); close(devnull); }
    if (dropPrivileges) {
      // The order matters: after setuid the process no longer has the right to change its groups.
      // Exit code 126 reports a failed switch, so the program is not run with root's rights by
      // mistake.
      if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(126);
    }
    if (dieWithParent) {
      // Linux clears this setting when a process changes its user, hence its place after setuid.
      // The signal is sent when the thread that forked ends, so start() belongs on a thread that
      // lives as long as the server should.
      prctl(PR_SET_PDEATHSIG, SIGINT);
      // If the parent died between fork and prctl, no signal will come; a changed parent pid
      // reveals that.
      if (getppid() != parent) _exit(1);
    }
    if (dropPrivileges) {
      const char* home = "/tmp";
      setenv("HOME", home, 1);
    }
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied from
    // the parent.
    _exit(127);
  }
  return pid;
}

// Blocks until the child ends and reaps it. Returns its exit code, 128 plus the signal number if a
// signal killed it (SIGKILL, 9, gives 137), or -1 if waitpid fails for a reason other than an
// interruption.
int waitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The server runs as `uid`: every folder above the data folder must let it
// through. Folders that do not are given search permission for others
// (no read permission), and this is logged.
void ensureTraversable(const fs::path& dir, uid_t uid, gid_t gid) {
  fs::path p = fs::absolute(dir);
  std::vector<fs::path> chain;
  for (fs::path cur = p; ; cur = cur.parent_path()) {
    chain.push_back(cur);
    if (cur == cur.root_path() || cur.parent_path() == cur) break;
  }
  for (auto& c : chain) {
    struct stat st{};
    if (stat(c.c_str(), &st) != 0) continue;
    // Only one class of permission bits counts, as in the kernel: the owner's if the uid matches,
    // else the group's, else the others'. A folder of mode 0700 belonging to a different user and
    // group fails here and becomes 0701.
    bool ok = st.st_uid == uid ? (st.st_mode & S_IXUSR)
              : st.st_gid == gid ? (st.st_mode & S_IXGRP)
                                 : (st.st_mode & S_IXOTH);
    if (!ok) {
      chmod(c.c_str(), (st.st_mode & 07777) | S_IXOTH);
      logLine("emulator: gave others search permission on " + c.string() +
              " so the database server can reach its data folder");
    }
  }
}

// Changes the root separately because the iterator yields only what lies below it. lchown changes
// a symbolic link itself, so the link's target keeps its owner.
void chownTree(const fs::path& root, uid_t uid, gid_t gid) {
  if (lchown(root.c_str(), uid, gid) != 0) throw std::runtime_error("cannot hand " + root.string() + " to the database user");
  for (auto& e : fs::recursive_directory_iterator(root)) {
    if (lchown(e.path().c_str(), uid, gid) != 0)
      throw std::runtime_error("cannot hand " + e.path().string() + " to the database user");
  }
}

// Quotes a value for a libpq connection string, where spaces separate settings: a quote or
// backslash gets a backslash before it, so /tmp/o'k becomes '/tmp/o\'k'.
std::string conninfoValue(const std::string& v) {
  std::string out = "'";
  for (char c : v) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

}  // namespace

fs::path postgresBinDir() {
  // pg_config may point at the client's version; prefer a bin dir that has
  // the server of major version 15.
  fs::path fallback = KG_POSTGRES_BINDIR_FALLBACK;
  // The built-in folder is tried first despite its name; pg_config is asked only when no
  // `postgres` is there.
  if (fs::exists(fallback / "postgres")) return fallback;
  FILE* f = popen("pg_config --bindir 2>/dev/null", "r");
  if (f) {
    char buf[512] = {0};
    std::string out;
    if (fgets(buf, sizeof buf, f)) out = buf;
    pclose(f);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    if (!out.empty() && fs::exists(fs::path(out) / "postgres")) return out;
  }
  throw std::runtime_error("PostgreSQL 15 server binaries not found (looked in " + fallback.string() +
                           " and pg_config --bindir)");
}

// Entries that do not exist are skipped, and anything else in the folder stays. With pgdata gone,
// the next start() runs initdb again.
void resetDataDir(const fs::path& dataDir) {
  for (const char* name : {"pgdata", "keys", "run", "postgres.log"}) fs::remove_all(dataDir / name);
}

// Only works out paths and the user to run as; nothing on disk changes before start(). PostgreSQL
// refuses to run as root, so root needs another account. Otherwise uid_ and gid_ stay 0 and are
// not used.
Cluster::Cluster(fs::path dataDir) : dataDir_(fs::absolute(std::move(dataDir))) {
  pgData_ = dataDir_ / "pgdata";
  socketDir_ = dataDir_ / "run";
  logFile_ = dataDir_ / "postgres.log";
  if (geteuid() == 0) {
    struct passwd* pw = getpwnam("postgres");
    if (!pw) pw = getpwnam("nobody");
    if (!pw) throw std::runtime_error("started as root, but neither user postgres nor nobody exists");
    uid_ = pw->pw_uid;
    gid_ = pw->pw_gid;
    dropPrivileges_ = true;
  }
}

Cluster::~Cluster() { stop(); }

std::string Cluster::start() {
  fs::path bin = postgresBinDir();
  fs::create_directories(dataDir_);
  // Unix socket paths are limited to about 100 bytes.
  if ((socketDir_ / ".s.PGSQL.5432").string().size() > 100) {
    // mkdtemp writes the final name into this array, so it must be writable. "/.s.PGSQL.5432"
    // takes 14 bytes, so a socket folder path of up to 86 bytes is kept and a longer one is
    // replaced.
    char tmpl[] = "/tmp/kellenglanz-pg.XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("cannot make a socket folder");
    socketDir_ = tmpl;
    tempSocketDir_ = true;
  }
  fs::create_directories(socketDir_);
  chmod(socketDir_.c_str(), 0700);
  if (dropPrivileges_) {
    // Done before ensureTraversable, which then finds the owner's search bit set on this folder
    // and needs to look only at its parents.
    if (lchown(socketDir_.c_str(), uid_, gid_) != 0) throw std::runtime_error("cannot hand the socket folder to the database user");
    ensureTraversable(dataDir_, uid_, gid_);
    ensureTraversable(socketDir_, uid_, gid_);
    int fd = ::open(logFile_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd >= 0) { if (fchown(fd, uid_, gid_) != 0) {} close(fd); }
  }

  // PG_VERSION marks an existing cluster. Without it whatever is in pgdata is deleted, since
  // initdb refuses a folder that is not empty.
  if (!fs::exists(pgData_ / "PG_VERSION")) {
    fs::remove_all(pgData_);
    fs::create_directories(pgData_);
    chmod(pgData_.c_str(), 0700);
    if (dropPrivileges_) chownTree(pgData_, uid_, gid_);
    logLine("emulator: creating the database cluster in " + pgData_.string());
    // Local logins need no password, so the 0700 mode of the socket folder is what limits who can
    // connect.
    pid_t p = spawn(bin / "initdb",
                    {"-D", pgData_.string(), "-U", "postgres", "--auth-local=trust", "--auth-host=reject",
                     "-E", "UTF8", "--locale=C.UTF-8", "--locale-provider=icu", "--icu-locale=en-US",
                     "--no-instructions"},
                    logFile_, dropPrivileges_, uid_, gid_, true);
    if (waitFor(p) != 0)
      throw std::runtime_error("initdb failed; the end of " + logFile_.string() + ":\n" + tail(logFile_, 15));
  } else if (dropPrivileges_) {
    struct stat st{};
    // Covers a cluster made by another user, for example in an earlier run without root:
    // PostgreSQL refuses a data folder it does not own. Only the top folder is checked, which
    // spares a walk through the tree on each start.
    if (stat(pgData_.c_str(), &st) == 0 && st.st_uid != uid_) chownTree(pgData_, uid_, gid_);
  }

  // An empty listen_addresses turns TCP off, so 5432 only names the socket file and cannot clash
  // with another server's port. With the collector off, log output stays on the stderr that
  // spawn() sent to logFile_.
  pid_ = spawn(bin / "postgres",
               {"-D", pgData_.string(), "-k", socketDir_.string(), "-p", "5432", "-c", "listen_addresses=",
                "-c", "unix_socket_permissions=0700", "-c", "max_connections=50", "-c",
                "logging_collector=off"},
               logFile_, dropPrivileges_, uid_, gid_, true);
  std::string conninfo = "host=" + conninfoValue(socketDir_.string()) +
                         " port=5432 user=postgres dbname=postgres application_name=kellenglanz-emulator";
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (true) {
    if (PQping(conninfo.c_str()) == PQPING_OK) break;
    int status = 0;
    // Notices a server that has already exited, for example with 127 when it could not be
    // executed, instead of waiting out the 60 s. The child is reaped by this call, so pid_ is
    // cleared before throwing to keep stop() from signalling a stale pid. After a timeout pid_
    // stays set and the destructor stops the server.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("the database server stopped during start; the end of " + logFile_.string() +
                               ":\n" + tail(logFile_, 15));
    }
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("the database server did not start within 60 s; see " + logFile_.string());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return conninfo;
}

void Cluster::stop() {
  // Makes repeated calls harmless, and -1 must not get past here: kill(-1, ...) signals every
  // process the caller may signal.
  if (pid_ <= 0) return;
  // Its destructor runs on both ways out below, once the server has ended. The error_code overload
  // does not throw on file errors, which matters because ~Cluster calls stop().
  struct RemoveTempSocketDir {
    Cluster& c;
    ~RemoveTempSocketDir() {
      if (c.tempSocketDir_) {
        std::error_code ec;
        fs::remove_all(c.socketDir_, ec);
      }
    }
  } cleanup{*this};
  kill(pid_, SIGINT);
  // 600 rounds of 50 ms give the server about 30 s. ECHILD means there is no such child left to
  // wait for.
  for (int i = 0; i < 600; ++i) {
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_ || (r < 0 && errno == ECHILD)) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // SIGQUIT makes PostgreSQL quit at once without a checkpoint; the next start then recovers from
  // the write-ahead log.
  kill(pid_, SIGQUIT);
  waitFor(pid_);
  pid_ = -1;
}

namespace {

bool stepApplied(pg::Connection& c, const std::string& name) {
  return c.exec("select 1 from _emulator.setup_steps where name = $1", {name}).rows() > 0;
}

// Runs the file and record(its text) in one transaction.
void applyFile(pg::Connection& c, const fs::path& file, const std::string& what,
               const std::function<void(const std::string&)>& record) {
  std::string sql = readFile(file);
  try {
    // record runs inside the transaction, so a file's changes and the note that it was applied are
    // kept or lost together.
    pg::transaction(c, [&] {
      c.exec(sql);
      record(sql);
    });
  } catch (const pg::Error& e) {
    std::string msg = what + " " + file.string() + " failed: " + e.what();
    if (!e.detail.empty()) msg += " (" + e.detail + ")";
    throw std::runtime_error(msg + "; nothing of it was applied");
  }
  logLine("emulator: applied " + file.string());
}

}  // namespace

void applySchema(pg::Connection& c, const fs::path& projectDir) {
  c.exec("set client_min_messages = warning");
  // Comes first because stepApplied() reads this table.
  c.exec(
      "create schema if not exists _emulator;"
      "revoke all on schema _emulator from public;"
      "create table if not exists _emulator.setup_steps ("
      "  name text primary key, applied_at timestamptz not null default now())");

  fs::path platform = projectDir / "emulator" / "platform" / "platform.sql";
  // Recorded by name only, so editing platform.sql has no effect on a database that already has
  // this step. It must precede object_data, whose foreign key needs storage.objects.
  if (!stepApplied(c, "platform")) {
    if (!fs::exists(platform)) throw std::runtime_error("the platform stand-in " + platform.string() + " is missing");
    applyFile(c, platform, "platform stand-in", [&](const std::string&) {
      c.exec("insert into _emulator.setup_steps(name) values ('platform')");
    });
  }
  // Object bytes live beside their row so both commit together.
  c.exec(
      "create table if not exists _emulator.object_data ("
      "  object_id uuid primary key references storage.objects(id) on delete cascade,"
      "  data bytea not null)");

  c.exec(
      "create schema if not exists supabase_migrations;"
      "create table if not exists supabase_migrations.schema_migrations ("
      "  version text primary key, statements text[], name text)");
  fs::path migrations = projectDir / "supabase" / "migrations";
  std::vector<fs::path> files;
  if (fs::exists(migrations))
    for (auto& e : fs::directory_iterator(migrations))
      if (e.is_regular_file() && e.path().extension() == ".sql") files.push_back(e.path());
  // directory_iterator gives no particular order, while migrations build on one another.
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    std::string stem = f.stem().string();
    // "0001_add_members" gives version "0001" and name "add_members". Without an underscore,
    // substr(0, npos) makes the whole stem the version and the name stays empty.
    auto underscore = stem.find('_');
    std::string version = stem.substr(0, underscore);
    std::string name = underscore == std::string::npos ? std::string() : stem.substr(underscore + 1);
    // The version alone decides: a changed or renamed file with a recorded version is not run
    // again, and of two files sharing a version only the first is applied.
    if (c.exec("select 1 from supabase_migrations.schema_migrations where version = $1", {version}).rows() > 0)
      continue;
    applyFile(c, f, "migration", [&](const std::string& content) {
      c.exec("insert into supabase_migrations.schema_migrations(version, name, statements) "
             "values ($1, $2, array[$3])",
             {version, name, content});
    });
  }

  fs::path seed = projectDir / "supabase" / "seed.sql";
  if (fs::exists(seed) && !stepApplied(c, "seed")) {
    applyFile(c, seed, "seed", [&](const std::string&) {
      c.exec("insert into _emulator.setup_steps(name) values ('seed')");
    });
  }
  // Runs on each call, unlike the recorded steps above.
  storeDemoImages(c);
}

}  // namespace kg
