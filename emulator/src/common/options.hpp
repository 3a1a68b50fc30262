#pragma once
// Command line of kellenglanz-emulator.
#include <optional>
#include <string>
#include <vector>

namespace kg {

struct Options {
  std::string dataDir;
  std::string host = "127.0.0.1";
  int port = 54321;
  bool reset = false;
  long long tokenLifetime = 3600;
  long long recoveryCodeLifetime = 3600;  // seconds a password recovery code stays valid
  long long maxRows = 50000;  // rows a read returns at most, per resource ([api] max_rows)
  long long delayMs = 0;       // every answer waits this long first, as a distant service's would
  std::string databaseUrl;  // attach to this database instead of starting one
  std::string postgresBin;  // folder of initdb, postgres, pg_ctl; empty: the newest installed
  std::string publishableKey = "sb_publishable_kellenglanz_local_development_1";
  bool confirmSignups = false;  // true: sign-ups wait for e-mail confirmation
  std::string projectDir;       // repository root (SQL files)
  std::vector<std::string> allowedOrigins;  // --allow-origin, besides the app's and loopback
  bool help = false;
};

struct ParsedOptions {
  Options options;
  std::string error;  // non-empty: the command line was refused
};

ParsedOptions parseOptions(const std::vector<std::string>& args);
std::string usageText();

}  // namespace kg
