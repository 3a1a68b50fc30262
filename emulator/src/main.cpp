// kellenglanz-emulator: the local stand-in for the hosted backend service.
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <thread>

#include "cluster.hpp"
#include "context.hpp"
#include "log.hpp"
#include "options.hpp"
#include "secrets.hpp"
#include "server.hpp"

namespace fs = std::filesystem;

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

  // Signals go to one waiting thread; all other threads block them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  std::atomic<bool> stopping{false};
  std::atomic<kg::HttpServer*> server{nullptr};
  std::thread signalThread([&] {
    int sig = 0;
    sigwait(&stopSignals, &sig);
    kg::logLine(std::string("emulator: ") + (sig == SIGINT ? "SIGINT" : "SIGTERM") +
                ", finishing requests in flight");
    stopping = true;
    if (auto* s = server.load()) s->stop();
  });
  signalThread.detach();

  std::unique_ptr<kg::Cluster> cluster;
  try {
    fs::path dataDir = fs::absolute(opt.dataDir);
    fs::create_directories(dataDir);
    if (opt.reset) {
      kg::logLine("emulator: --reset: removing the database and keys in " + dataDir.string());
      kg::resetDataDir(dataDir);
    }
    fs::create_directories(dataDir / "keys");
    chmod((dataDir / "keys").c_str(), 0700);

    kg::Context ctx;
    ctx.options = opt;
    ctx.serviceKey = kg::secrets::loadOrCreate(dataDir / "keys" / "service_key",
                                               "sb_secret_" + kg::secrets::randomToken(32));
    ctx.jwtSecret = kg::secrets::loadOrCreate(dataDir / "keys" / "jwt_secret", kg::secrets::randomToken(64));
    std::string host = opt.host.find(':') != std::string::npos ? "[" + opt.host + "]" : opt.host;
    ctx.issuer = "http://" + host + ":" + std::to_string(opt.port) + "/auth/v1";

    std::string conninfo = opt.databaseUrl;
    if (conninfo.empty()) {
      cluster = std::make_unique<kg::Cluster>(dataDir);
      conninfo = cluster->start();
    }
    fs::path projectDir = opt.projectDir.empty() ? fs::path(KG_EMULATOR_SOURCE_ROOT) : fs::path(opt.projectDir);
    {
      kg::pg::Connection setup(conninfo);
      kg::applySchema(setup, projectDir);
      ctx.loadSchema(setup);
    }
    ctx.pool = std::make_unique<kg::pg::Pool>(conninfo, 16);

    kg::HttpServer http(ctx);
    if (!http.bind(opt.host, opt.port)) {
      kg::logLine("emulator: cannot listen on " + host + ":" + std::to_string(opt.port) +
                  " (address in use or not available)");
      return 1;
    }
    server = &http;
    if (!stopping) {
      kg::logLine("emulator: serving http://" + host + ":" + std::to_string(opt.port) + " (data in " +
                  dataDir.string() + (opt.confirmSignups ? ", sign-ups need confirmation" : "") + ")");
      http.serve();
    }
    server = nullptr;
    kg::logLine("emulator: HTTP stopped; stopping the database");
    ctx.pool.reset();
    if (cluster) cluster->stop();
    kg::logLine("emulator: stopped");
    return 0;
  } catch (const std::exception& e) {
    kg::logLine(std::string("emulator: start failed: ") + e.what());
    if (cluster) cluster->stop();
    return 1;
  }
}
