// The start-up sequence of the shell, free of any window platform so that
// every way it can stop is testable: register LinkOpener, build the
// configuration on a worker thread with a large stack, build the
// application, run the event loop.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "config.hpp"
#include "log.hpp"
#include "page_fetch.hpp"
#include "platform.hpp"

namespace kellenglanz {

inline constexpr int kStartupFailureStatus = 101;
inline constexpr std::size_t kConfigThreadStack = 8u * 1024u * 1024u;
inline constexpr const char* kConfigThreadName = "create-config";

// Test builds only: make one of the start-up failures happen on purpose.
struct StartupFaults {
  bool rejectLinkOpener = false;  // register an invalid module description
  bool failWorkerThread = false;  // the configuration thread cannot be created
  bool failConfiguration = false; // build the configuration from an empty asset table
  bool failApplication = false;   // the platform fails after creating the window, before showing it
};

struct StartupOptions {
  bool automation = false;
  StartupFaults faults;
  // Test builds: the page's print requests go to this PDF file (an absolute
  // path) instead of the print dialog.
  std::string printToPdf;
};

// Reads the command line. Release builds take no arguments at all and
// ignore whatever is passed; test builds know --automation,
// --fail-startup=<linkopener|thread|config|app> and --print-to-pdf=<file>.
struct ParsedArguments {
  StartupOptions options;
  std::optional<std::string> error;
};
ParsedArguments parseArguments(const std::vector<std::string>& args, bool testBuild);

struct PlatformHooks {
  std::function<platform::BuildResult(const platform::AppSetup&)> createApplication;
  std::function<void(const std::string& url)> openUrl;
  // Fetches an outside page or photo for the recipe import (platform::fetchUrl).
  PageFetch::Fetcher fetchUrl;
  LogSink log;
};

// Runs `work` on a new thread with the given stack size and name and waits
// for it. Returns 0, or the error number when the thread could not be
// created.
int runOnWorkerThread(std::size_t stackSize, const char* name, const std::function<void()>& work);

// The whole run of the program; returns its exit status. Diagnostics of a
// failed start go to `err`, one line each.
int runShell(const StartupOptions& options, const ConfigInputs& inputs, const PlatformHooks& platform,
             std::ostream& err);

}  // namespace kellenglanz
