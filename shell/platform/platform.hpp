// What the shell needs of the window platform. Implemented by
// platform/gtk (Linux: GTK 3 + WebKitGTK) and platform/cocoa (macOS: AppKit +
// WKWebView). Only standard C++ types cross this interface.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "log.hpp"

namespace kellenglanz::platform {

struct Response {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // Content-Type among them
  std::string body;
};

struct WindowSettings {
  std::string title;
  int width = 0;
  int height = 0;
  int minWidth = 0;
  int minHeight = 0;
  bool resizable = true;
  bool keyboardZoom = false;
  bool linkPreview = true;
};

struct AppSetup {
  std::string productName;
  std::string version;
  std::string description;
  // The association that makes the program, named in the about dialog.
  std::string maker;
  // Reverse-domain identifier; names the folder of the web view's storage.
  std::string identifier;

  std::string scheme;    // application scheme, e.g. "kellenglanz"
  std::string startUrl;  // first document, e.g. "kellenglanz://app/"
  WindowSettings window;

  // Scripts run in every document (all frames) before its own scripts.
  std::vector<std::string> documentStartScripts;
  // Name of the page-to-shell channel: window.webkit.messageHandlers.<name>.
  std::string messageChannel;

  // Answers every request on the application scheme; called on the main
  // thread with the full request URL.
  std::function<Response(const std::string& url)> serve;
  // One message from the page (its text) and the URL of the document that
  // sent it; called on the main thread.
  std::function<void(const std::string& message, const std::string& senderUrl)> onMessage;

  // The emblem as a PNG on the application scheme (answered by serve), for
  // the about dialog; empty when the built-in assets have none.
  std::string emblemUrl;

  // Default window icon, RGBA rows.
  std::span<const unsigned char> iconRgba;
  int iconSize = 0;

  // Let WebKit's automation (WebDriver) drive the web view.
  bool automation = false;
  // Test builds: print the page's print requests (window.print()) into
  // this PDF file, without a dialog. Empty: the system's print dialog.
  std::string printToPdf;
  // Test builds: fail after the window exists but before it is shown.
  bool failBeforeShow = false;
};

class Application {
 public:
  virtual ~Application() = default;
  // Runs the event loop until the window has closed or Quit was chosen;
  // returns the exit status.
  virtual int run() = 0;
};

struct BuildResult {
  std::unique_ptr<Application> app;
  std::string error;  // set when app is null
};

// Creates the application, menu bar, window and web view (shown, not yet
// running). Main thread only.
BuildResult createApplication(const AppSetup& setup);

// Opens a URL with the system's default handler for its scheme, off the
// user-interface path. Failures are logged.
void openWithDefaultHandler(const std::string& url);

// Writes one log line to the platform's log.
void writeLog(LogLevel level, std::string_view line);

}  // namespace kellenglanz::platform
