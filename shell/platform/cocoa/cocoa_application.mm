// macOS window platform: AppKit with a WKWebView. Builds the one window
// with its menu bar (cocoa_menu.mm) and web view, and turns the web view's
// delegate calls into calls of the AppSetup's hooks: the application
// scheme, the page-to-shell channel, navigations, answers, downloads,
// permissions and the end of the content process. Printing is in
// cocoa_print.mm, opening links outside in cocoa_links.mm. Built with ARC.
#import <Cocoa/Cocoa.h>
#import <WebKit/WebKit.h>

#include <cstring>
#include <memory>
#include <string>

#include "cocoa_window.hpp"
#include "language.hpp"
#include "platform.hpp"
#include "print_bridge.hpp"

using kellenglanz::LogLevel;
using kellenglanz::platform::AppSetup;
using kellenglanz::platform::NavigationDecision;
using kellenglanz::platform::NavigationRequest;
using kellenglanz::platform::NavigationTrigger;
using kellenglanz::platform::PermissionKind;
using kellenglanz::platform::RecoveryStep;
using kellenglanz::platform::Response;
using kellenglanz::platform::ResponseInfo;
using kellenglanz::platform::cocoa::ns;
using kellenglanz::platform::cocoa::utf8;

// Answers the application scheme from the asset handler.
@interface KGSchemeHandler : NSObject <WKURLSchemeHandler>
- (instancetype)initWithSetup:(const AppSetup*)setup;
@end

@implementation KGSchemeHandler {
  const AppSetup* _setup;
}

- (instancetype)initWithSetup:(const AppSetup*)setup {
  if ((self = [super init])) _setup = setup;
  return self;
}

- (void)webView:(WKWebView*)webView startURLSchemeTask:(id<WKURLSchemeTask>)task {
  NSURL* url = task.request.URL;
  const Response r = _setup->serve(utf8(url.absoluteString));
  NSMutableDictionary<NSString*, NSString*>* headers = [NSMutableDictionary dictionary];
  for (const auto& [name, value] : r.headers) headers[ns(name)] = ns(value);
  NSHTTPURLResponse* response = [[NSHTTPURLResponse alloc] initWithURL:url
                                                            statusCode:r.status
                                                           HTTPVersion:@"HTTP/1.1"
                                                          headerFields:headers];
  [task didReceiveResponse:response];
  [task didReceiveData:[NSData dataWithBytes:r.body.data() length:r.body.size()]];
  [task didFinish];
}

- (void)webView:(WKWebView*)webView stopURLSchemeTask:(id<WKURLSchemeTask>)task {
  // Every task is answered at once in startURLSchemeTask; nothing to stop.
}

@end

// The page-to-shell channel: the link opener's (AppSetup::onMessage).
@interface KGMessageHandler : NSObject <WKScriptMessageHandler>
- (instancetype)initWithSetup:(const AppSetup*)setup;
@end

@implementation KGMessageHandler {
  const AppSetup* _setup;
}

- (instancetype)initWithSetup:(const AppSetup*)setup {
  if ((self = [super init])) _setup = setup;
  return self;
}

- (void)userContentController:(WKUserContentController*)controller didReceiveScriptMessage:(WKScriptMessage*)message {
  // The shell's script posts {origin, body}; the origin it reports is not
  // needed here, since WebKit names the frame that posted.
  std::string body;
  if ([message.body isKindOfClass:[NSDictionary class]]) {
    id text = ((NSDictionary*)message.body)[@"body"];
    if ([text isKindOfClass:[NSString class]]) body = utf8(text);
  }
  _setup->onMessage(body, kellenglanz::platform::cocoa::senderOrigin(message));
}

@end

// Web view UI: no new windows, the native open panel for file inputs,
// window.close() closes the window, no page permissions.
@interface KGUIDelegate : NSObject <WKUIDelegate>
- (instancetype)initWithSetup:(const AppSetup*)setup;
@end

@implementation KGUIDelegate {
  const AppSetup* _setup;
}

