// Declarations of the WebKit classes, protocols, methods and constants the
// macOS layer uses, written from Apple's WebKit documentation
// (developer.apple.com/documentation/webkit), so that the layer can be
// compiled against GNUstep's Foundation and AppKit. Declarations only: the
// check compiles, it does not link. Each comment names the documented
// Objective-C signature the declaration follows. Add a declaration here when
// the layer starts to use another part of WebKit, never anything it does not use.
#pragma once
#import <AppKit/AppKit.h>

#ifndef API_AVAILABLE
#define API_AVAILABLE(...)
#endif

@class WKWebView;
@class WKFrameInfo;
@class WKNavigationAction;
@class WKNavigationResponse;
@class WKDownload;
@class WKNavigation;
@protocol WKURLSchemeHandler;
@protocol WKScriptMessageHandler;

// typedef NS_ENUM(NSInteger, WKNavigationType)
typedef NS_ENUM(NSInteger, WKNavigationType) {
  WKNavigationTypeLinkActivated,
  WKNavigationTypeFormSubmitted,
  WKNavigationTypeBackForward,
  WKNavigationTypeReload,
  WKNavigationTypeFormResubmitted,
  WKNavigationTypeOther = -1,
};

// typedef NS_ENUM(NSInteger, WKNavigationActionPolicy)
typedef NS_ENUM(NSInteger, WKNavigationActionPolicy) {
  WKNavigationActionPolicyCancel,
  WKNavigationActionPolicyAllow,
  WKNavigationActionPolicyDownload,
};

// typedef NS_ENUM(NSInteger, WKNavigationResponsePolicy)
typedef NS_ENUM(NSInteger, WKNavigationResponsePolicy) {
  WKNavigationResponsePolicyCancel,
  WKNavigationResponsePolicyAllow,
  WKNavigationResponsePolicyDownload,
};

// typedef NS_ENUM(NSInteger, WKUserScriptInjectionTime)
typedef NS_ENUM(NSInteger, WKUserScriptInjectionTime) {
  WKUserScriptInjectionTimeAtDocumentStart,
  WKUserScriptInjectionTimeAtDocumentEnd,
};

// typedef NS_ENUM(NSInteger, WKMediaCaptureType)
typedef NS_ENUM(NSInteger, WKMediaCaptureType) {
  WKMediaCaptureTypeCamera,
  WKMediaCaptureTypeMicrophone,
  WKMediaCaptureTypeCameraAndMicrophone,
};

// typedef NS_ENUM(NSInteger, WKPermissionDecision)
typedef NS_ENUM(NSInteger, WKPermissionDecision) {
  WKPermissionDecisionPrompt,
  WKPermissionDecisionGrant,
  WKPermissionDecisionDeny,
};

// @interface WKNavigation : NSObject
@interface WKNavigation : NSObject
@end

// @interface WKSecurityOrigin : NSObject
@interface WKSecurityOrigin : NSObject
// @property(nonatomic, readonly, copy) NSString *protocol;
@property(nonatomic, readonly, copy) NSString* protocol;
// @property(nonatomic, readonly, copy) NSString *host;
@property(nonatomic, readonly, copy) NSString* host;
// @property(nonatomic, readonly) NSInteger port;
@property(nonatomic, readonly) NSInteger port;
@end

// @interface WKFrameInfo : NSObject <NSCopying>
@interface WKFrameInfo : NSObject <NSCopying>
// @property(nonatomic, readonly, getter=isMainFrame) BOOL mainFrame;
@property(nonatomic, readonly, getter=isMainFrame) BOOL mainFrame;
// @property(nonatomic, readonly) WKSecurityOrigin *securityOrigin;
@property(nonatomic, readonly) WKSecurityOrigin* securityOrigin;
@end

// @interface WKContentWorld : NSObject
@interface WKContentWorld : NSObject
// + (WKContentWorld *)worldWithName:(NSString *)name;
+ (WKContentWorld*)worldWithName:(NSString*)name;
@end

// @interface WKScriptMessage : NSObject
@interface WKScriptMessage : NSObject
// @property(nonatomic, readonly, copy) id body;
@property(nonatomic, readonly, copy) id body;
// @property(nonatomic, readonly, weak) WKWebView *webView;
@property(nonatomic, readonly, weak) WKWebView* webView;
// @property(nonatomic, readonly, copy) WKFrameInfo *frameInfo;
@property(nonatomic, readonly, copy) WKFrameInfo* frameInfo;
@end

