// After the content process ends: growing pauses before each reload, the
// error page once it keeps ending, and what that page is made of.
#include "crash_recovery.hpp"

#include <gtest/gtest.h>

namespace kellenglanz {
namespace {

using namespace std::chrono_literals;
using Clock = CrashRecovery::Clock;

TEST(CrashRecovery, ReloadsAfterGrowingPausesThenShowsTheErrorPage) {
  CrashRecovery recovery("kellenglanz://app/");
  const Clock::time_point t0{};
  const auto first = recovery.onProcessEnded(t0 + 1s);
  EXPECT_TRUE(first.reload);
  EXPECT_EQ(first.delayMs, 500);
  const auto second = recovery.onProcessEnded(t0 + 10s);
  EXPECT_TRUE(second.reload);
  EXPECT_EQ(second.delayMs, 2000);
  const auto third = recovery.onProcessEnded(t0 + 20s);
  EXPECT_FALSE(third.reload);
  EXPECT_EQ(third.errorPage, CrashRecovery::errorPage("kellenglanz://app/"));
  // Counting starts afresh after the error page: its button gets a reload.
  EXPECT_TRUE(recovery.onProcessEnded(t0 + 25s).reload);
}

TEST(CrashRecovery, EndsLongerAgoThanTheWindowAreForgotten) {
  CrashRecovery recovery("kellenglanz://app/");
  const Clock::time_point t0{};
  EXPECT_EQ(recovery.onProcessEnded(t0).delayMs, 500);
  EXPECT_EQ(recovery.onProcessEnded(t0 + 30s).delayMs, 2000);
  // The first end is 60 s old now: this is the second within the window.
  const auto step = recovery.onProcessEnded(t0 + 60s);
  EXPECT_TRUE(step.reload);
  EXPECT_EQ(step.delayMs, 2000);
  // One a day never comes near the error page.
  for (int day = 1; day <= 10; ++day) EXPECT_EQ(recovery.onProcessEnded(t0 + day * 24h).delayMs, 500);
}

TEST(CrashRecovery, ErrorPageIsPlainHtmlWithoutScriptsAndLeadsBack) {
  const std::string page = CrashRecovery::errorPage("kellenglanz://app/?a=1&b=\"2\"");
  EXPECT_EQ(page.rfind("<!doctype html><html lang=\"de\">", 0), 0u);
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_NE(page.find("content=\"default-src 'none'; style-src 'unsafe-inline';"), std::string::npos);
  EXPECT_NE(page.find("<h1>Etwas ist schiefgelaufen</h1>"), std::string::npos);
  EXPECT_NE(page.find("<a href=\"kellenglanz://app/?a=1&amp;b=&quot;2&quot;\">Erneut versuchen</a>"),
            std::string::npos);
}

}  // namespace
}  // namespace kellenglanz
