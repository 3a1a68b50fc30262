// The application configuration: built once during start-up on the
// configuration worker thread, never changed afterwards.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app_origin.hpp"
#include "assets.hpp"
#include "link_opener.hpp"
#include "platform.hpp"

namespace kellenglanz {

// The one window: its start document and what the platform builds it with.
struct WindowConfig {
  std::string url = "index.html";  // start document of the built-in assets
  platform::WindowSettings settings;
};

// What the start-up code registers before the configuration is built.
struct AppBuilder {
  std::vector<LinkOpenerDescription> modules;
};

// Build-time values the configuration is made from.
struct ConfigInputs {
  std::string productName;
  std::string version;
  std::string description;
  std::string maker;  // the association that makes the program
  std::string identifier;
  std::string backendOriginPattern;
  const AssetTable* assets = nullptr;
  std::span<const unsigned char> windowIcon;  // 32 x 32 RGBA
};

struct AppConfig {
  std::string productName;
  std::string version;
  std::string description;
  std::string maker;
  std::string identifier;
  std::vector<WindowConfig> windows;
  std::string contentPolicy;
  const AssetTable* assets = nullptr;
  std::span<const unsigned char> windowIcon;
  std::vector<LinkOpenerDescription> modules;

  // The association's emblem among the built-in assets, shown large in the
  // about dialog.
  static constexpr std::string_view kEmblemPath = "/logo-compact.png";
  // The address the window loads. The start document is served for "/",
  // so the interface's router starts on its home route rather than on
  // "/index.html", which it does not know.
  std::string startUrl(const WindowConfig& window) const {
    return std::string(app_origin::kOrigin) + "/" + (window.url == "index.html" ? std::string() : window.url);
  }
  // The scripts placed into every document: the modules' in registration
  // order, then the shell's own guard against drops.
  std::vector<std::string> pageScripts() const;
};

// Builds and checks the configuration. Throws std::runtime_error when the
// inputs cannot make a working configuration (for instance an asset table
// without its start document).
AppConfig buildConfiguration(const AppBuilder& builder, const ConfigInputs& inputs);

}  // namespace kellenglanz
