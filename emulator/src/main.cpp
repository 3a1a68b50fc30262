// kellenglanz-emulator: the local stand-in for the hosted backend service.
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>

#include "backend.hpp"
#include "common/log.hpp"
#include "common/options.hpp"
#include "common/secrets.hpp"
#include "db/api_roles.hpp"
#include "db/cluster.hpp"
#include "db/migrations.hpp"
#include "http/server.hpp"

namespace fs = std::filesystem;

namespace {

// Where a stop request goes: before the server exists it is remembered and
// the start-up ends at its next step; once the server exists it is
// stopped. Any number of requests may come, at any time.
class StopSwitch {
 public:
  // Called from the signal thread and from the cluster's watch callback. Flag and server pointer
  // share one lock, so a request either finds the server attached and stops it, or leaves the flag
  // for the later attach to see; none is lost in between.
  void request() {
    std::lock_guard lock(mutex_);
    requested_ = true;
    if (server_) server_->stop();
  }
  // Attaches the server; false when a stop was requested already.
  bool attach(kg::HttpServer* server) {
    std::lock_guard lock(mutex_);
    server_ = server;
    return !requested_;
  }
  bool requested() {
    std::lock_guard lock(mutex_);
    return requested_;
  }

 private:
  std::mutex mutex_;
  bool requested_ = false;
  // Not owned: the server lives on main's stack, and main attaches nullptr after serving, so that
  // a late request just sets the flag.
  kg::HttpServer* server_ = nullptr;
};

// Stop signals (SIGINT, SIGTERM) go to one waiting thread, which hands each
// of them to `onSignal`; the constructor blocks them before any other
// thread exists, so every other thread blocks them too. The destructor
// ends and joins the waiting thread: no signal is handled any more while
// main's objects and then the statics are destroyed (later ones stay
// pending, blocked, and die with the process).
class StopSignals {
 public:
  explicit StopSignals(std::function<void(int signal, bool first)> onSignal) {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGINT);
    sigaddset(&signals_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
    thread_ = std::thread([this, onSignal = std::move(onSignal)] {
      for (bool first = true;;) {
        int sig = 0;
        if (sigwait(&signals_, &sig) != 0) continue;
        if (closing_) return;
        onSignal(sig, first);
        first = false;
      }
    });
  }
  ~StopSignals() {
    closing_ = true;
    // Wakes the waiting thread, which sees closing_ and ends.
    pthread_kill(thread_.native_handle(), SIGTERM);
    thread_.join();
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  sigset_t signals_;
  std::atomic<bool> closing_{false};
  std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto parsed = kg::parseOptions(args);
  if (parsed.options.help) {
    std::cout << kg::usageText();
    return 0;
  }
  if (!parsed.error.empty()) {
    std::cerr << "kellenglanz-emulator: " << parsed.error << "\n(see kellenglanz-emulator --help)\n";
    return 2;
  }
  const kg::Options& opt = parsed.options;

  signal(SIGPIPE, SIG_IGN);

  // Every stop signal from here on is handled until main returns: the
  // signal thread is joined before `stop` is destroyed (declared before
  // it), and the database (`cluster`, declared after it) is stopped while
  // signals are still handled.
  StopSwitch stop;
  std::atomic<bool> databaseLost{false};
  StopSignals signals([&](int sig, bool first) {
    const char* name = sig == SIGINT ? "SIGINT" : "SIGTERM";
    kg::logLine(std::string("emulator: ") + name + (first ? ", finishing requests in flight" : ", already stopping"));
    stop.request();
  });

  std::unique_ptr<kg::Cluster> cluster;
  auto stopped = [&](int status) {
    kg::logLine("emulator: stopped before serving");
    if (cluster) cluster->stop();
    return status;
  };
  try {
    fs::path dataDir = fs::absolute(opt.dataDir);
    fs::create_directories(dataDir);
    if (opt.reset) {
      kg::logLine("emulator: --reset: removing the database and keys in " + dataDir.string());
      kg::resetDataDir(dataDir);
    }
    fs::path keysDir = dataDir / "keys";
    fs::create_directories(keysDir);
    chmod(keysDir.c_str(), 0700);

    kg::Backend backend;
    backend.options = opt;
    backend.serviceKey = kg::secrets::loadOrCreate(keysDir / "service_key",
                                                   "sb_secret_" + kg::secrets::randomToken(32));
    backend.jwtSecret = kg::secrets::loadOrCreate(keysDir / "jwt_secret", kg::secrets::randomToken(64));
    std::string host = opt.host.find(':') != std::string::npos ? "[" + opt.host + "]" : opt.host;
    backend.issuer = "http://" + host + ":" + std::to_string(opt.port) + "/auth/v1";
    if (stop.requested()) return stopped(0);

    kg::pg::Target server;
    if (opt.databaseUrl.empty()) {
      cluster = std::make_unique<kg::Cluster>(dataDir, opt.postgresBin);
      server = cluster->start();
    } else {
      server = kg::pg::Target::parse(opt.databaseUrl);
    }
    if (stop.requested()) return stopped(0);
    fs::path projectDir = opt.projectDir.empty() ? fs::path(KG_EMULATOR_SOURCE_ROOT) : fs::path(opt.projectDir);
    kg::ApiLogins logins;
    {
      kg::pg::Connection setup(server);
      kg::applySchema(setup, projectDir);
      logins = kg::prepareApiLogins(setup, server, keysDir);
      backend.loadSchema(setup);
    }
    backend.restPool = std::make_unique<kg::pg::Pool>(logins.rest, 16);
    backend.authPool = std::make_unique<kg::pg::Pool>(logins.auth, 8);
    backend.storagePool = std::make_unique<kg::pg::Pool>(logins.storage, 8);
    if (stop.requested()) return stopped(0);

    kg::HttpServer http(backend);
    // However this scope ends, a later signal no longer reaches `http`.
    struct Detach {
      StopSwitch& stop;
      ~Detach() { stop.attach(nullptr); }
    } detach{stop};
    if (!http.bind(opt.host, opt.port)) {
      kg::logLine("emulator: cannot listen on " + host + ":" + std::to_string(opt.port) +
                  " (address in use or not available)");
      return stopped(1);
    }
    if (cluster) {
      cluster->watch([&] {
        databaseLost = true;
        stop.request();
      });
    }
    if (stop.attach(&http)) {
      kg::logLine("emulator: serving http://" + host + ":" + std::to_string(opt.port) + " (data in " +
                  dataDir.string() + (opt.confirmSignups ? ", sign-ups need confirmation" : "") + ")");
      http.serve();
    }
    kg::logLine("emulator: HTTP stopped; stopping the database");
    backend.restPool.reset();
    backend.authPool.reset();
    backend.storagePool.reset();
    if (cluster) cluster->stop();
    if (databaseLost) {
      kg::logLine("emulator: stopped, the database server could not be kept running");
      return 1;
    }
    kg::logLine("emulator: stopped");
    return 0;
  } catch (const kg::pg::Unavailable& e) {
    kg::logLine(std::string("emulator: start failed: ") + e.what() + ": " + e.internal);
    return stopped(1);
  } catch (const std::exception& e) {
    kg::logLine(std::string("emulator: start failed: ") + e.what());
    return stopped(1);
  }
}