// @interface WKUserScript : NSObject <NSCopying>
@interface WKUserScript : NSObject <NSCopying>
// - (instancetype)initWithSource:(NSString *)source injectionTime:(WKUserScriptInjectionTime)injectionTime forMainFrameOnly:(BOOL)forMainFrameOnly;
- (instancetype)initWithSource:(NSString*)source
                 injectionTime:(WKUserScriptInjectionTime)injectionTime
              forMainFrameOnly:(BOOL)forMainFrameOnly;
// - (instancetype)initWithSource:(NSString *)source injectionTime:(WKUserScriptInjectionTime)injectionTime forMainFrameOnly:(BOOL)forMainFrameOnly inContentWorld:(WKContentWorld *)contentWorld;
- (instancetype)initWithSource:(NSString*)source
                 injectionTime:(WKUserScriptInjectionTime)injectionTime
              forMainFrameOnly:(BOOL)forMainFrameOnly
                inContentWorld:(WKContentWorld*)contentWorld;
@end

// @interface WKUserContentController : NSObject <NSSecureCoding>
@interface WKUserContentController : NSObject
// - (void)addUserScript:(WKUserScript *)userScript;
- (void)addUserScript:(WKUserScript*)userScript;
// - (void)addScriptMessageHandler:(id<WKScriptMessageHandler>)scriptMessageHandler name:(NSString *)name;
- (void)addScriptMessageHandler:(id<WKScriptMessageHandler>)scriptMessageHandler name:(NSString*)name;
// - (void)addScriptMessageHandler:(id<WKScriptMessageHandler>)scriptMessageHandler contentWorld:(WKContentWorld *)world name:(NSString *)name;
- (void)addScriptMessageHandler:(id<WKScriptMessageHandler>)scriptMessageHandler
                   contentWorld:(WKContentWorld*)world
                           name:(NSString*)name;
@end

// @interface WKPreferences : NSObject <NSSecureCoding>
@interface WKPreferences : NSObject
// @property(nonatomic) BOOL javaScriptCanOpenWindowsAutomatically;
@property(nonatomic) BOOL javaScriptCanOpenWindowsAutomatically;
@end

// @interface WKWebsiteDataStore : NSObject <NSSecureCoding>
@interface WKWebsiteDataStore : NSObject
// + (WKWebsiteDataStore *)defaultDataStore;
+ (WKWebsiteDataStore*)defaultDataStore;
@end

// @interface WKWebViewConfiguration : NSObject <NSSecureCoding, NSCopying>
@interface WKWebViewConfiguration : NSObject <NSCopying>
// @property(nonatomic, strong) WKWebsiteDataStore *websiteDataStore;
@property(nonatomic, strong) WKWebsiteDataStore* websiteDataStore;
// @property(nonatomic, strong) WKUserContentController *userContentController;
@property(nonatomic, strong) WKUserContentController* userContentController;
// @property(nonatomic, strong) WKPreferences *preferences;
@property(nonatomic, strong) WKPreferences* preferences;
// - (void)setURLSchemeHandler:(id<WKURLSchemeHandler>)urlSchemeHandler forURLScheme:(NSString *)urlScheme;
- (void)setURLSchemeHandler:(id<WKURLSchemeHandler>)urlSchemeHandler forURLScheme:(NSString*)urlScheme;
@end

// @interface WKWindowFeatures : NSObject
@interface WKWindowFeatures : NSObject
@end

// @interface WKOpenPanelParameters : NSObject
@interface WKOpenPanelParameters : NSObject
// @property(nonatomic, readonly) BOOL allowsMultipleSelection;
@property(nonatomic, readonly) BOOL allowsMultipleSelection;
// @property(nonatomic, readonly) BOOL allowsDirectories;
@property(nonatomic, readonly) BOOL allowsDirectories;
@end

// @interface WKNavigationAction : NSObject
@interface WKNavigationAction : NSObject
// @property(nonatomic, readonly, copy) WKFrameInfo *targetFrame;
@property(nonatomic, readonly, copy) WKFrameInfo* targetFrame;
// @property(nonatomic, readonly) WKNavigationType navigationType;
@property(nonatomic, readonly) WKNavigationType navigationType;
// @property(nonatomic, readonly, copy) NSURLRequest *request;
@property(nonatomic, readonly, copy) NSURLRequest* request;
// @property(nonatomic, readonly) BOOL shouldPerformDownload;
@property(nonatomic, readonly) BOOL shouldPerformDownload API_AVAILABLE(macos(11.3));
@end

