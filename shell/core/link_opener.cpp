#include "link_opener.hpp"

#include <nlohmann/json.hpp>

#include "text.hpp"

namespace kellenglanz {
namespace {

// Runs in every document before the document's own scripts. It listens on
// the window in the bubbling phase, after the page's own handlers, and only
// takes left clicks without Command/Option on anchors that target a new
// window (or are Control/Shift-clicked) and point to a web, mail or phone
// address.
constexpr std::string_view kPageScript =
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
    "try{window.webkit.messageHandlers.kellenglanz.postMessage("
    "JSON.stringify({cmd:'open_url',url:u.href}))}catch(x){}"
    "})})();\n";

// A URL as it may appear in a log line: control characters shown as "?",
// long texts shortened.
std::string forLog(std::string_view url) {
  std::string out(url.substr(0, 200));
  for (auto& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  if (url.size() > 200) out += "...";
  return out;
}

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
  for (unsigned char c : url)
    if (c < 0x20 || c == 0x7F) return false;
  for (auto prefix : kScopePrefixes)
    if (url.starts_with(prefix)) return true;
  return false;
}

LinkOpener::LinkOpener(std::string appOrigin, Opener open, LogSink log)
    : origin_(std::move(appOrigin)), open_(std::move(open)), log_(std::move(log)) {}

bool LinkOpener::handleMessage(std::string_view message, std::string_view senderUrl) const {
  auto refuse = [&](const std::string& why) {
    if (log_) log_(LogLevel::Warning, "link opener: refused: " + why);
    return false;
  };
  if (text::urlOrigin(senderUrl) != origin_)
    return refuse("message from a page outside the application (" + forLog(text::urlOrigin(senderUrl)) + ")");

  const auto json = nlohmann::json::parse(message, nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) return refuse("message is not a JSON object");
  const auto cmd = json.find("cmd");
  if (cmd == json.end() || !cmd->is_string() || cmd->get<std::string>() != kOpenUrlCommand)
    return refuse("unknown command");
  const auto url = json.find("url");
  if (url == json.end() || !url->is_string()) return refuse("open_url without a url");
  const std::string value = url->get<std::string>();
  if (!inScope(value)) return refuse("URL outside the allowed schemes: " + forLog(value));
  open_(value);
  return true;
}

}  // namespace kellenglanz
