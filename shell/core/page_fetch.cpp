/*
 * Fetches outside pages and photos on request of the application's document and turns each outcome
 * into a script that dispatches the answer there. The page script posts the request; handleMessage
 * checks origin, command, id, kind, URL and the number of running fetches in that order, then
 * gives the platform a request carrying the limits. When the platform calls back, answer() checks
 * the result again and builds JSON, which answerScript() wraps for the reply function. The count
 * of running fetches is shared with the callbacks, so it can outlive the object.
 */
#include "page_fetch.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>

#include "page_channels.hpp"
#include "text.hpp"
#include "web_view_policy.hpp"

namespace kellenglanz {
namespace {

// Runs in every document of the application in the shell's script world.
// It takes the page's request event (its detail the request as JSON text),
// keeps only the request's own fields and posts it with its document's
// origin on the shell's channel.
constexpr std::string_view kPageScriptHead = "(function(){window.addEventListener('";
constexpr std::string_view kPageScriptListener =
    "',function(e){"
    "if(typeof e.detail!=='string')return;"
    "var d;try{d=JSON.parse(e.detail)}catch(x){return}"
    "if(!d||typeof d!=='object')return;"
    "try{window.webkit.messageHandlers.";
// String() turns every field into text, so a missing kind arrives as "undefined" and is refused as
// an unknown kind instead of breaking the message's shape.
constexpr std::string_view kPageScriptTail =
    ".postMessage({origin:location.origin,"
    "body:JSON.stringify({cmd:'fetch_page',id:String(d.id),url:String(d.url),kind:String(d.kind)})})}catch(x){}"
    "})})();\n";
constexpr std::string_view kPageScript =
    text::kJoined<kPageScriptHead, PageFetch::kRequestEvent, kPageScriptListener, page_channels::kPageFetch, kPageScriptTail>;

constexpr std::string_view kUserAgent =
    "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15";
constexpr std::string_view kPageAccept = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
constexpr std::string_view kImageAccept = "image/webp,image/png,image/jpeg,image/gif;q=0.9,*/*;q=0.5";

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// "text/html; charset=UTF-8" gives "text/html".
std::string mediaType(std::string_view contentType) {
  // Without a ";" find gives npos, and substr then takes the whole text.
  return text::lowerAscii(trim(contentType.substr(0, contentType.find(';'))));
}

std::string charset(std::string_view contentType) {
  // Lower case is needed for the search as well as for pageText's comparisons: `text/html;
  // Charset="ISO-8859-1"` gives iso-8859-1, without its quotes. No charset gives an empty text,
  // which pageText treats as UTF-8.
  const std::string lower = text::lowerAscii(contentType);
  const auto at = lower.find("charset=");
  if (at == std::string::npos) return {};
  std::string_view value = std::string_view(lower).substr(at + 8);
  value = value.substr(0, value.find(';'));
  value = trim(value);
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  return std::string(value);
}

// The page's bytes as UTF-8: Latin-1 pages are converted, everything else
// is taken as UTF-8 with ill-formed sequences replaced.
std::string pageText(std::string_view bytes, std::string_view contentType) {
  const std::string set = charset(contentType);
  if (set == "iso-8859-1" || set == "latin1" || set == "latin-1" || set == "windows-1252" || set == "iso-8859-15") {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (unsigned char c : bytes) {
      if (c < 0x80) {
        out += static_cast<char>(c);
      } else {
        // A byte from 0x80 up becomes two: 0xE4 gives 0xC3 (0xC0 with the top two bits, 3) and
        // 0xA4 (0x80 with the low six bits, 0x24).
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    return out;
  }
  return text::utf8Lossy(bytes);
}

std::string_view scheme(std::string_view url) { return url.substr(0, url.find(':')); }

// The id comes from the page and is repeated in every answer, so its length and characters are
// limited before it is used.
bool validId(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

// Ill-formed UTF-8 in a string is replaced; the library's default handler would throw on it, and
// texts such as the final URL come from outside.
std::string dump(const nlohmann::json& json) { return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

}  // namespace

LinkOpenerDescription PageFetch::describe() {
  return {
      .name = "page-fetch",
      .channel = std::string(page_channels::kPageFetch),
      .commands = {std::string(kFetchCommand)},
      .scope = {"http://*", "https://*"},
      .pageScript = std::string(kPageScript),
  };
}

std::string_view PageFetch::pageScript() { return kPageScript; }

bool PageFetch::allowedUrl(std::string_view url) {
  // The bound includes 0x20, so a blank is refused here, while LinkOpener::inScope lets it pass.
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7F) return false;
  std::string_view rest;
  if (url.starts_with("http://")) rest = url.substr(7);
  else if (url.starts_with("https://")) rest = url.substr(8);
  else return false;
  // Ends at the first "/", "?" or "#", so an "@" later in the path or query does not count as a
  // user name.
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.find('@') != std::string_view::npos) return false;  // no user name or password
  // An IPv6 host ends at its bracket (none: no host); another at the port's colon.
  const std::size_t hostEnd = authority.starts_with('[') ? authority.find(']') + 1 : authority.rfind(':');
  // "[::1]:8080" is cut after the bracket, at 5, and leaves "[::1]"; a missing bracket makes npos
  // + 1, which is 0, so the host is empty. ":80" is cut at 0 and refused too, and a host without a
  // port is taken whole.
  return !authority.substr(0, hostEnd).empty();
}

bool PageFetch::allowedRedirect(std::string_view from, std::string_view to) {
  // The target has to be absolute already: a relative one such as "/next" has no scheme and is
  // refused.
  if (!allowedUrl(to)) return false;
  return scheme(from) == scheme(to) || (scheme(from) == "http" && scheme(to) == "https");
}

bool PageFetch::acceptedType(Kind kind, std::string_view contentType) {
  const std::string type = mediaType(contentType);
  if (kind == Kind::Page) return type == "text/html" || type == "application/xhtml+xml";
  return type == "image/jpeg" || type == "image/png" || type == "image/webp" || type == "image/gif";
}

platform::FetchRequest PageFetch::request(Kind kind, const std::string& url) {
  platform::FetchRequest r;
  r.url = url;
  r.accept = std::string(kind == Kind::Page ? kPageAccept : kImageAccept);
  r.userAgent = std::string(kUserAgent);
  r.maxRedirects = kMaxRedirects;
  r.timeoutMs = static_cast<int>(kTimeout.count());
  r.maxBytes = kMaxBytes;
  // Captures nothing, so the request can outlive the PageFetch object.
  r.followRedirect = [](const std::string& from, const std::string& to) { return allowedRedirect(from, to); };
  return r;
}

std::string PageFetch::refusal(std::string_view id, std::string_view error, int status) {
  return dump({{"id", id}, {"ok", false}, {"error", error}, {"status", status}});
}

std::string PageFetch::answer(std::string_view id, Kind kind, const platform::FetchResult& result) {
  using platform::FetchFailure;
  // The first three failures carry status 0, the default of refusal(); the others pass on the
  // status the platform reported.
  switch (result.failure) {
    case FetchFailure::None: break;
    case FetchFailure::NoHost: return refusal(id, "no-host");
    case FetchFailure::Unreachable: return refusal(id, "unreachable");
    case FetchFailure::TimedOut: return refusal(id, "timeout");
    case FetchFailure::TooLarge: return refusal(id, "too-large", result.status);
    case FetchFailure::Redirect: return refusal(id, "redirect", result.status);
    case FetchFailure::Other: return refusal(id, "failed", result.status);
  }
  // A 3xx status that arrives here as the final answer is reported as "status", not as "redirect".
  if (result.status < 200 || result.status > 299) return refusal(id, "status", result.status);
  if (result.body.size() > kMaxBytes) return refusal(id, "too-large", result.status);
  // The address reached after redirects has to meet the same rules as the one asked for, since it
  // is handed to the page as "url".
  if (!allowedUrl(result.finalUrl)) return refusal(id, "redirect", result.status);
  if (!acceptedType(kind, result.contentType)) return refusal(id, kind == Kind::Page ? "not-html" : "not-image", result.status);
  return dump({{"id", id},
               {"ok", true},
               {"status", result.status},
               {"url", result.finalUrl},
               {"contentType", mediaType(result.contentType)},
               {"body", kind == Kind::Page ? pageText(result.body, result.contentType) : text::base64(result.body)}});
}

// Dumping the JSON text a second time quotes and escapes it as a string literal: {"ok":true} goes
// into the script as "{\"ok\":true}", so nothing in a fetched page can end the literal early.
std::string PageFetch::answerScript(std::string_view answerJson) {
  // The detail is the answer's JSON text as a string, which crosses from the
  // shell's script world into the page's.
  return "window.dispatchEvent(new CustomEvent(\"" + std::string(kAnswerEvent) + "\",{detail:" +
         dump(nlohmann::json(std::string(answerJson))) + "}));";
}

PageFetch::PageFetch(std::string appOrigin, Fetcher fetch, Reply reply, LogSink log)
    : origin_(std::move(appOrigin)), fetch_(std::move(fetch)), reply_(std::move(reply)), log_(std::move(log)) {}

bool PageFetch::refuse(const std::string& why) const {
  if (log_) log_(LogLevel::Warning, "page fetch: refused: " + why);
  return false;
}

// Looks at the command alone; origin and fields are left to handleMessage, which parses the
// message again.
bool PageFetch::isFetchMessage(std::string_view message) {
  const auto json = nlohmann::json::parse(message, nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) return false;
  const auto cmd = json.find("cmd");
  return cmd != json.end() && cmd->is_string() && cmd->get<std::string>() == kFetchCommand;
}

bool PageFetch::handleMessage(std::string_view message, std::string_view senderOrigin) {
  // An empty origin_ refuses every request, whatever the sender's origin is.
  if (origin_.empty() || text::urlOrigin(senderOrigin) != origin_)
    return refuse("request from a page outside the application (" + urlForLog(senderOrigin) + ")");
  const auto json = nlohmann::json::parse(message, nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) return refuse("request is not a JSON object");
  // A missing field and one that is not a string both give an empty text, which each of the checks
  // below refuses.
  const auto field = [&json](const char* name) {
    const auto it = json.find(name);
    return it != json.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  if (field("cmd") != kFetchCommand) return refuse("unknown command");
  const std::string id = field("id");
  // Without a usable id the page could not match an answer to its request, so this refusal and
  // those above are logged but not answered.
  if (!validId(id)) return refuse("request without a usable id");
  // Holds `id` by reference, so it must not be kept beyond this call; the fetch callback below
  // copies the id instead.
  const auto answerWith = [this, &id](std::string_view error) {
    if (reply_) reply_(answerScript(refusal(id, error)));
    return false;
  };
  const std::string kindName = field("kind");
  if (kindName != "page" && kindName != "image") {
    refuse("unknown kind \"" + urlForLog(kindName) + "\"");
    return answerWith("address");
  }
  const Kind kind = kindName == "page" ? Kind::Page : Kind::Image;
  const std::string url = field("url");
  if (!allowedUrl(url)) {
    refuse("URL outside http and https: " + urlForLog(url));
    return answerWith("address");
  }
  if (*running_ >= kMaxRunning) {
    refuse("too many fetches at once");
    return answerWith("busy");
  }
  // Counted before fetch_ is called, so a callback that runs during the call already finds its own
  // fetch in the count.
  ++*running_;
  if (log_) log_(LogLevel::Info, "page fetch: " + urlForLog(url));
  // The callback may come after this object is gone (at the end of the
  // run); it holds what it needs by value.
  fetch_(request(kind, url), [id, kind, reply = reply_, running = running_, log = log_](platform::FetchResult result) {
    // The slot is given back here and nowhere else, so the platform has to call back exactly once
    // for each fetch, failed ones included; otherwise the limit of kMaxRunning no longer fits.
    --*running;
    if (log && result.failure != platform::FetchFailure::None)
      log(LogLevel::Warning, "page fetch failed: " + urlForLog(result.finalUrl) + ": " + result.detail);
    if (reply) reply(answerScript(answer(id, kind, result)));
  });
  return true;
}

}  // namespace kellenglanz