- (instancetype)initWithSetup:(const AppSetup*)setup {
  if ((self = [super init])) _setup = setup;
  return self;
}

- (WKWebView*)webView:(WKWebView*)webView
    createWebViewWithConfiguration:(WKWebViewConfiguration*)configuration
               forNavigationAction:(WKNavigationAction*)navigationAction
                    windowFeatures:(WKWindowFeatures*)windowFeatures {
  return nil;
}

- (void)webView:(WKWebView*)webView
    runOpenPanelWithParameters:(WKOpenPanelParameters*)parameters
              initiatedByFrame:(WKFrameInfo*)frame
             completionHandler:(void (^)(NSArray<NSURL*>* URLs))completionHandler {
  NSOpenPanel* panel = [NSOpenPanel openPanel];
  panel.canChooseFiles = YES;
  panel.canChooseDirectories = parameters.allowsDirectories;
  panel.allowsMultipleSelection = parameters.allowsMultipleSelection;
  [panel beginSheetModalForWindow:webView.window
                completionHandler:^(NSModalResponse result) {
                  completionHandler(result == NSModalResponseOK ? panel.URLs : nil);
                }];
}

- (void)webViewDidClose:(WKWebView*)webView {
  [webView.window performClose:nil];
}

// Camera and microphone are denied explicitly instead of prompting.
- (void)webView:(WKWebView*)webView
    requestMediaCapturePermissionForOrigin:(WKSecurityOrigin*)origin
                          initiatedByFrame:(WKFrameInfo*)frame
                                      type:(WKMediaCaptureType)type
                           decisionHandler:(void (^)(WKPermissionDecision decision))decisionHandler
    API_AVAILABLE(macos(12.0)) {
  decisionHandler(_setup->grantPermission(PermissionKind::Media) ? WKPermissionDecisionGrant
                                                                : WKPermissionDecisionDeny);
}

@end

// Where the web view may go, what it shows, downloads, and the end of its
// content process; every decision is the shell's platform-free one.
@interface KGNavigationDelegate : NSObject <WKNavigationDelegate>
- (instancetype)initWithSetup:(const AppSetup*)setup;
@end

@implementation KGNavigationDelegate {
  const AppSetup* _setup;
  // Counts the ends of the content process, so that a pending reload of an
  // earlier end does nothing.
  NSUInteger _ends;
}

- (instancetype)initWithSetup:(const AppSetup*)setup {
  if ((self = [super init])) _setup = setup;
  return self;
}

static NavigationTrigger triggerOf(WKNavigationType type) {
  switch (type) {
    case WKNavigationTypeLinkActivated: return NavigationTrigger::Link;
    case WKNavigationTypeFormSubmitted:
    case WKNavigationTypeFormResubmitted: return NavigationTrigger::FormSubmission;
    case WKNavigationTypeBackForward: return NavigationTrigger::BackForward;
    case WKNavigationTypeReload: return NavigationTrigger::Reload;
    case WKNavigationTypeOther: break;
  }
  return NavigationTrigger::Other;
}

- (void)webView:(WKWebView*)webView
    decidePolicyForNavigationAction:(WKNavigationAction*)action
                    decisionHandler:(void (^)(WKNavigationActionPolicy))decisionHandler {
  const std::string url = utf8(action.request.URL.absoluteString);
  if (@available(macOS 11.3, *)) {
    if (action.shouldPerformDownload && !_setup->allowDownload(url)) {
      decisionHandler(WKNavigationActionPolicyCancel);
      return;
    }
  }
  NavigationRequest request;
  request.url = url;
  request.newWindow = action.targetFrame == nil;
  request.subframe = action.targetFrame != nil && !action.targetFrame.isMainFrame;
  request.trigger = triggerOf(action.navigationType);
  // WKWebView reports no user gesture; a link activation is the user's.
  request.userGesture = action.navigationType == WKNavigationTypeLinkActivated;
  decisionHandler(_setup->decideNavigation(request) == NavigationDecision::Allow ? WKNavigationActionPolicyAllow
                                                                                 : WKNavigationActionPolicyCancel);
}

