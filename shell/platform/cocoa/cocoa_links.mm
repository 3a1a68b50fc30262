// Opening a link outside the app on macOS: the URL goes to the default
// handler of its scheme (the user's browser, mail program or telephony
// handler) through NSWorkspace, asynchronously. The link opener
// (link_opener.hpp) has checked the URL before it arrives here; a failure
// is logged and nothing else. Built with ARC.
#import <Cocoa/Cocoa.h>

#include <string>

#include "cocoa_window.hpp"
#include "platform.hpp"

namespace kellenglanz::platform {

using cocoa::ns;
using cocoa::utf8;

void openWithDefaultHandler(const std::string& url) {
  NSURL* target = [NSURL URLWithString:ns(url)];
  if (!target) {
    writeLog(LogLevel::Warning, "could not open " + url + ": not a valid URL");
    return;
  }
  // Asynchronous: the completion comes later, the interface goes on.
  [[NSWorkspace sharedWorkspace] openURL:target
                           configuration:[NSWorkspaceOpenConfiguration configuration]
                       completionHandler:^(NSRunningApplication* app, NSError* error) {
                         if (error) writeLog(LogLevel::Warning, "could not open " + url + ": " +
                                                                    utf8(error.localizedDescription));
                       }];
}

}  // namespace kellenglanz::platform
