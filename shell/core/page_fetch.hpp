// PageFetch: reads an outside web page, or the photo it names, for the
// interface's recipe import. The web view cannot fetch foreign pages (its
// content policy and CORS keep it to the app and the service), so the page
// asks the shell: its request travels as a DOM event to the shell's script
// world, which posts it on the shell's message channel; the answer comes
// back as a DOM event dispatched from that world into the app's document.
//
// Only http and https are fetched, at most kMaxRedirects redirects are
// followed and only to http or https (never from https down to http), the
// whole fetch ends after kTimeout, at most kMaxBytes are read, and an answer
// is handed back only for HTML (a page) or JPEG, PNG, WebP and GIF (a photo).
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "link_opener.hpp"
#include "log.hpp"
#include "platform.hpp"

namespace kellenglanz {

class PageFetch {
 public:
  static constexpr std::string_view kFetchCommand = "fetch_page";
  // The DOM events between the page and the shell's script world.
  static constexpr std::string_view kRequestEvent = "kellenglanz:fetch-page";
  static constexpr std::string_view kAnswerEvent = "kellenglanz:page-fetched";

  static constexpr int kMaxRedirects = 5;
  static constexpr std::chrono::milliseconds kTimeout{15000};
  static constexpr std::size_t kMaxBytes = 5u * 1024u * 1024u;
  // Fetches running at once; a request beyond them is answered "busy".
  static constexpr int kMaxRunning = 4;

  enum class Kind { Page, Image };

  // The module as the shell registers it, with its page script.
  static LinkOpenerDescription describe();
  static std::string_view pageScript();

  // An absolute http or https URL with a host, without user name or
  // password and without control characters or blanks.
  static bool allowedUrl(std::string_view url);
  // Whether a redirect from `from` to `to` may be followed: `to` is allowed
  // and keeps the scheme or goes from http to https.
  static bool allowedRedirect(std::string_view from, std::string_view to);
  // Whether a Content-Type names what `kind` takes: text/html or
  // application/xhtml+xml for a page; image/jpeg, image/png, image/webp or
  // image/gif for a photo.
  static bool acceptedType(Kind kind, std::string_view contentType);

  // The platform request for a URL of `kind`: browser-like Accept, the
  // limits above, redirects checked with allowedRedirect.
  static platform::FetchRequest request(Kind kind, const std::string& url);

  // The JSON answer for the page: {"id", "ok": true, "status", "url",
  // "contentType", "body"} with the page as text or the photo as base64, or
  // {"id", "ok": false, "error", "status"} where error is one of "address",
  // "no-host", "unreachable", "timeout", "redirect", "status", "too-large",
  // "not-html", "not-image", "busy", "failed".
  static std::string answer(std::string_view id, Kind kind, const platform::FetchResult& result);
  static std::string refusal(std::string_view id, std::string_view error, int status = 0);
  // The script that dispatches an answer as the answer event (its detail the JSON text).
  static std::string answerScript(std::string_view answerJson);

  using Fetcher = std::function<void(const platform::FetchRequest&, std::function<void(platform::FetchResult)>)>;
  using Reply = std::function<void(const std::string& script)>;

  // `appOrigin` is the only page origin whose requests are taken; `fetch`
  // runs the request on the platform and calls back on the main thread;
  // `reply` runs a script in the app's document.
  PageFetch(std::string appOrigin, Fetcher fetch, Reply reply, LogSink log);

  // Whether a message on the shell's channel is a fetch request (it is then
  // PageFetch's to answer, not the link opener's).
  static bool isFetchMessage(std::string_view message);

  // One request {"cmd":"fetch_page","id":"...","url":"...","kind":"page"|"image"}
  // from a frame of origin `senderOrigin`. Returns true when a fetch was
  // started; a request with a usable id that is refused is answered with
  // the refusal; everything is logged.
  bool handleMessage(std::string_view message, std::string_view senderOrigin);

 private:
  bool refuse(const std::string& why) const;

  std::string origin_;
  Fetcher fetch_;
  Reply reply_;
  LogSink log_;
  std::shared_ptr<int> running_ = std::make_shared<int>(0);
};

}  // namespace kellenglanz