- (void)webView:(WKWebView*)webView
    decidePolicyForNavigationResponse:(WKNavigationResponse*)navigationResponse
                      decisionHandler:(void (^)(WKNavigationResponsePolicy))decisionHandler {
  ResponseInfo info;
  info.url = utf8(navigationResponse.response.URL.absoluteString);
  info.canShow = navigationResponse.canShowMIMEType;
  if ([navigationResponse.response isKindOfClass:[NSHTTPURLResponse class]]) {
    NSString* disposition =
        [(NSHTTPURLResponse*)navigationResponse.response valueForHTTPHeaderField:@"Content-Disposition"];
    info.attachment = disposition && [disposition.lowercaseString hasPrefix:@"attachment"];
  }
  decisionHandler(_setup->showResponse(info) ? WKNavigationResponsePolicyAllow : WKNavigationResponsePolicyCancel);
}

- (void)webView:(WKWebView*)webView
    navigationAction:(WKNavigationAction*)navigationAction
    didBecomeDownload:(WKDownload*)download API_AVAILABLE(macos(11.3)) {
  if (!_setup->allowDownload(utf8(navigationAction.request.URL.absoluteString))) [download cancel:nil];
}

- (void)webView:(WKWebView*)webView
    navigationResponse:(WKNavigationResponse*)navigationResponse
     didBecomeDownload:(WKDownload*)download API_AVAILABLE(macos(11.3)) {
  if (!_setup->allowDownload(utf8(navigationResponse.response.URL.absoluteString))) [download cancel:nil];
}

// The content process crashed or was killed: reload after a pause that grows
// with each end, or show the app's error page when it keeps ending.
- (void)webViewWebContentProcessDidTerminate:(WKWebView*)webView {
  // WebKit names no reason here, unlike the Linux layer's engine.
  kellenglanz::platform::writeLog(LogLevel::Warning, "web process ended");
  const RecoveryStep step = _setup->onContentProcessGone();
  const NSUInteger end = ++_ends;
  if (!step.reload) {
    [webView loadHTMLString:ns(step.errorPage) baseURL:nil];
    return;
  }
  __weak WKWebView* view = webView;
  __weak KGNavigationDelegate* weakSelf = self;
  dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(step.delayMs) * NSEC_PER_MSEC),
                 dispatch_get_main_queue(), ^{
                   KGNavigationDelegate* strongSelf = weakSelf;
                   if (strongSelf && strongSelf->_ends == end) [view reload];
                 });
}

@end

// The web view without the context menu items that would download or open
// another window, which do nothing here. WebKit names them by these
// identifiers.
@interface KGWebView : WKWebView
@end

@implementation KGWebView

- (void)willOpenMenu:(NSMenu*)menu withEvent:(NSEvent*)event {
  static NSSet<NSString*>* const refused = [NSSet setWithArray:@[
    @"WKMenuItemIdentifierDownloadLinkedFile", @"WKMenuItemIdentifierDownloadImage",
    @"WKMenuItemIdentifierDownloadMedia", @"WKMenuItemIdentifierOpenLinkInNewWindow",
    @"WKMenuItemIdentifierOpenImageInNewWindow", @"WKMenuItemIdentifierOpenMediaInNewWindow",
    @"WKMenuItemIdentifierOpenFrameInNewWindow"
  ]];
  for (NSMenuItem* item in [menu.itemArray copy])
    if (item.identifier && [refused containsObject:item.identifier]) [menu removeItem:item];
  [super willOpenMenu:menu withEvent:event];
}

@end

// Ends the program when its one window has closed. The menu commands it
// answers are in cocoa_menu.mm.
@implementation KGAppDelegate

- (instancetype)initWithSetup:(const AppSetup*)setup {
  if ((self = [super init])) _setup = setup;
  return self;
}

- (BOOL)applicationShouldTerminateAfterLastWindowClosed:(NSApplication*)sender {
  return YES;
}

