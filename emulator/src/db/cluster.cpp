/*
 * Creates a PostgreSQL cluster below one data folder and keeps its server running. start() picks
 * the programs, compares versions, prepares folders and password, runs initdb when there is no
 * PG_VERSION, then forks postgres and polls it until it answers. watch() hands the child to a
 * thread that reaps it and forks replacements; stop() signals the server and waits for that
 * thread, or reaps the child itself when no thread runs. pid_, stopping_ and watcherDone_ are
 * shared between the threads under mutex_, and changed_ wakes the side that waits. When started as
 * root, uid_ and gid_ name the user the server runs as.
 */
#include "db/cluster.hpp"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "common/log.hpp"
#include "common/secrets.hpp"

namespace fs = std::filesystem;

namespace kg {
namespace {

// With 20 lines in the file and lines = 15 the loop starts at index 5; with 3 it starts at 0, the
// test keeping the unsigned subtraction from wrapping. A file that cannot be opened gives an empty
// string.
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
  // argv holds bare pointers into argvStore, so argvStore must be complete before the first one is
  // taken: growing it afterwards could move the strings.
  std::vector<std::string> argvStore;
  argvStore.push_back(program.string());
  argvStore.insert(argvStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argvStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Taken before the fork, so the child can tell below whether its parent is still the one that
  // started it.
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Own session: a Ctrl+C in the terminal reaches the emulator only,
    // which then stops the server in order.
    setsid();
    // A signal mask survives both fork and exec. It is emptied so that the SIGINT and SIGQUIT used
    // for stopping get through even when the calling thread blocks them.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Opened before the privileges are dropped, while the child still has the emulator's rights to
    // the folder. O_APPEND keeps the output of earlier runs; if the open fails, the child goes on
    // with the inherited output.
    int fd = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd >= 0) {
      if (dropPrivileges) { if (fchown(fd, uid, gid) != 0) {} }
      dup2(fd, 1);
      dup2(fd, 2);
      close(fd);
    }
    int devnull = ::open("/dev/null", O_RDONLY);
    if (devnull >= 0) { dup2(devnull, 0); close(devnull); }
    if (dropPrivileges) {
      // The order matters: once setuid has given up root, the groups could no longer be changed.
      // Any failure ends the child rather than running the program with too many rights.
      if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(126);
    }
    if (dieWithParent) {
      // This has to follow setuid, because Linux clears the parent-death signal when the
      // credentials change. SIGINT is what postgres takes as a fast shutdown request.
      prctl(PR_SET_PDEATHSIG, SIGINT);
      // If the parent died between fork and prctl, no signal will ever come; a changed parent pid
      // reveals that case.
      if (getppid() != parent) _exit(1);
    }
    if (dropPrivileges) {
      const char* home = "/tmp";
      setenv("HOME", home, 1);
    }
    execv(argv[0], argv.data());
    // Reached only when execv failed. _exit skips the exit handlers and buffered output copied
    // from the parent.
    _exit(127);
  }
  return pid;
}

// Folds the wait status into one number: the exit code, or 128 plus the signal, so a child killed
// by SIGQUIT (3) gives 131. -1 means the child could not be waited for; callers here test for 0.
int waitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Whether the user uid:gid (without supplementary groups, as the server
// runs) may pass through dir: asked of the system in a child process that
// takes on that user, so ACLs and every folder on the way count.
bool reachableAs(const fs::path& dir, uid_t uid, gid_t gid) {
  // The user is changed in a child because a process that gave up root cannot take it back. A
  // child that fails to change user exits with 2, which counts as not reachable.
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(2);
    _exit(access(dir.c_str(), X_OK) == 0 ? 0 : 1);
  }
  return waitFor(pid) == 0;
}

