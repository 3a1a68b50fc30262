/*
 * Passes web, mail and phone links from the application's documents to the opener function given
 * at construction, and logs a warning for each one it refuses. The page script posts a clicked
 * link as JSON text; handleMessage checks the sender's origin and the command, then goes through
 * open(), which can also be called directly. There the scope check comes first, then the rate
 * limit, then the removal of attachment parameters, and last the opener runs. The rate limit's
 * state is kept in the object between calls.
 */
#include "link_opener.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "text.hpp"
#include "web_view_policy.hpp"

namespace kellenglanz {
namespace {

// Runs in every document of the application before the document's own
// scripts, in the shell's script world. It listens on the window in the
// bubbling phase, after the page's own handlers, and only takes left clicks
// without Command/Option on anchors that target a new window (or are
// Control/Shift-clicked) and point to a web, mail or phone address.
constexpr std::string_view kPageScriptHead =
    "(function(){var s=['http:','https:','mailto:','tel:'];"
    "window.addEventListener('click',function(e){"
    "if(e.defaultPrevented)return;"
    "if(e.button!==0||e.metaKey||e.altKey)return;"
    "var p=e.composedPath(),a=null;"
    "for(var i=0;i<p.length;i++){var n=p[i];"
    "if(n instanceof Element&&n.nodeName.toUpperCase()==='A'){a=n;break}}"
    "if(!a||!a.href)return;"
    "if(a.target!=='_blank'&&!e.ctrlKey&&!e.shiftKey)return;"
    "var u;try{u=new URL(a.href)}catch(x){return}"
    "if(s.indexOf(u.protocol)<0)return;"
    "e.preventDefault();"
    "try{window.webkit.messageHandlers.";
// The command travels as JSON text in `body`, the form handleMessage parses. u.href carries its
// scheme in lower case, which the case-sensitive prefixes of inScope need.
constexpr std::string_view kPageScriptTail =
    ".postMessage({origin:location.origin,"
    "body:JSON.stringify({cmd:'open_url',url:u.href})})}catch(x){}"
    "})})();\n";
constexpr std::string_view kPageScript =
    text::kJoined<kPageScriptHead, page_channels::kLinkOpener, kPageScriptTail>;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string lowerAscii(std::string s) {
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// describe() names the same four with a trailing "*", and the page script lists their schemes; a
// change here has to be made in both places too.
constexpr std::string_view kScopePrefixes[] = {"http://", "https://", "mailto:", "tel:"};

}  // namespace

LinkOpenerDescription LinkOpener::describe() {
  return {
      .name = "link-opener",
      .channel = std::string(kChannel),
      .commands = {std::string(kOpenUrlCommand)},
      .scope = {"http://*", "https://*", "mailto:*", "tel:*"},
      .pageScript = std::string(kPageScript),
  };
}

std::optional<std::string> LinkOpener::validate(const LinkOpenerDescription& d) {
  auto isIdentifier = [](std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
      if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')) return false;
    return true;
  };
  if (!isIdentifier(d.name)) return "module name \"" + d.name + "\" is not a lower-case identifier";
  if (!isIdentifier(d.channel)) return "channel name \"" + d.channel + "\" is not a lower-case identifier";
  if (d.commands.empty()) return "module offers no command";
  for (const auto& c : d.commands)
    if (!isIdentifier(c)) return "command name \"" + c + "\" is not a lower-case identifier";
  if (d.scope.empty()) return "open command has an empty scope";
  for (const auto& s : d.scope)
    if (s.size() < 2 || s.back() != '*' || s.find('*') != s.size() - 1)
      return "scope pattern \"" + s + "\" must be a prefix followed by one \"*\"";
  if (d.pageScript.empty() || d.pageScript.back() != '\n') return "page script is empty or does not end in a line feed";
  for (unsigned char c : d.pageScript)
    if (c > 0x7E || (c < 0x20 && c != '\n')) return "page script is not plain ASCII text";
  return std::nullopt;
}

std::string_view LinkOpener::pageScript() { return kPageScript; }

bool LinkOpener::inScope(std::string_view url) {
  // Read as unsigned, so bytes from 0x80 up, as in UTF-8 text, are not taken for negative values
  // below 0x20.
  for (unsigned char c : url)
    if (c < 0x20 || c == 0x7F) return false;
  for (auto prefix : kScopePrefixes)
    if (url.starts_with(prefix)) return true;
  return false;
}

std::string LinkOpener::withoutAttachments(std::string_view url) {
  if (!url.starts_with("mailto:")) return std::string(url);
  const auto query = url.find('?');
  if (query == std::string_view::npos) return std::string(url);
  // Every "&"-separated part after the "?" is a parameter, also behind a
  // "#", since mail programs read it that way too.
  std::string kept;
  std::string_view rest = url.substr(query + 1);
  // For "mailto:x?subject=Hi&%61ttach=f&body=Yo" the second name decodes to "attach" and is
  // dropped, which leaves "mailto:x?subject=Hi&body=Yo".
  for (;;) {
    const auto amp = rest.find('&');
    const std::string_view part = rest.substr(0, amp);
    std::string name = text::percentDecode(part.substr(0, part.find('=')));
    while (!name.empty() && isBlank(name.front())) name.erase(0, 1);
    while (!name.empty() && isBlank(name.back())) name.pop_back();
    // The name is compared decoded, trimmed and in lower case, but the part is kept as it was
    // written, so its escapes stay intact. Empty parts, as in "a=1&&b=2", fall away.
    if (lowerAscii(name).find("attach") == std::string::npos && !part.empty()) {
      if (!kept.empty()) kept += '&';
      kept += part;
    }
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  std::string out(url.substr(0, query));
  if (!kept.empty()) out += "?" + kept;
  return out;
}

LinkOpener::LinkOpener(std::string appOrigin, Opener open, LogSink log, Now now)
    : origin_(std::move(appOrigin)), open_(std::move(open)), log_(std::move(log)), now_(std::move(now)) {}

// The result is false in every case, so callers can log and return in one statement.
bool LinkOpener::refuse(const std::string& why) const {
  if (log_) log_(LogLevel::Warning, "link opener: refused: " + why);
  return false;
}

bool LinkOpener::open(std::string_view url) {
  if (!inScope(url)) return refuse("URL outside the allowed schemes: " + urlForLog(url));
  const Clock::time_point now = now_();
  // The first call starts the clock; tokens_ already holds the full burst, so nothing is regained
  // for the time before it.
  if (!started_) {
    started_ = true;
    filled_ = now;
  }
  // Fractions count: 2.5 seconds after the tokens ran out there are 2.5 again, enough for two URLs
  // with 0.5 left over. The cap keeps a long pause from saving up more than kBurst.
  if (now > filled_) {
    const double regained = std::chrono::duration<double>(now - filled_) / kInterval;
    tokens_ = std::min<double>(kBurst, tokens_ + regained);
    filled_ = now;
  }
  // A refused URL costs no token, so repeated attempts do not delay the next token.
  if (tokens_ < 1) return refuse("too many URLs opened in a short time: " + urlForLog(url));
  tokens_ -= 1;
  open_(withoutAttachments(url));
  return true;
}

bool LinkOpener::handleMessage(std::string_view message, std::string_view senderOrigin) {
  if (text::urlOrigin(senderOrigin) != origin_)
    return refuse("message from a page outside the application (" + urlForLog(senderOrigin) + ")");

  // With exceptions off, malformed text gives a discarded value, which is no object and so fails
  // the next check.
  const auto json = nlohmann::json::parse(message, nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) return refuse("message is not a JSON object");
  const auto cmd = json.find("cmd");
  if (cmd == json.end() || !cmd->is_string() || cmd->get<std::string>() != kOpenUrlCommand)
    return refuse("unknown command");
  const auto url = json.find("url");
  if (url == json.end() || !url->is_string()) return refuse("open_url without a url");
  return open(url->get<std::string>());
}

}  // namespace kellenglanz
