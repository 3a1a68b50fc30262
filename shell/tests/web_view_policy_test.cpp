// Where the web view may go and what else a page may do: navigations of
// every kind, documents' answers, downloads and permission requests.
#include "web_view_policy.hpp"

#include <gtest/gtest.h>

#include "test_support.hpp"

namespace kellenglanz {
namespace {

using platform::NavigationDecision;
using platform::NavigationRequest;
using platform::NavigationTrigger;

// Tests what a page in the web view may do, with every policy object built on this one origin.
// Tables of addresses and requests go through isAppUrl, navigation and showResponse, and the
// answers are compared with the expected ones. Where a refusal should be noticed, a captured log
// is passed in and its warnings are counted. The drop guard is a script, and only its text is
// examined.
const std::string kOrigin = "kellenglanz://app";

TEST(WebViewPolicy, AppUrlsAreExactlyTheApplicationsSchemeAndHost) {
  // After the host the address must end or go on with a slash, a question mark or a #. Comparing
  // only the beginning would let app.evil, appx and app:80 through, since they all start with the
  // origin.
  const std::pair<std::string_view, bool> cases[] = {
      {"kellenglanz://app", true},
      {"kellenglanz://app/", true},
      {"kellenglanz://app/recipes/42?x=1#top", true},
      {"kellenglanz://app?x", true},
      {"kellenglanz://app#x", true},
      {"KELLENGLANZ://app/", true},  // schemes are case-insensitive
      {"kellenglanz://APP/", false},  // hosts of this scheme are not
      {"kellenglanz://app.evil/", false},
      {"kellenglanz://appx/", false},
      {"kellenglanz://evil/app", false},
      {"kellenglanz://user@app/", false},
      {"kellenglanz://app:80/", false},
      {"kellenglanz:app", false},
      {"kellenglanz:///app", false},
      {"kellenglanzx://app/", false},
      {"https://app/", false},
      {"blob:kellenglanz://app/1234", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& [url, app] : cases) EXPECT_EQ(isAppUrl(url, kOrigin), app) << url;
}

TEST(WebViewPolicy, NavigationsStayOnTheAppAndUserStartedWebAndMailLinksOpenOutside) {
  using T = NavigationTrigger;
  using D = NavigationDecision;
  struct Case {
    const char* name;
    NavigationRequest request;
    NavigationDecision expected;
  };
  // The flags that are rarely set come last and default to false, so a row names only what makes
  // it special. Read the bools as gesture, subframe, new window and redirect.
  auto req = [](std::string url, T trigger, bool gesture, bool subframe = false, bool newWindow = false,
                bool redirect = false) {
    NavigationRequest r;
    r.url = std::move(url);
    r.trigger = trigger;
    r.userGesture = gesture;
    r.subframe = subframe;
    r.newWindow = newWindow;
    r.redirect = redirect;
    return r;
  };
  // To open outside, a row needs an http, https or mailto address, a user gesture, the top-level
  // frame, and neither a new window nor a redirect. A form submission is refused even with a
  // gesture. Telephone links are refused here, although the scope of the open command includes
  // them. The new window flag outweighs even an address of the application.
  const Case cases[] = {
      // Within the application, whoever starts it.
      {"start document", req("kellenglanz://app/", T::Other, false), D::Allow},
      {"router path reloaded", req("kellenglanz://app/recipes/42", T::Reload, false), D::Allow},
      {"back to the app", req("kellenglanz://app/info", T::BackForward, false), D::Allow},
      {"inner frame of the app", req("kellenglanz://app/x", T::Other, false, true), D::Allow},
      {"blank frame", req("about:blank", T::Other, false, true), D::Allow},
      {"blank top level", req("about:blank", T::Other, false), D::Allow},
      // A link the user clicked, or a script while handling the click.
      {"clicked https link", req("https://proveg.com/de/", T::Link, true), D::OpenOutside},
      {"clicked http link", req("http://example.org/", T::Link, true), D::OpenOutside},
      {"clicked mailto link", req("mailto:feedback@example.org", T::Link, true), D::OpenOutside},
      {"location set in a click handler", req("https://example.org/", T::Other, true), D::OpenOutside},
      // Everything else that would leave the application.
      {"location set by a script alone", req("https://example.org/", T::Other, false), D::Refuse},
      {"link clicked by a script", req("https://example.org/", T::Link, false), D::Refuse},
      {"form submitted by the user", req("https://example.org/form", T::FormSubmission, true), D::Refuse},
      {"redirect after a click", req("https://example.org/", T::Link, true, false, false, true), D::Refuse},
      {"clicked tel link", req("tel:+4930123456", T::Link, true), D::Refuse},
      {"dropped file", req("file:///home/member/Bilder/foto.jpg", T::Other, false), D::Refuse},
      {"dropped file with a gesture", req("file:///home/member/foto.jpg", T::Link, true), D::Refuse},
      {"data document", req("data:text/html,<p>x</p>", T::Link, true), D::Refuse},
      {"blob document", req("blob:kellenglanz://app/1234", T::Link, true), D::Refuse},
      {"javascript", req("javascript:alert(1)", T::Link, true), D::Refuse},
      {"another host of the scheme", req("kellenglanz://evil/", T::Link, true), D::Refuse},
      {"ftp", req("ftp://example.org/", T::Link, true), D::Refuse},
      {"about page", req("about:config", T::Link, true), D::Refuse},
      {"web page in an inner frame", req("https://example.org/", T::Link, true, true), D::Refuse},
      // No window is ever opened.
      {"new window for a web link", req("https://example.org/", T::Link, true, false, true), D::Refuse},
      {"new window of the app", req("kellenglanz://app/", T::Other, true, false, true), D::Refuse},
  };
  testing::CapturedLog log;
  const WebViewPolicy policy(kOrigin, log.sink());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The log and the policy are shared by all cases, so lines from earlier refusals would spoil
    // the count.
    log.lines.clear();
    EXPECT_EQ(policy.navigation(c.request), c.expected);
    // Every refusal leaves one line in the log, naming the address.
    EXPECT_EQ(log.count(LogLevel::Warning), c.expected == D::Refuse ? 1u : 0u);
    // The address is looked up in the form urlForLog gives it, because the log may hold it
    // shortened or with characters replaced.
    if (c.expected == D::Refuse) EXPECT_NE(log.lines[0].text.find(urlForLog(c.request.url)), std::string::npos);
  }
}

TEST(WebViewPolicy, OnlyTheAppsOwnDisplayableAnswersAreShown) {
  // The entries are address, displayable, attachment and expected result. All conditions must hold
  // together: an application address is still not shown if the view cannot display it or if it is
  // marked as an attachment, and a displayable web page is not shown because of its address.
  const std::tuple<std::string, bool, bool, bool> cases[] = {
      {"kellenglanz://app/", true, false, true},
      {"about:blank", true, false, true},
      {"kellenglanz://app/logo-compact.png", false, false, false},  // would be saved as a download
      {"kellenglanz://app/x", true, true, false},                   // Content-Disposition: attachment
      {"https://example.org/", true, false, false},
  };
  const WebViewPolicy policy(kOrigin, nullptr);
  for (const auto& [url, canShow, attachment, shown] : cases)
    EXPECT_EQ(policy.showResponse({.url = url, .canShow = canShow, .attachment = attachment}), shown) << url;
}

TEST(WebViewPolicy, DownloadsAndEveryPermissionAreRefused) {
  using K = platform::PermissionKind;
  testing::CapturedLog log;
  const WebViewPolicy policy(kOrigin, log.sink());
  // Even the application's own file is refused, so the address makes no difference to a download.
  EXPECT_FALSE(policy.allowDownload("kellenglanz://app/logo-compact.png"));
  EXPECT_FALSE(policy.allowDownload("https://example.org/file.zip"));
  // Counted before the permission requests, so this number covers the two downloads alone.
  EXPECT_EQ(log.count(LogLevel::Warning), 2u);
  // A new permission kind is not tested until it is added to this list.
  for (const K kind : {K::Geolocation, K::Notifications, K::Media, K::PointerLock, K::Clipboard, K::DeviceInfo,
                       K::MediaKeySystem, K::WebsiteDataAccess, K::Other})
    EXPECT_FALSE(policy.grantPermission(kind)) << static_cast<int>(kind);
}

TEST(WebViewPolicy, RefusalLogLinesShowNoControlCharacters) {
  testing::CapturedLog log;
  const WebViewPolicy policy(kOrigin, log.sink());
  // Unlike in a raw string, the \n here is a real line feed. The missing gesture makes the policy
  // refuse the address, and so write it to the log.
  policy.navigation({.url = "https://example.org/\nforged line", .userGesture = false});
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0].text.find('\n'), std::string::npos);
  // An address of 300 characters comes back as 203, so a long one cannot fill the log.
  EXPECT_EQ(urlForLog(std::string(300, 'a')).size(), 203u);
}

TEST(WebViewPolicy, DropGuardLeavesFileInputsAndThePagesOwnDropsAlone) {
  const std::string script = WebViewPolicy::dropGuardScript();
  // The script is searched and not run, so these parts must match to the character. Rewriting it
  // with other quotes or spacing breaks the test even if it behaves the same.
  for (const char* part : {"'dragover'", "'drop'", "'Files'", "'text/uri-list'", "e.defaultPrevented",
                           "n.type==='file'", "e.preventDefault()"})
    EXPECT_NE(script.find(part), std::string::npos) << part;
  EXPECT_EQ(script.back(), '\n');
}

}  // namespace
}  // namespace kellenglanz
