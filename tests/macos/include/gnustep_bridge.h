// Included before each source of the macOS layer: GNUstep's Foundation and
// AppKit, then what Apple's SDK declares and GNUstep's does not (or declares
// differently), for the parts the layer uses. Each entry names the Apple
// declaration it follows; docs/macos.md lists them as the known differences.
#pragma once
#import <Foundation/Foundation.h>
#import <AppKit/AppKit.h>
#include <stdint.h>

#ifndef API_AVAILABLE
#define API_AVAILABLE(...)
#endif

// Apple's nil is nullptr in C++ (it converts to SEL and to block types);
// GNUstep's is an id, which C++ does not convert to SEL.
#undef nil
#define nil nullptr
#undef Nil
#define Nil nullptr

// Foundation: - (NSString *)valueForHTTPHeaderField:(NSString *)field;  (NSHTTPURLResponse, macOS 10.15)
@interface NSHTTPURLResponse (KGAppleSDK)
- (NSString*)valueForHTTPHeaderField:(NSString*)field;
@end

// Grand Central Dispatch as Foundation brings it in on Apple
// (developer.apple.com/documentation/dispatch).
// typedef uint64_t dispatch_time_t;
typedef uint64_t dispatch_time_t;
// typedef void (^dispatch_block_t)(void);
typedef void (^dispatch_block_t)(void);
// typedef NSObject<OS_dispatch_queue> *dispatch_queue_t;
@protocol OS_dispatch_queue <NSObject>
@end
typedef NSObject<OS_dispatch_queue>* dispatch_queue_t;
// #define DISPATCH_TIME_NOW (0ull)
#define DISPATCH_TIME_NOW (0ull)
// #define NSEC_PER_MSEC 1000000ull
#define NSEC_PER_MSEC 1000000ull
extern "C" {
// dispatch_time_t dispatch_time(dispatch_time_t when, int64_t delta);
dispatch_time_t dispatch_time(dispatch_time_t when, int64_t delta);
// void dispatch_after(dispatch_time_t when, dispatch_queue_t queue, dispatch_block_t block);
void dispatch_after(dispatch_time_t when, dispatch_queue_t queue, dispatch_block_t block);
// dispatch_queue_main_t dispatch_get_main_queue(void);
dispatch_queue_t dispatch_get_main_queue(void);
}

// AppKit: NSPrintInfoAttributeKey const NSPrintJobSavingURL;  (macOS 10.4)
APPKIT_EXPORT NSString* const NSPrintJobSavingURL;

// AppKit: NSAboutPanelOptionKey const NSAboutPanelOptionApplicationName, NSAboutPanelOptionApplicationVersion;  (macOS 10.13)
APPKIT_EXPORT NSString* const NSAboutPanelOptionApplicationName;
APPKIT_EXPORT NSString* const NSAboutPanelOptionApplicationVersion;

// GNUstep's GUI library 0.32 (Debian 13) has the names of macOS 10.12 below
// itself; 0.29 (Debian 12) has only the older ones, so they are declared for
// releases before 0.30.
#include <GNUstepGUI/GSVersion.h>
#if GNUSTEP_GUI_MAJOR_VERSION == 0 && GNUSTEP_GUI_MINOR_VERSION < 30
// AppKit: NSEventModifierFlagCommand, ...Option, ...Shift, ...Control  (macOS 10.12; GNUstep has the older *KeyMask names)
static const NSEventModifierFlags NSEventModifierFlagCommand = NSCommandKeyMask;
static const NSEventModifierFlags NSEventModifierFlagOption = NSAlternateKeyMask;
static const NSEventModifierFlags NSEventModifierFlagShift = NSShiftKeyMask;
static const NSEventModifierFlags NSEventModifierFlagControl = NSControlKeyMask;

// AppKit: NSBitmapFormatAlphaNonpremultiplied  (macOS 10.12; GNUstep: NSAlphaNonpremultipliedBitmapFormat)
static const NSBitmapFormat NSBitmapFormatAlphaNonpremultiplied = NSAlphaNonpremultipliedBitmapFormat;
#endif

// AppKit: - (NSMenuItem *)addItemWithTitle:(NSString *)string action:(SEL)selector keyEquivalent:(NSString *)charCode;
// (GNUstep returns id<NSMenuItem>; AppKit/NSMenu.h here renames its declaration)
@interface NSMenu (KGAppleSDK)
- (NSMenuItem*)addItemWithTitle:(NSString*)string action:(SEL)selector keyEquivalent:(NSString*)charCode;
@end

// AppKit: @property(copy) NSUserInterfaceItemIdentifier identifier;  (NSUserInterfaceItemIdentification, macOS 10.7)
@interface NSMenuItem (KGAppleSDK)
@property(copy) NSString* identifier;
@end

// AppKit: - (void)willOpenMenu:(NSMenu *)menu withEvent:(NSEvent *)event;  (NSView, macOS 10.11)
@interface NSView (KGAppleSDK)
- (void)willOpenMenu:(NSMenu*)menu withEvent:(NSEvent*)event;
@end

// AppKit: @property(strong) NSMenu *helpMenu;  (macOS 10.6)
// AppKit: - (BOOL)setActivationPolicy:(NSApplicationActivationPolicy)activationPolicy;  (macOS 10.6)
@interface NSApplication (KGAppleSDK)
@property(strong) NSMenu* helpMenu;
- (BOOL)setActivationPolicy:(NSApplicationActivationPolicy)activationPolicy;
@end

