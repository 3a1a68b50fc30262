// LinkOpener: hands links meant for a new window to the system's default
// handler instead of the web view. It consists of a page script placed into
// every document and the open-URL command the script sends over the web
// view's message channel.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "log.hpp"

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
  static constexpr std::string_view kChannel = "kellenglanz";
  static constexpr std::string_view kOpenUrlCommand = "open_url";

  static LinkOpenerDescription describe();
  // Why the description cannot be registered, or nothing when it can.
  static std::optional<std::string> validate(const LinkOpenerDescription& description);

  // The page script: catches clicks on links meant for a new window and
  // sends their URL to the shell.
  static std::string_view pageScript();

  // True when the URL text matches one of http://*, https://*, mailto:*,
  // tel:* and holds no control characters.
  static bool inScope(std::string_view url);

  using Opener = std::function<void(const std::string& url)>;

  // `appOrigin` is the only page origin whose messages are taken;
  // `open` hands an accepted URL to the system (asynchronously).
  LinkOpener(std::string appOrigin, Opener open, LogSink log);

  // One message from the page: a JSON text {"cmd":"open_url","url":"..."}
  // sent by the document at `senderUrl`. Returns true when the URL was
  // handed on; everything else is refused and logged.
  bool handleMessage(std::string_view message, std::string_view senderUrl) const;

 private:
  std::string origin_;
  Opener open_;
  LogSink log_;
};

}  // namespace kellenglanz
