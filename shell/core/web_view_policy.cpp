#include "web_view_policy.hpp"

namespace kellenglanz {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool startsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (lower(text[i]) != lower(prefix[i])) return false;
  return true;
}

// Web and mail addresses: what a user's click may open in another program.
bool opensOutside(std::string_view url) {
  return startsWithIgnoreCase(url, "https://") || startsWithIgnoreCase(url, "http://") ||
         startsWithIgnoreCase(url, "mailto:");
}

const char* kindName(platform::PermissionKind kind) {
  using K = platform::PermissionKind;
  switch (kind) {
    case K::Geolocation: return "geolocation";
    case K::Notifications: return "notifications";
    case K::Media: return "camera or microphone";
    case K::PointerLock: return "pointer lock";
    case K::Clipboard: return "clipboard";
    case K::DeviceInfo: return "device information";
    case K::MediaKeySystem: return "media keys";
    case K::WebsiteDataAccess: return "website data access";
    case K::Other: break;
  }
  return "other";
}

}  // namespace

std::string urlForLog(std::string_view url) {
  std::string out(url.substr(0, 200));
  for (auto& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  if (url.size() > 200) out += "...";
  return out;
}

bool isAppUrl(std::string_view url, std::string_view appOrigin) {
  const auto sep = appOrigin.find("://");
  if (sep == std::string_view::npos) return false;
  const std::string_view scheme = appOrigin.substr(0, sep + 3);
  const std::string_view host = appOrigin.substr(sep + 3);
  if (!startsWithIgnoreCase(url, scheme)) return false;
  const std::string_view rest = url.substr(scheme.size());
  const auto end = rest.find_first_of("/?#");
  // The authority is compared as it is written: hosts of this scheme are
  // not case-folded, and "user@app" or "app:1" are other origins.
  return rest.substr(0, end) == host;
}

WebViewPolicy::WebViewPolicy(std::string appOrigin, LogSink log)
    : origin_(std::move(appOrigin)), log_(std::move(log)) {}

void WebViewPolicy::refused(std::string_view what, std::string_view url) const {
  if (log_) log_(LogLevel::Warning, std::string("web view: refused ") + std::string(what) + ": " + urlForLog(url));
}

platform::NavigationDecision WebViewPolicy::navigation(const platform::NavigationRequest& r) const {
  using D = platform::NavigationDecision;
  using T = platform::NavigationTrigger;
  if (r.newWindow) {
    refused("a new window", r.url);
    return D::Refuse;
  }
  if (isAppUrl(r.url, origin_) || r.url == "about:blank") return D::Allow;
  const bool userStarted = r.userGesture && !r.redirect && (r.trigger == T::Link || r.trigger == T::Other);
  if (!r.subframe && userStarted && opensOutside(r.url)) return D::OpenOutside;
  refused(r.subframe ? "a frame navigation" : "a navigation", r.url);
  return D::Refuse;
}

bool WebViewPolicy::showResponse(const platform::ResponseInfo& r) const {
  if (r.canShow && !r.attachment && (isAppUrl(r.url, origin_) || r.url == "about:blank")) return true;
  refused(r.attachment || !r.canShow ? "content that would be downloaded" : "content from outside", r.url);
  return false;
}

bool WebViewPolicy::allowDownload(std::string_view url) const {
  refused("a download", url);
  return false;
}

bool WebViewPolicy::grantPermission(platform::PermissionKind kind) const {
  if (log_) log_(LogLevel::Info, std::string("web view: denied the page's request for ") + kindName(kind));
  return false;
}

std::string WebViewPolicy::dropGuardScript() {
  // Listens on the window in the bubbling phase, after the page's own
  // handlers: a drop the page takes itself (its handler cancelled the event)
  // is left to it, and so is a drop onto a file input. Any other drag that
  // carries files or links is refused over the whole window, so the web view
  // neither navigates to it nor inserts it.
  return "(function(){"
         "function carries(e){var t=e.dataTransfer&&e.dataTransfer.types;if(!t)return false;"
         "for(var i=0;i<t.length;i++){if(t[i]==='Files'||t[i]==='text/uri-list')return true}return false}"
         "function guard(e){if(e.defaultPrevented||!carries(e))return;"
         "var n=e.target;if(n instanceof HTMLInputElement&&n.type==='file'&&!n.disabled)return;"
         "e.preventDefault();e.dataTransfer.dropEffect='none'}"
         "window.addEventListener('dragover',guard);"
         "window.addEventListener('drop',guard)"
         "})();\n";
}

}  // namespace kellenglanz
