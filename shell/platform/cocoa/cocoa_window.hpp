// What the macOS layer's files share about the one window: the text
// conversions, the objects cocoa_print.mm and cocoa_menu.mm make for
// cocoa_application.mm, which builds the window and its web view with
// them, and the menu bar. Internal to platform/cocoa; main thread only.
#pragma once

#import <Cocoa/Cocoa.h>
#import <WebKit/WebKit.h>

#include <string>

#include "platform.hpp"

namespace kellenglanz::platform::cocoa {

inline NSString* ns(const std::string& s) { return [NSString stringWithUTF8String:s.c_str()] ?: @""; }

inline std::string utf8(NSString* s) {
  const char* c = s.UTF8String;
  return c ? std::string(c) : std::string();
}

// The security origin of the frame that posted a message, as
// "scheme://host[:port]/", which the shell's origin checks take.
inline std::string senderOrigin(WKScriptMessage* message) {
  WKSecurityOrigin* origin = message.frameInfo.securityOrigin;
  std::string sender = utf8(origin.protocol) + "://" + utf8(origin.host);
  if (origin.port != 0) sender += ":" + std::to_string(origin.port);
  return sender + "/";
}

}  // namespace kellenglanz::platform::cocoa

// Printing (cocoa_print.mm): the print script's channel. The page is
// printed through the web view's NSPrintOperation with the system's print
// panel (which saves as PDF too); test builds given a PDF file save into it
// without the panel.
@interface KGPrintHandler : NSObject <WKScriptMessageHandler>
- (instancetype)initWithSetup:(const kellenglanz::platform::AppSetup*)setup;
@end

// Ends the program when its one window has closed (cocoa_application.mm);
// its menu commands are in cocoa_menu.mm.
@interface KGAppDelegate : NSObject <NSApplicationDelegate>
// The application's web view, which the menu's page commands go to.
@property(nonatomic, weak) WKWebView* webView;
@property(nonatomic, readonly) const kellenglanz::platform::AppSetup* setup;
- (instancetype)initWithSetup:(const kellenglanz::platform::AppSetup*)setup;
@end

// The menu commands the menu bar sends to the application's delegate.
@interface KGAppDelegate (MenuCommands)
- (void)showAbout:(id)sender;
- (void)newRecipe:(id)sender;
- (void)printPage:(id)sender;
- (void)showInfo:(id)sender;
@end

namespace kellenglanz::platform::cocoa {

// The standard macOS menu bar (application, File, Edit, View, Window, Help)
// with the titles a German Mac gives these menus and items; the app's own
// commands go to `delegate`.
NSMenu* buildMainMenu(const AppSetup& setup, KGAppDelegate* delegate);

}  // namespace kellenglanz::platform::cocoa
