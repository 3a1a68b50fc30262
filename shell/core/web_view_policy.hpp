// What the web view may do beyond showing the application: where it may
// navigate, which answers it shows, downloads, the page's permission
// requests, and drops of files and links onto the window. Both platform
// layers ask these same functions, so the rules are one.
#pragma once

#include <string>
#include <string_view>

#include "log.hpp"
#include "platform.hpp"

namespace kellenglanz {

// True for URLs of the application itself: the scheme and exactly the
// host of `appOrigin` ("kellenglanz://app"), with no user name or port.
bool isAppUrl(std::string_view url, std::string_view appOrigin);

class WebViewPolicy {
 public:
  WebViewPolicy(std::string appOrigin, LogSink log);

  // Frames (the top level and inner ones) stay within the application and
  // about:blank. A top-level link to a web or mail address that the user
  // clicked (or a script ran while handling the user's click) is opened by
  // the system instead; everything else, and every new window, is refused.
  platform::NavigationDecision navigation(const platform::NavigationRequest& request) const;

  // Only the application's own documents, and only content the web view can
  // show: anything else would become a download.
  bool showResponse(const platform::ResponseInfo& response) const;

  // Downloads are never started; the interface offers none.
  bool allowDownload(std::string_view url) const;

  // The interface needs none of the page permissions; every request is
  // denied explicitly.
  bool grantPermission(platform::PermissionKind kind) const;

  // A page script refusing drops of files and links outside file inputs:
  // without it, a photo dropped next to the picture field would make the web
  // view navigate to it.
  static std::string dropGuardScript();

 private:
  void refused(std::string_view what, std::string_view url) const;

  std::string origin_;
  LogSink log_;
};

// A URL as it may appear in a log line: control characters shown as "?",
// long texts shortened.
std::string urlForLog(std::string_view url);

}  // namespace kellenglanz
