/*
 * Checks the build-time inputs and assembles the application configuration from them. The checks
 * run before any field is filled, apart from the window's start document, and the first one that
 * fails throws, so a caller never receives a partly built configuration.
 */
#include "config.hpp"

#include <stdexcept>

#include "content_policy.hpp"
#include "web_view_policy.hpp"

namespace kellenglanz {

std::vector<std::string> AppConfig::pageScripts() const {
  std::vector<std::string> scripts;
  for (const auto& m : modules) scripts.push_back(m.pageScript);
  scripts.push_back(WebViewPolicy::dropGuardScript());
  return scripts;
}

AppConfig buildConfiguration(const AppBuilder& builder, const ConfigInputs& in) {
  // Does not return, so later lines can rely on the condition just checked, such as the asset
  // pointer being non-null.
  auto fail = [](const std::string& what) { throw std::runtime_error(what); };

  if (in.productName.empty()) fail("no product name");
  if (in.identifier.empty() || in.identifier.find('.') == std::string::npos ||
      in.identifier.find('/') != std::string::npos || in.identifier.starts_with("."))
    fail("application identifier \"" + in.identifier + "\" is not in reverse-domain form");
  // A blank would start a second source and a semicolon a new directive in the policy text.
  if (in.backendOriginPattern.empty() || in.backendOriginPattern.find_first_of(" ;'\"") != std::string::npos)
    fail("backend origin pattern \"" + in.backendOriginPattern + "\" is not a single policy source");
  if (!in.assets) fail("no asset table");

  const AssetTable& assets = *in.assets;
  if (!assets.find("/index.html")) fail("the built-in assets have no start document /index.html");
  // 53 characters are 8 for the opening quote and "sha256-", 44 for a 32-byte digest in base64,
  // and the closing quote.
  for (const auto& h : assets.globalHashes)
    if (!h.source.starts_with("'sha256-") || h.source.size() != 53 || !h.source.ends_with("'"))
      fail("malformed content hash " + std::string(h.source));

  if (in.windowIcon.size() != kWindowIconBytes)
    fail("window icon has " + std::to_string(in.windowIcon.size()) + " bytes instead of " +
         std::to_string(kWindowIconBytes));

  AppConfig config;
  config.productName = in.productName;
  config.version = in.version;
  config.description = in.description;
  config.maker = in.maker;
  config.identifier = in.identifier;
  config.contentPolicy = csp::configuredPolicy(in.backendOriginPattern);
  // Only the pointer and, below, a view of the icon are stored; both the table and the pixels must
  // outlive the configuration.
  config.assets = in.assets;
  config.windowIcon = in.windowIcon;
  config.modules = builder.modules;

  WindowConfig window;
  window.settings = {.title = in.productName, .width = 1200, .height = 800, .minWidth = 900, .minHeight = 600};
  if (!assets.find("/" + window.url)) fail("window content " + window.url + " is not a built-in asset");
  config.windows.push_back(window);
  return config;
}

}  // namespace kellenglanz
