// What the shell does when the web view's content process ends: reload the
// page after a growing pause, and once it has ended several times in a short
// while, show a plain error page of the app's own instead of reloading
// forever.
#pragma once

#include <chrono>
#include <deque>
#include <string>
#include <string_view>

#include "platform.hpp"

namespace kellenglanz {

class CrashRecovery {
 public:
  using Clock = std::chrono::steady_clock;

  // Ends of the content process further back than this are forgotten.
  static constexpr std::chrono::seconds kWindow{60};
  // The end that makes this many within the window shows the error page.
  static constexpr std::size_t kEndsBeforeErrorPage = 3;
  // The pause before the first reload; each further end within the window
  // waits four times as long.
  static constexpr std::chrono::milliseconds kFirstPause{500};

  // `retryUrl` is where the error page's button leads (the start address).
  explicit CrashRecovery(std::string retryUrl);

  // One end of the content process at `now`.
  platform::RecoveryStep onProcessEnded(Clock::time_point now);

  // The error page: a small HTML document without scripts, in the app's
  // language, with a button that loads `retryUrl` again.
  static std::string errorPage(std::string_view retryUrl);

 private:
  std::string retryUrl_;
  std::deque<Clock::time_point> ends_;
};

}  // namespace kellenglanz