@end

namespace kellenglanz::platform {
namespace {

NSImage* iconImage(const AppSetup& setup) {
  const auto size = static_cast<NSInteger>(setup.iconSize);
  if (size <= 0 || setup.iconRgba.size() != static_cast<std::size_t>(size * size * 4)) return nil;
  NSBitmapImageRep* rep = [[NSBitmapImageRep alloc] initWithBitmapDataPlanes:nullptr
                                                                   pixelsWide:size
                                                                   pixelsHigh:size
                                                                bitsPerSample:8
                                                              samplesPerPixel:4
                                                                     hasAlpha:YES
                                                                     isPlanar:NO
                                                               colorSpaceName:NSDeviceRGBColorSpace
                                                                  bitmapFormat:NSBitmapFormatAlphaNonpremultiplied
                                                                  bytesPerRow:size * 4
                                                                 bitsPerPixel:32];
  std::memcpy(rep.bitmapData, setup.iconRgba.data(), setup.iconRgba.size());
  NSImage* image = [[NSImage alloc] initWithSize:NSMakeSize(size, size)];
  [image addRepresentation:rep];
  return image;
}

// Everything that must live as long as the program.
struct State {
  AppSetup setup;
  KGAppDelegate* appDelegate = nil;
  KGSchemeHandler* schemeHandler = nil;
  KGMessageHandler* messageHandler = nil;
  KGPrintHandler* printHandler = nil;
  KGUIDelegate* uiDelegate = nil;
  KGNavigationDelegate* navigationDelegate = nil;
  NSWindow* window = nil;
  WKWebView* webView = nil;
};

class CocoaApplication final : public Application {
 public:
  explicit CocoaApplication(std::unique_ptr<State> state) : state_(std::move(state)) {}
  int run() override {
    // -run returns only after -stop:; -terminate: (Quit, or the last window
    // closing) ends the process with status 0 from inside the loop.
    [NSApp run];
    return 0;
  }

