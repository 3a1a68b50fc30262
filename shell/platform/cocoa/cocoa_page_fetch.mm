// macOS: fetching an outside page or photo for the recipe import with
// NSURLSession. Each redirect is checked before it is taken; the whole
// fetch is cancelled when its time is up; the body is given up as soon as it
// is longer than allowed. No cookies are sent or kept, nothing is cached.
#import <Foundation/Foundation.h>

#include <string>
#include <utility>

#include "platform.hpp"

using kellenglanz::platform::FetchFailure;
using kellenglanz::platform::FetchRequest;
using kellenglanz::platform::FetchResult;

namespace {

NSString* nsText(const std::string& s) { return [NSString stringWithUTF8String:s.c_str()] ?: @""; }

std::string utf8Text(NSString* s) {
  const char* c = s.UTF8String;
  return c ? std::string(c) : std::string();
}

}  // namespace

// One fetch from its start until its outcome is handed on; the session
// holds it as its delegate until then.
@interface KGPageFetch : NSObject <NSURLSessionDataDelegate>
- (instancetype)initWithRequest:(const FetchRequest&)request done:(std::function<void(FetchResult)>)done;
- (void)start;
@end

@implementation KGPageFetch {
  FetchRequest _request;
  std::function<void(FetchResult)> _done;
  FetchResult _result;
  std::string _url;
  int _redirects;
  // Set when the fetch is stopped on purpose, with the reason.
  bool _stopped;
  FetchFailure _stop;
  bool _finished;
  NSURLSession* _session;
  NSURLSessionDataTask* _task;
}

- (instancetype)initWithRequest:(const FetchRequest&)request done:(std::function<void(FetchResult)>)done {
  if ((self = [super init])) {
    _request = request;
    _done = std::move(done);
    _url = request.url;
    _redirects = 0;
    _stopped = false;
    _stop = FetchFailure::Other;
    _finished = false;
  }
  return self;
}

- (void)start {
  NSURL* url = [NSURL URLWithString:nsText(_url)];
  if (!url) {
    [self finish:FetchFailure::Other detail:"not a valid URL"];
    return;
  }
  NSURLSessionConfiguration* configuration = [NSURLSessionConfiguration defaultSessionConfiguration];
  [configuration setHTTPShouldSetCookies:NO];
  [configuration setHTTPCookieStorage:nil];
  [configuration setURLCache:nil];
  [configuration setRequestCachePolicy:NSURLRequestReloadIgnoringLocalCacheData];
  _session = [NSURLSession sessionWithConfiguration:configuration delegate:self delegateQueue:[NSOperationQueue mainQueue]];
  NSMutableURLRequest* request = [NSMutableURLRequest requestWithURL:url];
  [request setValue:nsText(_request.userAgent) forHTTPHeaderField:@"User-Agent"];
  [request setValue:nsText(_request.accept) forHTTPHeaderField:@"Accept"];
  [request setValue:@"de-DE,de;q=0.9,en;q=0.5" forHTTPHeaderField:@"Accept-Language"];
  _task = [_session dataTaskWithRequest:request];
  __weak KGPageFetch* weakSelf = self;
  dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(_request.timeoutMs) * static_cast<int64_t>(NSEC_PER_MSEC)),
                 dispatch_get_main_queue(), ^{
                   [weakSelf stopWith:FetchFailure::TimedOut];
                 });
  [_task resume];
}

- (void)stopWith:(FetchFailure)failure {
  if (_finished || _stopped) return;
  _stopped = true;
  _stop = failure;
  [_task cancel];
}

- (void)finish:(FetchFailure)failure detail:(std::string)detail {
  if (_finished) return;
  _finished = true;
  _result.failure = failure;
  _result.finalUrl = _url;
  _result.detail = std::move(detail);
  if (failure == FetchFailure::TooLarge || failure == FetchFailure::Redirect) _result.body.clear();
  auto done = std::move(_done);
  FetchResult result = std::move(_result);
  [_session finishTasksAndInvalidate];
  _session = nil;
  _task = nil;
  if (done) done(std::move(result));
}

- (void)URLSession:(NSURLSession*)session
                          task:(NSURLSessionTask*)task
    willPerformHTTPRedirection:(NSHTTPURLResponse*)response
                    newRequest:(NSURLRequest*)request
             completionHandler:(void (^)(NSURLRequest*))completionHandler {
  const std::string next = utf8Text([[request URL] absoluteString]);
  const bool allowed = _redirects < _request.maxRedirects &&
                       (!_request.followRedirect || _request.followRedirect(_url, next));
  if (!allowed) {
    completionHandler(nil);
    [self stopWith:FetchFailure::Redirect];
    return;
  }
  _redirects += 1;
  _url = next;
  completionHandler(request);
}

- (void)URLSession:(NSURLSession*)session
              dataTask:(NSURLSessionDataTask*)dataTask
    didReceiveResponse:(NSURLResponse*)response
     completionHandler:(void (^)(NSURLSessionResponseDisposition))completionHandler {
  if ([response isKindOfClass:[NSHTTPURLResponse class]]) {
    NSHTTPURLResponse* http = (NSHTTPURLResponse*)response;
    _result.status = static_cast<int>([http statusCode]);
    _result.contentType = utf8Text([http valueForHTTPHeaderField:@"Content-Type"]);
  }
  if ([response URL]) _url = utf8Text([[response URL] absoluteString]);
  if (_result.status < 200 || _result.status > 299) {
    // A refusal's status is the answer; its body is not needed.
    completionHandler(NSURLSessionResponseCancel);
    [self stopWith:FetchFailure::None];
    return;
  }
  const long long length = [response expectedContentLength];
  if (length > 0 && static_cast<unsigned long long>(length) > _request.maxBytes) {
    completionHandler(NSURLSessionResponseCancel);
    [self stopWith:FetchFailure::TooLarge];
    return;
  }
  completionHandler(NSURLSessionResponseAllow);
}

- (void)URLSession:(NSURLSession*)session dataTask:(NSURLSessionDataTask*)dataTask didReceiveData:(NSData*)data {
  if (_stopped) return;
  _result.body.append(static_cast<const char*>([data bytes]), [data length]);
  if (_result.body.size() > _request.maxBytes) [self stopWith:FetchFailure::TooLarge];
}

- (void)URLSession:(NSURLSession*)session task:(NSURLSessionTask*)task didCompleteWithError:(NSError*)error {
  if (_stopped) {
    [self finish:_stop detail:_stop == FetchFailure::None ? "" : "stopped"];
    return;
  }
  if (!error) {
    [self finish:FetchFailure::None detail:""];
    return;
  }
  FetchFailure failure = FetchFailure::Unreachable;
  if ([[error domain] isEqualToString:NSURLErrorDomain]) {
    switch ([error code]) {
      case NSURLErrorTimedOut: failure = FetchFailure::TimedOut; break;
      case NSURLErrorCannotFindHost:
      case NSURLErrorDNSLookupFailed: failure = FetchFailure::NoHost; break;
      case NSURLErrorHTTPTooManyRedirects: failure = FetchFailure::Redirect; break;
      default: break;
    }
  }
  [self finish:failure detail:utf8Text([error localizedDescription])];
}

@end

namespace kellenglanz::platform {

void fetchUrl(const FetchRequest& request, std::function<void(FetchResult)> done) {
  // The session keeps the fetch (its delegate) until it is invalidated.
  KGPageFetch* fetch = [[KGPageFetch alloc] initWithRequest:request done:std::move(done)];
  [fetch start];
}

}  // namespace kellenglanz::platform