// The server runs as uid: it must reach `dir` inside the data folder. The
// data folder itself (the emulator's own) is given search permission for
// others when that is missing; folders above it are never changed: when
// one of them stops the user, the start stops with its name.
void requireReachable(const fs::path& dataDir, const fs::path& dir, uid_t uid, gid_t gid,
                      const std::string& userName) {
  if (reachableAs(dir, uid, gid)) return;
  struct stat st{};
  // Opening the data folder helps only if the user gets as far as its parent, so the mode is left
  // alone otherwise.
  if (stat(dataDir.c_str(), &st) == 0 && !(st.st_mode & S_IXOTH) && reachableAs(dataDir.parent_path(), uid, gid)) {
    // Mode 0700 becomes 0701: others may pass through but not list the folder. The mask strips the
    // file type bits from st_mode.
    chmod(dataDir.c_str(), (st.st_mode & 07777) | S_IXOTH);
    logLine("emulator: gave others search permission on the data folder " + dataDir.string() +
            " so the database server can reach its files");
    if (reachableAs(dir, uid, gid)) return;
  }
  fs::path blocking = dir;
  // Walks down from the root one component at a time, so the first folder that fails is the one
  // that blocks. For /a/b/c it tries /, /a, /a/b and /a/b/c; if none fails, the message names dir
  // itself.
  for (fs::path cur = dir.root_path(); ; ) {
    if (!reachableAs(cur, uid, gid)) {
      blocking = cur;
      break;
    }
    auto rel = dir.lexically_relative(cur);
    if (rel.empty() || rel == ".") break;
    cur /= *rel.begin();
  }
  throw std::runtime_error("the database server runs as user " + userName + ", which cannot pass " +
                           blocking.string() + " to reach " + dir.string() +
                           "; use a data folder it can reach (for example under /var/tmp) "
                           "or start the emulator as a normal user");
}

// The root is changed separately because the iterator yields only what lies below it. lchown
// changes a symbolic link itself and leaves its target alone.
void chownTree(const fs::path& root, uid_t uid, gid_t gid) {
  if (lchown(root.c_str(), uid, gid) != 0) throw std::runtime_error("cannot hand " + root.string() + " to the database user");
  for (auto& e : fs::recursive_directory_iterator(root)) {
    if (lchown(e.path().c_str(), uid, gid) != 0)
      throw std::runtime_error("cannot hand " + e.path().string() + " to the database user");
  }
}

// Writes a file of the cluster (owned by the server's user when dropping
// privileges), readable by its owner only.
void writeClusterFile(const fs::path& path, const std::string& content, bool chownIt, uid_t uid, gid_t gid) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) throw std::runtime_error("cannot write " + path.string());
  // A short write counts as a failure and is not retried.
  bool ok = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
  if (chownIt && fchown(fd, uid, gid) != 0) ok = false;
  // fsync stands on the left so that it runs even after an earlier step failed; one error is
  // reported for all of them after the close.
  ok = ::fsync(fd) == 0 && ok;
  ::close(fd);
  if (!ok) throw std::runtime_error("cannot write " + path.string());
}

// Quotes a value for a libpq connection string, so spaces in a path do not end it: /tmp/it's
// becomes '/tmp/it\'s'.
std::string conninfoValue(const std::string& v) {
  std::string out = "'";
  for (char c : v) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

// Expects the raw status from waitpid, not the number waitFor() has already decoded.
std::string describeExit(int status) {
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  return "status " + std::to_string(status);
}

// Replaces the whole pg_hba.conf, both after initdb and when a cluster with trusted logins is
// switched over. A connection that matches no line is refused by the server.
const char* kHbaConf =
    "# Written by kellenglanz-emulator: logins over the local socket with a\n"
    "# password only; no TCP (listen_addresses is empty).\n"
    "local all all scram-sha-256\n";

}  // namespace

namespace {

bool hasServerPrograms(const fs::path& dir) {
  for (const char* program : {"initdb", "postgres", "pg_ctl"})
    if (::access((dir / program).c_str(), X_OK) != 0) return false;
  return true;
}

}  // namespace

fs::path postgresBinDir(const fs::path& libDir) {
  // The newest LIBDIR/<major>/bin that has the server programs; pg_config
  // may name the client's version instead, so it only comes second.
  std::error_code ec;
  int newest = -1;
  fs::path found;
  // With the error code argument a missing libDir gives an empty loop instead of an exception, so
  // the pg_config fallback still gets its turn.
  for (const auto& entry : fs::directory_iterator(libDir, ec)) {
    const std::string name = entry.path().filename().string();
    int major = 0;
    auto [end, err] = std::from_chars(name.data(), name.data() + name.size(), major);
    // The whole name must be a number: 17 passes, while 17-old stops at the dash and is skipped.
    if (err != std::errc() || end != name.data() + name.size()) continue;
    // Numbers are compared, so 10 beats 9. newest rises only for a folder with all three programs:
    // a complete 16 wins over a 17 that has only client tools.
    if (major > newest && hasServerPrograms(entry.path() / "bin")) {
      newest = major;
      found = entry.path() / "bin";
    }
  }
  if (newest >= 0) return found;
  FILE* f = popen("pg_config --bindir 2>/dev/null", "r");
  if (f) {
    char buf[512] = {0};
    std::string out;
    if (fgets(buf, sizeof buf, f)) out = buf;
    pclose(f);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    if (!out.empty() && hasServerPrograms(out)) return out;
  }
  throw std::runtime_error("PostgreSQL's server programs (initdb, postgres, pg_ctl) not found in " +
                           (libDir / "<major>/bin").string() +
                           " or pg_config --bindir; install the distribution's postgresql package or name "
                           "their folder with --postgres-bin DIR");
}