// AppKit: @interface NSWorkspaceOpenConfiguration : NSObject <NSCopying>  (macOS 10.15)
// + (instancetype)configuration;
@interface NSWorkspaceOpenConfiguration : NSObject
+ (instancetype)configuration;
@end

// AppKit: - (void)openURL:(NSURL *)url configuration:(NSWorkspaceOpenConfiguration *)configuration
//           completionHandler:(void (^)(NSRunningApplication *app, NSError *error))completionHandler;  (macOS 10.15)
@class NSRunningApplication;
@interface NSWorkspace (KGAppleSDK)
- (void)openURL:(NSURL*)url
        configuration:(NSWorkspaceOpenConfiguration*)configuration
    completionHandler:(void (^)(NSRunningApplication* app, NSError* error))completionHandler;
@end

// AppKit: - (void)toggleFullScreen:(id)sender;  (NSWindow, macOS 10.7)
@interface NSWindow (KGAppleSDK)
- (void)toggleFullScreen:(id)sender;
@end

// The action the standard Edit menu's Redo item sends along the responder
// chain (AppKit's menu templates name it; the web view answers it). GNUstep
// declares undo: on NSWindow but redo: nowhere.
@interface NSResponder (KGResponderActions)
- (void)redo:(id)sender;
@end

// Foundation: NSURLSession and its data task and delegates  (macOS 10.9).
// Debian builds GNUstep's Foundation without them (GS_HAVE_NSURLSESSION 0);
// declared here for what the layer uses.
#if !GS_HAVE_NSURLSESSION
// typedef NS_ENUM(NSInteger, NSURLSessionResponseDisposition) { ...Cancel = 0, ...Allow = 1, ... };
typedef NS_ENUM(NSInteger, NSURLSessionResponseDisposition) {
  NSURLSessionResponseCancel = 0,
  NSURLSessionResponseAllow = 1,
  NSURLSessionResponseBecomeDownload = 2,
  NSURLSessionResponseBecomeStream = 3,
};
// @interface NSURLSessionTask : NSObject <NSCopying, NSProgressReporting>
// - (void)resume; - (void)cancel; @property(readonly, copy) NSURLResponse *response;
@interface NSURLSessionTask : NSObject
- (void)resume;
- (void)cancel;
@property(readonly, copy) NSURLResponse* response;
@end
// @interface NSURLSessionDataTask : NSURLSessionTask
@interface NSURLSessionDataTask : NSURLSessionTask
@end
// @interface NSURLSessionConfiguration : NSObject <NSCopying>
// @property(class, readonly, strong) NSURLSessionConfiguration *defaultSessionConfiguration;
// @property BOOL HTTPShouldSetCookies; @property(strong) NSHTTPCookieStorage *HTTPCookieStorage;
// @property(strong) NSURLCache *URLCache; @property NSURLRequestCachePolicy requestCachePolicy;
@interface NSURLSessionConfiguration : NSObject
@property(class, readonly, strong) NSURLSessionConfiguration* defaultSessionConfiguration;
@property BOOL HTTPShouldSetCookies;
@property(strong) NSHTTPCookieStorage* HTTPCookieStorage;
@property(strong) NSURLCache* URLCache;
@property NSURLRequestCachePolicy requestCachePolicy;
@end
@class NSURLSession;
// @protocol NSURLSessionDelegate <NSObject>
@protocol NSURLSessionDelegate <NSObject>
@end
// @protocol NSURLSessionTaskDelegate <NSURLSessionDelegate>
// - URLSession:task:willPerformHTTPRedirection:newRequest:completionHandler:, - URLSession:task:didCompleteWithError:
@protocol NSURLSessionTaskDelegate <NSURLSessionDelegate>
@optional
- (void)URLSession:(NSURLSession*)session
                          task:(NSURLSessionTask*)task
    willPerformHTTPRedirection:(NSHTTPURLResponse*)response
                    newRequest:(NSURLRequest*)request
             completionHandler:(void (^)(NSURLRequest*))completionHandler;
- (void)URLSession:(NSURLSession*)session task:(NSURLSessionTask*)task didCompleteWithError:(NSError*)error;
@end
// @protocol NSURLSessionDataDelegate <NSURLSessionTaskDelegate>
// - URLSession:dataTask:didReceiveResponse:completionHandler:, - URLSession:dataTask:didReceiveData:
@protocol NSURLSessionDataDelegate <NSURLSessionTaskDelegate>
@optional
- (void)URLSession:(NSURLSession*)session
              dataTask:(NSURLSessionDataTask*)dataTask
    didReceiveResponse:(NSURLResponse*)response
     completionHandler:(void (^)(NSURLSessionResponseDisposition disposition))completionHandler;
- (void)URLSession:(NSURLSession*)session dataTask:(NSURLSessionDataTask*)dataTask didReceiveData:(NSData*)data;
@end
// @interface NSURLSession : NSObject
// + (NSURLSession *)sessionWithConfiguration:(NSURLSessionConfiguration *)configuration
//     delegate:(id<NSURLSessionDelegate>)delegate delegateQueue:(NSOperationQueue *)queue;
// - (NSURLSessionDataTask *)dataTaskWithRequest:(NSURLRequest *)request; - (void)finishTasksAndInvalidate;
@interface NSURLSession : NSObject
+ (NSURLSession*)sessionWithConfiguration:(NSURLSessionConfiguration*)configuration
                                 delegate:(id<NSURLSessionDelegate>)delegate
                            delegateQueue:(NSOperationQueue*)queue;
- (NSURLSessionDataTask*)dataTaskWithRequest:(NSURLRequest*)request;
- (void)finishTasksAndInvalidate;
@end
#endif
