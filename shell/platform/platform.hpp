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

// A navigation the web view is about to make, as the platform reports it.
enum class NavigationTrigger { Link, FormSubmission, BackForward, Reload, Other };
struct NavigationRequest {
  std::string url;
  // The page asks for a new window (a target, window.open) instead of
  // navigating one of its frames.
  bool newWindow = false;
  // A frame inside the document. False for the top level, and where the
  // platform cannot tell the two apart.
  bool subframe = false;
  NavigationTrigger trigger = NavigationTrigger::Other;
  // Started by the user's own click or key, not by a script on its own.
  bool userGesture = false;
  bool redirect = false;
};
enum class NavigationDecision {
  Allow,        // let the web view go there
  OpenOutside,  // handed to the system's default handler; the web view stays
  Refuse,       // nothing happens
};

// A document's answer arriving for a navigation the web view allowed.
struct ResponseInfo {
  std::string url;
  bool canShow = true;      // the web view can display this content type
  bool attachment = false;  // Content-Disposition asks for a download
};

// What a page may ask the user for.
enum class PermissionKind {
  Geolocation,
  Notifications,
  Media,  // camera, microphone, screen
  PointerLock,
  Clipboard,
  DeviceInfo,
  MediaKeySystem,
  WebsiteDataAccess,
  Other,
};

// What to do after the web view's content process has ended.
struct RecoveryStep {
  bool reload = true;    // reload the current page, after `delayMs`
  int delayMs = 0;
  std::string errorPage;  // otherwise show this HTML document of the app's own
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

  // The application's own origin ("kellenglanz://app"). The shell's page
  // scripts run only in its documents, which `appDocuments` names as a URL
  // pattern ("kellenglanz://app/*").
  std::string appOrigin;
  std::string appDocuments;
  // Scripts run in every document of the application's origin (all frames)
  // before its own scripts, in the shell's own script world: they share the
  // document with the page's scripts but not their globals.
  std::vector<std::string> documentStartScripts;
  // Name of that script world, and of the page-to-shell channel in it:
  // window.webkit.messageHandlers.<channel>, which the page's own scripts do
  // not see (both from page_channels.hpp). A message is an object {origin, body}: `origin` is the sending
  // document's own origin as the shell's script there reads it, `body` a
  // text.
  std::string scriptWorld;
  std::string messageChannel;

  // Answers every request on the application scheme; called on the main
  // thread with the full request URL.
  std::function<Response(const std::string& url)> serve;
  // One message from the page (its body text) and the origin of the frame
  // that sent it; called on the main thread. Where the platform reports the
  // frame's security origin itself, that is what is passed. runShell hands
  // it to the link opener.
  std::function<void(const std::string& message, const std::string& senderOrigin)> onMessage;

  // Decisions the web view asks for, all on the main thread. A navigation
  // that is not allowed is not made (OpenOutside has already been handed on
  // to the link opener).
  std::function<NavigationDecision(const NavigationRequest&)> decideNavigation;
  // Whether a document's answer is shown; otherwise it is dropped (never
  // saved as a download).
  std::function<bool(const ResponseInfo&)> showResponse;
  // A download the web view wants to start (a download attribute, a context
  // menu item); true lets it go on.
  std::function<bool(const std::string& url)> allowDownload;
  // A permission request of the page; true grants it, false denies it.
  std::function<bool(PermissionKind)> grantPermission;
  // The web view's content process has ended (crashed, killed, out of
  // memory); what to show instead.
  std::function<RecoveryStep()> onContentProcessGone;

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
// user-interface path (gtk_links.cpp, cocoa_links.mm). Failures are logged.
// Only the link opener calls it, through PlatformHooks::openUrl.
void openWithDefaultHandler(const std::string& url);

// Writes one log line to the platform's log.
void writeLog(LogLevel level, std::string_view line);

}  // namespace kellenglanz::platform
