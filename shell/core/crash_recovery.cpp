/*
 * Answers each end of the web content process with either a delayed reload or a finished error
 * page, judged by the times of recent ends. onProcessEnded forgets old times, records the new one
 * and then counts. Old times are removed from the front only, so `now` must not go backwards
 * between calls.
 */
#include "crash_recovery.hpp"

namespace kellenglanz {
namespace {

// Works in one pass over the input, so the "&" of an inserted entity is not escaped again: "a&b"
// becomes "a&amp;b". Both quote characters are covered, which keeps the text inside a quoted
// attribute.
std::string escapeHtml(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

CrashRecovery::CrashRecovery(std::string retryUrl) : retryUrl_(std::move(retryUrl)) {}

platform::RecoveryStep CrashRecovery::onProcessEnded(Clock::time_point now) {
  while (!ends_.empty() && now - ends_.front() >= kWindow) ends_.pop_front();
  ends_.push_back(now);
  if (ends_.size() >= kEndsBeforeErrorPage) {
    // Start counting afresh: a reload the user asks for from the error page
    // gets the same pauses again.
    ends_.clear();
    return {.reload = false, .delayMs = 0, .errorPage = errorPage(retryUrl_)};
  }
  // The new end is already in the list, so the loop multiplies once per earlier end: one end gives
  // 500 ms, two give 2000 ms, and the third has returned the error page above.
  std::chrono::milliseconds pause = kFirstPause;
  for (std::size_t i = 1; i < ends_.size(); ++i) pause *= 4;
  return {.reload = true, .delayMs = static_cast<int>(pause.count()), .errorPage = {}};
}

// The inline style block needs 'unsafe-inline'. The retry link works under default-src 'none'
// because that directive does not govern navigation.
std::string CrashRecovery::errorPage(std::string_view retryUrl) {
  // No script at all, and a policy that allows none; the colours follow the
  // interface's light theme.
  return "<!doctype html><html lang=\"de\"><head><meta charset=\"utf-8\">"
         "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; "
         "base-uri 'none'; form-action 'none'\">"
         "<title>Kellenglanz</title><style>"
         "body{margin:0;min-height:100vh;display:flex;align-items:center;justify-content:center;"
         "background:#f5f5f5;color:#0a0a0a;font:16px/1.5 system-ui,sans-serif}"
         "main{max-width:28rem;margin:1rem;padding:1.5rem;background:#fff;border:1px solid #e5e5e5;"
         "border-radius:.5rem;text-align:center}"
         "h1{font-size:1.25rem;margin:0 0 .75rem}p{color:#787878;margin:0 0 1rem}"
         "a{display:inline-block;padding:.5rem 1rem;border-radius:.5rem;background:#ff8800;color:#1a1a1a;"
         "text-decoration:none;font-weight:500}"
         "</style></head><body><main data-testid=\"shell-error-page\">"
         "<h1>Etwas ist schiefgelaufen</h1>"
         "<p>Die Anzeige von Kellenglanz ist mehrmals kurz hintereinander abgestürzt.</p>"
         "<a href=\"" +
         escapeHtml(retryUrl) + "\">Erneut versuchen</a></main></body></html>\n";
}

}  // namespace kellenglanz
