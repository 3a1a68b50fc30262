// Printing on macOS: the page script of print_bridge.hpp sends
// window.print() to KGPrintHandler, which prints the web view through its
// NSPrintOperation with the system's print panel (which saves as PDF too);
// test builds given a PDF file save into it without the panel. Only the
// application's own page, in the main frame, prints. Built with ARC.
#import <Cocoa/Cocoa.h>
#import <WebKit/WebKit.h>

#include <string>

#include "cocoa_window.hpp"
#include "platform.hpp"
#include "web_view_policy.hpp"

using kellenglanz::LogLevel;
using kellenglanz::platform::AppSetup;
using kellenglanz::platform::cocoa::ns;

@implementation KGPrintHandler {
  const AppSetup* _setup;
}

- (instancetype)initWithSetup:(const AppSetup*)setup {
  if ((self = [super init])) _setup = setup;
  return self;
}

- (void)userContentController:(WKUserContentController*)controller didReceiveScriptMessage:(WKScriptMessage*)message {
  // Only the application's own page, in the main frame, prints.
  if (!message.frameInfo.isMainFrame ||
      !kellenglanz::isAppUrl(kellenglanz::platform::cocoa::senderOrigin(message), _setup->appOrigin)) {
    kellenglanz::platform::writeLog(LogLevel::Warning, "printing: refused a request from a page outside the application");
    return;
  }
  WKWebView* webView = message.webView;
  if (!webView.window) return;

  NSPrintInfo* info = [[NSPrintInfo sharedPrintInfo] copy];
  const bool toFile = !_setup->printToPdf.empty();
  if (toFile) {
    info.jobDisposition = NSPrintSaveJob;
    info.dictionary[NSPrintJobSavingURL] = [NSURL fileURLWithPath:ns(_setup->printToPdf)];
  }
  NSPrintOperation* operation = [webView printOperationWithPrintInfo:info];
  if (!operation) {
    kellenglanz::platform::writeLog(LogLevel::Warning, "printing: the web view offers no print operation");
    return;
  }
  operation.showsPrintPanel = toFile ? NO : YES;
  operation.showsProgressPanel = toFile ? NO : YES;
  // The web view's print operation draws blank pages while its view has no size.
  operation.view.frame = webView.bounds;
  [operation runOperationModalForWindow:webView.window
                               delegate:self
                         didRunSelector:@selector(printOperationDidRun:success:contextInfo:)
                            contextInfo:nullptr];
}

- (void)printOperationDidRun:(NSPrintOperation*)operation success:(BOOL)success contextInfo:(void*)contextInfo {
  if (!success) {
    kellenglanz::platform::writeLog(LogLevel::Info, "printing: cancelled or failed");
    return;
  }
  // The next print panel starts from what this one was left with (printer,
  // paper, orientation), as on Linux; a test build's file job is not kept.
  if (_setup->printToPdf.empty()) NSPrintInfo.sharedPrintInfo = operation.printInfo;
}

@end
