// LinkOpener: hands links meant for a new window to the system's default
// handler instead of the web view. It consists of a page script placed into
// every document and the open-URL command the script sends over the web
// view's message channel.
//
// A link reaches it by one of two routes, both wired in runShell
// (startup.cpp): the page script's message (handleMessage, from the
// platform's channel handler), or a navigation the web view policy sends
// outside (open, from the platform's navigation decision). Either way only
// open() hands a URL on, to platform::openWithDefaultHandler (gtk_links.cpp,
// cocoa_links.mm), and only after its scope and rate checks.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "log.hpp"
#include "page_channels.hpp"

namespace kellenglanz {

// What the shell registers for the module; validated before start-up goes on.
struct LinkOpenerDescription {
  std::string name;
  std::string channel;                // message handler name seen by the page
  std::vector<std::string> commands;  // commands the module answers
  std::vector<std::string> scope;     // URL patterns the open command accepts
  std::string pageScript;
};

class LinkOpener {
 public:
  // Name of the message channel: window.webkit.messageHandlers.<name>.
  static constexpr std::string_view kChannel = page_channels::kLinkOpener;
  static constexpr std::string_view kOpenUrlCommand = "open_url";

  static LinkOpenerDescription describe();
  // Why the description cannot be registered, or nothing when it can.
  static std::optional<std::string> validate(const LinkOpenerDescription& description);

  // The page script: catches clicks on links meant for a new window and
  // sends their URL to the shell. It runs in the shell's own script world,
  // where the channel is, and sends {origin: its document's origin, body:
  // the JSON text of the command}.
  static std::string_view pageScript();

  // True when the URL text matches one of http://*, https://*, mailto:*,
  // tel:* and holds no control characters.
  static bool inScope(std::string_view url);

  // A mailto: URL without its attach-like parameters ("attach",
  // "attachment", ... in any spelling), which would let a page make the mail
  // program attach local files. Other URLs are returned unchanged.
  static std::string withoutAttachments(std::string_view url);

  using Opener = std::function<void(const std::string& url)>;
  using Clock = std::chrono::steady_clock;
  using Now = std::function<Clock::time_point()>;

  // At most this many URLs are opened at once, and one more for each
  // interval that passes: as fast as a person clicks links, not as fast as
  // a script can send them.
  static constexpr int kBurst = 5;
  static constexpr std::chrono::milliseconds kInterval{1000};

  // `appOrigin` is the only page origin whose messages are taken;
  // `open` hands an accepted URL to the system (asynchronously).
  LinkOpener(std::string appOrigin, Opener open, LogSink log, Now now = &Clock::now);

  // One message from the page: a JSON text {"cmd":"open_url","url":"..."}
  // sent by a frame of origin `senderOrigin`. Returns true when the URL was
  // handed on; everything else is refused and logged.
  bool handleMessage(std::string_view message, std::string_view senderOrigin);

  // Hands a URL the user asked for to the system's default handler: checked
  // against the scope, mailto: attachments removed, within the rate limit.
  bool open(std::string_view url);

 private:
  bool refuse(const std::string& why) const;

  std::string origin_;
  Opener open_;
  LogSink log_;
  Now now_;
  // Rate limit: the URLs that may still be opened right away, as of `filled_`.
  double tokens_ = kBurst;
  Clock::time_point filled_{};
  bool started_ = false;
};

}  // namespace kellenglanz