// Text after the number is ignored, so "17\n" gives 17 and "17.6 (Debian" gives 17 as well; that
// is why majorOfServerVersion() can pass the rest of its line here.
int majorOfDataDir(const std::string& pgVersionFile) {
  int major = 0;
  auto first = pgVersionFile.data(), last = first + pgVersionFile.size();
  auto [end, err] = std::from_chars(first, last, major);
  if (err != std::errc() || end == first) return -1;
  return major;
}

int majorOfServerVersion(const std::string& versionLine) {
  // "postgres (PostgreSQL) 17.6 (Debian 17.6-1)": the major is the number
  // before the first dot (since version 10).
  auto at = versionLine.find(") ");
  if (at == std::string::npos) return -1;
  return majorOfDataDir(versionLine.substr(at + 2));
}

namespace {

// The first line `postgres --version` prints, run without a shell.
int serverMajor(const fs::path& bin) {
  int out[2];
  // O_CLOEXEC closes the child's two pipe ends at exec; the copy that dup2 puts on standard output
  // does not inherit the flag and stays open.
  if (pipe2(out, O_CLOEXEC) != 0) return -1;
  const std::string program = (bin / "postgres").string();
  pid_t pid = fork();
  if (pid < 0) {
    close(out[0]);
    close(out[1]);
    return -1;
  }
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDERR_FILENO);
    execl(program.c_str(), program.c_str(), "--version", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent must give up its own write end, or the read loop would never see the end of the
  // output.
  close(out[1]);
  std::string line;
  char buf[256];
  ssize_t n;
  // Reads to the end before waiting, so the child cannot hang on a full pipe. An interrupted read
  // is repeated; any other error ends the loop.
  while ((n = ::read(out[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) line.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return majorOfServerVersion(line.substr(0, line.find('\n')));
}

}  // namespace

// Removes just these four names, so anything else in the folder stays. Names that do not exist are
// no error.
void resetDataDir(const fs::path& dataDir) {
  for (const char* name : {"pgdata", "keys", "run", "postgres.log"}) fs::remove_all(dataDir / name);
}

// Only works out paths and the user; folders are made in start(). The path is made absolute
// because libpq takes a host as a socket folder only when it begins with a slash.
Cluster::Cluster(fs::path dataDir, fs::path binDir)
    : dataDir_(fs::absolute(std::move(dataDir))), bin_(std::move(binDir)) {
  pgData_ = dataDir_ / "pgdata";
  socketDir_ = dataDir_ / "run";
  logFile_ = dataDir_ / "postgres.log";
  keysDir_ = dataDir_ / "keys";
  // postgres refuses to run as root, so another user has to be found.
  if (geteuid() == 0) {
    struct passwd* pw = getpwnam("postgres");
    if (!pw) pw = getpwnam("nobody");
    if (!pw) throw std::runtime_error("started as root, but neither user postgres nor nobody exists");
    uid_ = pw->pw_uid;
    gid_ = pw->pw_gid;
    dropPrivileges_ = true;
  }
}

// Harmless after an explicit stop(): by then pid_ is -1 and the watcher has been joined.
Cluster::~Cluster() { stop(); }

void Cluster::prepareFolders() {
  fs::create_directories(dataDir_);
  // Unix socket paths are limited to about 100 bytes.
  if ((socketDir_ / ".s.PGSQL.5432").string().size() > 100) {
    // /run adds 4 bytes and /.s.PGSQL.5432 adds 14, so a data folder path of 82 bytes still fits
    // and one of 83 moves the socket to /tmp. mkdtemp writes the final name into the array.
    char tmpl[] = "/tmp/kellenglanz-pg.XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("cannot make a socket folder");
    socketDir_ = tmpl;
    tempSocketDir_ = true;
  }
  fs::create_directories(socketDir_);
  chmod(socketDir_.c_str(), 0700);
  if (!dropPrivileges_) return;
  std::string user = getpwuid(uid_) ? getpwuid(uid_)->pw_name : std::to_string(uid_);
  if (lchown(socketDir_.c_str(), uid_, gid_) != 0) throw std::runtime_error("cannot hand the socket folder to the database user");
  requireReachable(dataDir_, dataDir_, uid_, gid_, user);
  // A temporary socket folder lies outside the data folder, so the check above says nothing about
  // it.
  if (tempSocketDir_) requireReachable(socketDir_, socketDir_, uid_, gid_, user);
  int fd = ::open(logFile_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (fd >= 0) { if (fchown(fd, uid_, gid_) != 0) {} close(fd); }
}

// A server left over from an emulator that was killed gets a fast shutdown
// request when its parent dies; give it the time to finish.
void Cluster::waitForEarlierServer() {
  // The first line of postmaster.pid is the server's pid. With no file, or no positive number in
  // it, there is nothing to wait for.
  std::ifstream in(pgData_ / "postmaster.pid");
  long long other = 0;
  if (!(in >> other) || other <= 0) return;
  // Signal 0 only asks whether the process exists; EPERM means it does, but belongs to another
  // user.
  auto alive = [&] { return kill(static_cast<pid_t>(other), 0) == 0 || errno == EPERM; };
  // 300 rounds of 100 ms give the old server about 30 s.
  for (int i = 0; i < 300 && alive(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  if (alive())
    throw std::runtime_error("the database cluster in " + pgData_.string() + " is still in use by process " +
                             std::to_string(other) + " (another emulator on the same data folder?)");
}

// A cluster only starts with the major version that made it; say so before
// anything in the data folder is touched.
void Cluster::requireSameMajor() {
  std::ifstream in(pgData_ / "PG_VERSION");
  if (!in) return;
  std::string made;
  std::getline(in, made);
  int madeBy = majorOfDataDir(made);
  int programs = serverMajor(bin_);
  // A version that could not be read on either side does not block the start; only two known and
  // different majors do.
  if (madeBy < 0 || programs < 0 || madeBy == programs) return;
  throw std::runtime_error("the database cluster in " + pgData_.string() + " was made by PostgreSQL " +
                           std::to_string(madeBy) + ", but the server programs in " + bin_.string() +
                           " are PostgreSQL " + std::to_string(programs) + "; name PostgreSQL " +
                           std::to_string(madeBy) + "'s with --postgres-bin DIR, or start over with --reset " +
                           "(which deletes the database)");
}

// Used for the first start and for restarts. Without TCP the port only names the socket file. The
// parent-death signal follows the forking thread, not the whole process, so the thread that calls
// start() must live as long as its server.
pid_t Cluster::spawnServer() {
  return spawn(bin_ / "postgres",
               {"-D", pgData_.string(), "-k", socketDir_.string(), "-p", "5432", "-c", "listen_addresses=",
                "-c", "unix_socket_permissions=0700", "-c", "max_connections=50", "-c",
                "logging_collector=off"},
               logFile_, dropPrivileges_, uid_, gid_, true);
}

void Cluster::waitReady(pid_t pid) {
  std::string ping = "host=" + conninfoValue(socketDir_.string()) + " port=5432 dbname=postgres";
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (true) {
    // PQping needs no valid login, so the password is left out of the string. A server that is
    // still starting up or recovering does not count as ready.
    if (PQping(ping.c_str()) == PQPING_OK) return;
    int status = 0;
    // Polling the child as well reports a failed start at once instead of after the full minute.
    // This call also reaps it, so pid_ must be cleared or stop() would signal a pid that is no
    // longer ours.
    if (waitpid(pid, &status, WNOHANG) == pid) {
      std::lock_guard lock(mutex_);
      if (pid_ == pid) pid_ = -1;
      throw std::runtime_error("the database server stopped during start (" + describeExit(status) +
                               "); the end of " + logFile_.string() + ":\n" + tail(logFile_, 15));
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGQUIT);
      // Reaped before throwing, so a failed attempt leaves no process behind and watchLoop() can
      // simply fork the next.
      waitFor(pid);
      std::lock_guard lock(mutex_);
      if (pid_ == pid) pid_ = -1;
      throw std::runtime_error("the database server did not start within 60 s; see " + logFile_.string());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

pg::Target Cluster::start() {
  if (bin_.empty()) bin_ = postgresBinDir();
  else if (!hasServerPrograms(bin_))
    throw std::runtime_error("--postgres-bin " + bin_.string() + " does not hold initdb, postgres and pg_ctl");
  requireSameMajor();
  prepareFolders();
  // A token is generated on each call but used only when the key file does not exist yet; later
  // starts get the stored password.
  password_ = secrets::loadOrCreate(keysDir_ / "db_postgres", secrets::randomToken(32));

  bool trusting = false;
  if (!fs::exists(pgData_ / "PG_VERSION")) {
    // A pgdata folder without PG_VERSION counts as no cluster. It is emptied because initdb
    // refuses a folder that has files in it.
    fs::remove_all(pgData_);
    fs::create_directories(pgData_);
    chmod(pgData_.c_str(), 0700);
    if (dropPrivileges_) chownTree(pgData_, uid_, gid_);
    logLine("emulator: creating the database cluster in " + pgData_.string());
    // initdb reads the superuser's password from a file the server's user
    // can read: in the socket folder, which only that user may enter.
    fs::path pwFile = socketDir_ / "initdb-password";
    writeClusterFile(pwFile, password_ + "\n", dropPrivileges_, uid_, gid_);
    pid_t p = spawn(bin_ / "initdb",
                    {"-D", pgData_.string(), "-U", "postgres", "--pwfile=" + pwFile.string(),
                     "--auth-local=scram-sha-256", "--auth-host=reject", "-E", "UTF8", "--locale=C.UTF-8",
                     "--locale-provider=icu", "--icu-locale=en-US", "--no-instructions"},
                    logFile_, dropPrivileges_, uid_, gid_, true);
    int status = waitFor(p);
    // Removed before the status is looked at, so the password file goes away after a failed initdb
    // too.
    fs::remove(pwFile);
    if (status != 0)
      throw std::runtime_error("initdb failed; the end of " + logFile_.string() + ":\n" + tail(logFile_, 15));
    writeClusterFile(pgData_ / "pg_hba.conf", kHbaConf, dropPrivileges_, uid_, gid_);
  } else {
    if (dropPrivileges_) {
      struct stat st{};
      // Happens when a cluster made by a normal user is later started as root: postgres insists on
      // owning its data folder. Looking at the top folder alone spares a walk through the tree on
      // each start.
      if (stat(pgData_.c_str(), &st) == 0 && st.st_uid != uid_) chownTree(pgData_, uid_, gid_);
    }
    std::ifstream hba(pgData_ / "pg_hba.conf");
    std::string line;
    // Any line with "trust" that is not a comment counts: "local all all trust" sets the flag, "#
    // trust" does not. The switch itself needs SQL, so it waits until the server runs.
    while (std::getline(hba, line))
      if (line.find("trust") != std::string::npos && line.find_first_not_of(" \t") != std::string::npos &&
          line[line.find_first_not_of(" \t")] != '#')
        trusting = true;
    waitForEarlierServer();
  }

  pid_t pid = spawnServer();
  {
    std::lock_guard lock(mutex_);
    // Published before the wait, so that stop() can already signal a server that is still
    // starting.
    pid_ = pid;
  }
  waitReady(pid);

  pg::Target target = pg::Target::parse("host=" + conninfoValue(socketDir_.string()) +
                                        " port=5432 dbname=postgres application_name=kellenglanz-emulator"
                                        " connect_timeout=10")
                          .as("postgres", password_);
  if (trusting) requirePasswordLogins(target);
  // The three stars match any host, port and database. Generated passwords are letters and digits
  // only, so no colon or backslash needs escaping.
  secrets::writePrivate(keysDir_ / "pgpass", "*:*:*:postgres:" + password_ + "\n");
  return target;
}

// A cluster made with trusted local logins: the superuser gets its
// password, then the server is told to ask for it from now on.
void Cluster::requirePasswordLogins(const pg::Target& target) {
  pg::Connection c(target);
  // The password comes first: were the file changed and this statement then failed, nobody could
  // log in. If the run ends before the file is replaced, the trust lines remain and the next start
  // repeats the switch.
  c.exec("alter role postgres with password " + c.quoteLiteral(c.encryptPassword("postgres", password_)));
  writeClusterFile(pgData_ / "pg_hba.conf", kHbaConf, dropPrivileges_, uid_, gid_);
  c.exec("select pg_reload_conf()");
  logLine("emulator: the database now asks for passwords on local logins");
}

void Cluster::watch(std::function<void()> lost) {
  std::lock_guard lock(mutex_);
  // A second call, or one without a running server, does nothing and its callback is dropped.
  if (watcher_.joinable() || pid_ <= 0) return;
  // Restarts are forked from this thread; it lives until stop(), so the
  // server's parent-death signal stays tied to the emulator's life.
  watcher_ = std::thread([this, lost = std::move(lost)]() mutable { watchLoop(std::move(lost)); });
}

// Each round waits for the current server to die, then tries to bring it back. The loop ends when
// stop() asks for it or the restarts are used up, and done() then releases a waiting stop().
void Cluster::watchLoop(std::function<void()> lost) {
  using clock = std::chrono::steady_clock;
  std::vector<clock::time_point> deaths;
  auto done = [&] {
    std::lock_guard lock(mutex_);
    watcherDone_ = true;
    changed_.notify_all();
  };
  for (;;) {
    pid_t pid;
    {
      std::lock_guard lock(mutex_);
      // Copied so that the blocking waitpid below runs without mutex_, which stop() needs to send
      // its signal.
      pid = pid_;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    {
      std::lock_guard lock(mutex_);
      pid_ = -1;
      // Tells an exit that stop() asked for from a crash.
      if (stopping_) break;
    }
    logLine("emulator: the database server exited unexpectedly (" + describeExit(status) + "); starting it again");
    auto now = clock::now();
    deaths.push_back(now);
    // Only deaths of the last minute count: the first five are each answered with a round of
    // restarts, a sixth within the minute gives up at once.
    std::erase_if(deaths, [&](auto t) { return now - t > std::chrono::minutes(1); });
    bool back = false;
    if (deaths.size() <= 5) {
      auto pause = std::chrono::milliseconds(250);
      // Up to six tries after pauses of 250, 500, 1000, 2000, 4000 and 8000 ms, 15.75 s in all;
      // stop() cuts a pause short through changed_.
      for (int attempt = 0; attempt < 6 && !back; ++attempt, pause *= 2) {
        {
          std::unique_lock lock(mutex_);
          if (changed_.wait_for(lock, pause, [&] { return stopping_; })) break;
        }
        try {
          pid_t next = spawnServer();
          {
            std::lock_guard lock(mutex_);
            pid_ = next;
            // A stop() that came while no server was running found pid_ at -1 and could signal
            // nobody, so the new server gets its SIGINT here.
            if (stopping_) kill(next, SIGINT);
          }
          waitReady(next);
          back = true;
        } catch (const std::exception& e) {
          logLine(std::string("emulator: database restart failed: ") + e.what());
        }
      }
    }
    {
      std::lock_guard lock(mutex_);
      if (stopping_) {
        if (pid_ > 0) continue;  // reap the one just started
        break;
      }
    }
    if (!back) {
      logLine("emulator: the database server could not be started again");
      // Called without the lock but before done(), so the callback must not call stop() itself:
      // that would wait for a watcherDone_ that is set only after the callback returns.
      lost();
      break;
    }
    logLine("emulator: the database server is running again");
  }
  done();
}

void Cluster::stop() {
  // Declared before the lock, so its destructor runs last on each return path, once the server no
  // longer uses the socket folder.
  struct RemoveTempSocketDir {
    Cluster& c;
    ~RemoveTempSocketDir() {
      if (c.tempSocketDir_) {
        std::error_code ec;
        fs::remove_all(c.socketDir_, ec);
      }
    }
  } cleanup{*this};
  std::unique_lock lock(mutex_);
  stopping_ = true;
  if (watcher_.joinable()) {
    if (pid_ > 0) kill(pid_, SIGINT);
    changed_.notify_all();
    // The wait gives up mutex_, which the watcher needs to notice stopping_. After 30 s SIGQUIT
    // forces an immediate shutdown, from which the next start recovers through the write-ahead
    // log.
    if (!changed_.wait_for(lock, std::chrono::seconds(30), [&] { return watcherDone_; })) {
      if (pid_ > 0) kill(pid_, SIGQUIT);
      changed_.wait(lock, [&] { return watcherDone_; });
    }
    lock.unlock();
    watcher_.join();
    return;
  }
  pid_t pid = pid_;
  // Cleared under the lock, so a later stop() finds nothing to do.
  pid_ = -1;
  lock.unlock();
  if (pid <= 0) return;
  kill(pid, SIGINT);
  for (int i = 0; i < 600; ++i) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    // ECHILD means the child was already reaped, for example by waitReady(). The loop allows 600
    // times 50 ms, about 30 s.
    if (r == pid || (r < 0 && errno == ECHILD)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(pid, SIGQUIT);
  waitFor(pid);
}

}  // namespace kg
