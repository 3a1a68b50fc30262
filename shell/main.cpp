// Kellenglanz: the desktop shell. Builds the configuration, opens the one
// window with its web view and menu bar, and runs until the window closes.
#include <iostream>
#include <string>
#include <vector>

#include "assets.hpp"
#include "build_settings.hpp"
#include "platform.hpp"
#include "startup.hpp"

int main(int argc, char** argv) {
  using namespace kellenglanz;

  const std::vector<std::string> args(argv + 1, argv + argc);
  const ParsedArguments parsed = parseArguments(args, build::kTestBuild);
  if (parsed.error) {
    std::cerr << "kellenglanz: " << *parsed.error << std::endl;
    return 2;
  }

  ConfigInputs inputs;
  inputs.productName = std::string(build::kProductName);
  inputs.version = std::string(build::kVersion);
  inputs.description = std::string(build::kDescription);
  inputs.maker = std::string(build::kMaker);
  inputs.identifier = std::string(build::kAppIdentifier);
  inputs.backendOriginPattern = std::string(build::kBackendOriginPattern);
  inputs.assets = &embeddedAssets();
  inputs.windowIcon = windowIconRgba();

  PlatformHooks hooks;
  hooks.createApplication = &platform::createApplication;
  hooks.openUrl = &platform::openWithDefaultHandler;
  hooks.fetchUrl = &platform::fetchUrl;
  hooks.log = &platform::writeLog;

  return runShell(parsed.options, inputs, hooks, std::cerr);
}