// @interface WKNavigationResponse : NSObject
@interface WKNavigationResponse : NSObject
// @property(nonatomic, readonly, copy) NSURLResponse *response;
@property(nonatomic, readonly, copy) NSURLResponse* response;
// @property(nonatomic, readonly) BOOL canShowMIMEType;
@property(nonatomic, readonly) BOOL canShowMIMEType;
@end

// @interface WKDownload : NSObject <NSProgressReporting>
@interface WKDownload : NSObject
// - (void)cancel:(void (^)(NSData *resumeData))completionHandler;
- (void)cancel:(void (^)(NSData* resumeData))completionHandler;
@end

// @protocol WKURLSchemeTask <NSObject>
@protocol WKURLSchemeTask <NSObject>
// @property(nonatomic, readonly, copy) NSURLRequest *request;
@property(nonatomic, readonly, copy) NSURLRequest* request;
// - (void)didReceiveResponse:(NSURLResponse *)response;
- (void)didReceiveResponse:(NSURLResponse*)response;
// - (void)didReceiveData:(NSData *)data;
- (void)didReceiveData:(NSData*)data;
// - (void)didFinish;
- (void)didFinish;
@end

// @protocol WKURLSchemeHandler <NSObject>
@protocol WKURLSchemeHandler <NSObject>
// - (void)webView:(WKWebView *)webView startURLSchemeTask:(id<WKURLSchemeTask>)urlSchemeTask;
- (void)webView:(WKWebView*)webView startURLSchemeTask:(id<WKURLSchemeTask>)urlSchemeTask;
// - (void)webView:(WKWebView *)webView stopURLSchemeTask:(id<WKURLSchemeTask>)urlSchemeTask;
- (void)webView:(WKWebView*)webView stopURLSchemeTask:(id<WKURLSchemeTask>)urlSchemeTask;
@end

// @protocol WKScriptMessageHandler <NSObject>
@protocol WKScriptMessageHandler <NSObject>
// - (void)userContentController:(WKUserContentController *)userContentController didReceiveScriptMessage:(WKScriptMessage *)message;
- (void)userContentController:(WKUserContentController*)userContentController
      didReceiveScriptMessage:(WKScriptMessage*)message;
@end

// @protocol WKUIDelegate <NSObject>
@protocol WKUIDelegate <NSObject>
@optional
// - (WKWebView *)webView:(WKWebView *)webView createWebViewWithConfiguration:(WKWebViewConfiguration *)configuration forNavigationAction:(WKNavigationAction *)navigationAction windowFeatures:(WKWindowFeatures *)windowFeatures;
- (WKWebView*)webView:(WKWebView*)webView
    createWebViewWithConfiguration:(WKWebViewConfiguration*)configuration
               forNavigationAction:(WKNavigationAction*)navigationAction
                    windowFeatures:(WKWindowFeatures*)windowFeatures;
// - (void)webViewDidClose:(WKWebView *)webView;
- (void)webViewDidClose:(WKWebView*)webView;
// - (void)webView:(WKWebView *)webView runOpenPanelWithParameters:(WKOpenPanelParameters *)parameters initiatedByFrame:(WKFrameInfo *)frame completionHandler:(void (^)(NSArray<NSURL *> *URLs))completionHandler;
- (void)webView:(WKWebView*)webView
    runOpenPanelWithParameters:(WKOpenPanelParameters*)parameters
              initiatedByFrame:(WKFrameInfo*)frame
             completionHandler:(void (^)(NSArray<NSURL*>* URLs))completionHandler;
// - (void)webView:(WKWebView *)webView requestMediaCapturePermissionForOrigin:(WKSecurityOrigin *)origin initiatedByFrame:(WKFrameInfo *)frame type:(WKMediaCaptureType)type decisionHandler:(void (^)(WKPermissionDecision decision))decisionHandler;
- (void)webView:(WKWebView*)webView
    requestMediaCapturePermissionForOrigin:(WKSecurityOrigin*)origin
                          initiatedByFrame:(WKFrameInfo*)frame
                                      type:(WKMediaCaptureType)type
                           decisionHandler:(void (^)(WKPermissionDecision decision))decisionHandler
    API_AVAILABLE(macos(12.0));