 private:
  std::unique_ptr<State> state_;
};

}  // namespace

BuildResult createApplication(const AppSetup& setup) {
  @autoreleasepool {
    auto state = std::make_unique<State>();
    state->setup = setup;
    State* s = state.get();

    // The interface speaks German whatever the system's languages are: the
    // web view (its form messages, navigator.languages, Accept-Language)
    // and AppKit's own panels read AppleLanguages, set here in the argument
    // domain, which holds for this process alone (programs it opens keep
    // the user's languages), before either starts.
    NSUserDefaults* defaults = NSUserDefaults.standardUserDefaults;
    NSMutableDictionary* arguments =
        [[defaults volatileDomainForName:NSArgumentDomain] mutableCopy] ?: [NSMutableDictionary dictionary];
    NSMutableArray* languages = [NSMutableArray array];
    for (const auto& name : kellenglanz::language::kWebViewLanguages) [languages addObject:ns(name)];
    arguments[@"AppleLanguages"] = languages;
    [defaults setVolatileDomain:arguments forName:NSArgumentDomain];

    [NSApplication sharedApplication];
    [NSApp setActivationPolicy:NSApplicationActivationPolicyRegular];
    s->appDelegate = [[KGAppDelegate alloc] initWithSetup:&s->setup];
    NSApp.delegate = s->appDelegate;
    NSApp.mainMenu = cocoa::buildMainMenu(s->setup, s->appDelegate);
    if (NSBundle.mainBundle.bundleIdentifier == nil) {
      // Not started from the .app bundle: use the built-in icon.
      if (NSImage* icon = iconImage(s->setup)) NSApp.applicationIconImage = icon;
    }
    if (setup.automation) writeLog(LogLevel::Warning, "--automation is not supported on macOS; ignored");

    WKWebViewConfiguration* configuration = [[WKWebViewConfiguration alloc] init];
    // The default data store keeps local storage and cookies on disk, in
    // the folder of the application's bundle identifier.
    configuration.websiteDataStore = [WKWebsiteDataStore defaultDataStore];
    s->schemeHandler = [[KGSchemeHandler alloc] initWithSetup:&s->setup];
    [configuration setURLSchemeHandler:s->schemeHandler forURLScheme:ns(setup.scheme)];
    // The shell's scripts and its channel live in a content world of their
    // own: the page's scripts share the documents but cannot post to the
    // channel. Messages are judged by the security origin of the frame that
    // posted them.
    WKContentWorld* world = [WKContentWorld worldWithName:ns(setup.scriptWorld)];
    WKUserContentController* content = [[WKUserContentController alloc] init];
    for (const auto& source : setup.documentStartScripts) {
      WKUserScript* script = [[WKUserScript alloc] initWithSource:ns(source)
                                                    injectionTime:WKUserScriptInjectionTimeAtDocumentStart
                                                 forMainFrameOnly:NO
                                                   inContentWorld:world];
      [content addUserScript:script];
    }
    s->messageHandler = [[KGMessageHandler alloc] initWithSetup:&s->setup];
    [content addScriptMessageHandler:s->messageHandler contentWorld:world name:ns(setup.messageChannel)];
    [content addUserScript:[[WKUserScript alloc] initWithSource:ns(std::string(kellenglanz::platform::kPrintScript))
                                                  injectionTime:WKUserScriptInjectionTimeAtDocumentStart
                                               forMainFrameOnly:YES]];
    s->printHandler = [[KGPrintHandler alloc] initWithSetup:&s->setup];
    [content addScriptMessageHandler:s->printHandler name:ns(std::string(kellenglanz::page_channels::kPrint))];
    configuration.userContentController = content;
    configuration.preferences.javaScriptCanOpenWindowsAutomatically = NO;
    // The Linux layer's engine settings have nothing to set here: WKWebView
    // always composites with Core Animation on the Mac's graphics processor,
    // and it leaves the sizes of its caches to the system.

    const NSRect frame = NSMakeRect(0, 0, setup.window.width, setup.window.height);
    s->webView = [[KGWebView alloc] initWithFrame:frame configuration:configuration];
    if (!s->webView) return {nullptr, "the web view could not be created"};
    s->appDelegate.webView = s->webView;
    s->webView.allowsLinkPreview = setup.window.linkPreview ? YES : NO;
    s->webView.allowsMagnification = NO;
    s->uiDelegate = [[KGUIDelegate alloc] initWithSetup:&s->setup];
    s->webView.UIDelegate = s->uiDelegate;
    s->navigationDelegate = [[KGNavigationDelegate alloc] initWithSetup:&s->setup];
    s->webView.navigationDelegate = s->navigationDelegate;

    NSWindowStyleMask style = NSWindowStyleMaskTitled | NSWindowStyleMaskClosable | NSWindowStyleMaskMiniaturizable;
    if (setup.window.resizable) style |= NSWindowStyleMaskResizable;
    s->window = [[NSWindow alloc] initWithContentRect:frame
                                            styleMask:style
                                              backing:NSBackingStoreBuffered
                                                defer:NO];
    if (!s->window) return {nullptr, "the window could not be created"};
    s->window.releasedWhenClosed = NO;
    s->window.title = ns(setup.window.title);
    s->window.contentMinSize = NSMakeSize(setup.window.minWidth, setup.window.minHeight);
    s->window.collectionBehavior = NSWindowCollectionBehaviorFullScreenPrimary;
    s->window.contentView = s->webView;

    if (setup.failBeforeShow)
      return {nullptr, "the window could not be set up (failure requested by --fail-startup=app)"};

    NSURL* start = [NSURL URLWithString:ns(setup.startUrl)];
    if (!start) return {nullptr, "invalid start address " + setup.startUrl};
    [s->webView loadRequest:[NSURLRequest requestWithURL:start]];
    [s->window makeKeyAndOrderFront:nil];
    [NSApp activateIgnoringOtherApps:YES];
    return {std::make_unique<CocoaApplication>(std::move(state)), {}};
  }
}

}  // namespace kellenglanz::platform