@end

// @protocol WKNavigationDelegate <NSObject>
@protocol WKNavigationDelegate <NSObject>
@optional
// - (void)webView:(WKWebView *)webView decidePolicyForNavigationAction:(WKNavigationAction *)navigationAction decisionHandler:(void (^)(WKNavigationActionPolicy))decisionHandler;
- (void)webView:(WKWebView*)webView
    decidePolicyForNavigationAction:(WKNavigationAction*)navigationAction
                    decisionHandler:(void (^)(WKNavigationActionPolicy))decisionHandler;
// - (void)webView:(WKWebView *)webView decidePolicyForNavigationResponse:(WKNavigationResponse *)navigationResponse decisionHandler:(void (^)(WKNavigationResponsePolicy))decisionHandler;
- (void)webView:(WKWebView*)webView
    decidePolicyForNavigationResponse:(WKNavigationResponse*)navigationResponse
                      decisionHandler:(void (^)(WKNavigationResponsePolicy))decisionHandler;
// - (void)webView:(WKWebView *)webView navigationAction:(WKNavigationAction *)navigationAction didBecomeDownload:(WKDownload *)download;
- (void)webView:(WKWebView*)webView
     navigationAction:(WKNavigationAction*)navigationAction
    didBecomeDownload:(WKDownload*)download API_AVAILABLE(macos(11.3));
// - (void)webView:(WKWebView *)webView navigationResponse:(WKNavigationResponse *)navigationResponse didBecomeDownload:(WKDownload *)download;
- (void)webView:(WKWebView*)webView
    navigationResponse:(WKNavigationResponse*)navigationResponse
     didBecomeDownload:(WKDownload*)download API_AVAILABLE(macos(11.3));
// - (void)webViewWebContentProcessDidTerminate:(WKWebView *)webView;
- (void)webViewWebContentProcessDidTerminate:(WKWebView*)webView;
@end

// @interface WKWebView : NSView
@interface WKWebView : NSView
// - (instancetype)initWithFrame:(CGRect)frame configuration:(WKWebViewConfiguration *)configuration;
- (instancetype)initWithFrame:(NSRect)frame configuration:(WKWebViewConfiguration*)configuration;
// @property(nonatomic, weak) id<WKUIDelegate> UIDelegate;
@property(nonatomic, weak) id<WKUIDelegate> UIDelegate;
// @property(nonatomic, weak) id<WKNavigationDelegate> navigationDelegate;
@property(nonatomic, weak) id<WKNavigationDelegate> navigationDelegate;
// @property(nonatomic) BOOL allowsLinkPreview;
@property(nonatomic) BOOL allowsLinkPreview;
// @property(nonatomic) BOOL allowsMagnification;
@property(nonatomic) BOOL allowsMagnification;
// @property(nonatomic, readonly, copy) NSURL *URL;
@property(nonatomic, readonly, copy) NSURL* URL;
// - (WKNavigation *)loadRequest:(NSURLRequest *)request;
- (WKNavigation*)loadRequest:(NSURLRequest*)request;
// - (WKNavigation *)loadHTMLString:(NSString *)string baseURL:(NSURL *)baseURL;
- (WKNavigation*)loadHTMLString:(NSString*)string baseURL:(NSURL*)baseURL;
// - (WKNavigation *)reload;
- (WKNavigation*)reload;
// - (void)evaluateJavaScript:(NSString *)javaScriptString inFrame:(WKFrameInfo *)frame inContentWorld:(WKContentWorld *)contentWorld completionHandler:(void (^)(id result, NSError *error))completionHandler;  (macOS 11)
- (void)evaluateJavaScript:(NSString*)javaScriptString
                   inFrame:(WKFrameInfo*)frame
            inContentWorld:(WKContentWorld*)contentWorld
         completionHandler:(void (^)(id result, NSError* error))completionHandler API_AVAILABLE(macos(11.0));
// - (NSPrintOperation *)printOperationWithPrintInfo:(NSPrintInfo *)printInfo;
- (NSPrintOperation*)printOperationWithPrintInfo:(NSPrintInfo*)printInfo API_AVAILABLE(macos(11.0));
@end
