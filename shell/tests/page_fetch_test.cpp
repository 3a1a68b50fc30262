// PageFetch: which addresses and redirects it takes, which answers it hands
// back and in what form, and the checks on the page's requests.
#include "page_fetch.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <vector>

#include "test_support.hpp"

namespace kellenglanz {
namespace {

using platform::FetchFailure;
using platform::FetchResult;

constexpr std::string_view kApp = "kellenglanz://app";

TEST(PageFetch, TakesOnlyHttpAndHttpsAddressesWithAHost) {
  const std::pair<std::string_view, bool> cases[] = {
      {"https://www.chefkoch.example/rezepte/1", true},
      {"http://127.0.0.1:54520/page", true},
      {"http://[::1]:8080/", true},
      {"https://example.org", true},
      {"file:///etc/passwd", false},
      {"ftp://example.org/", false},
      {"kellenglanz://app/", false},
      {"javascript:alert(1)", false},
      {"data:text/html,x", false},
      {"HTTPS://example.org/", false},
      {"https://", false},
      {"https:///path", false},
      {"http://:80/", false},
      {"https://user:secret@example.org/", false},
      {"https://example.org/a b", false},
      {"https://example.org/\r\nX: y", false},
      {"", false},
  };
  for (const auto& [url, ok] : cases) EXPECT_EQ(PageFetch::allowedUrl(url), ok) << url;
}

TEST(PageFetch, FollowsRedirectsOnlyWithinTheWebAndNeverDownToHttp) {
  struct Case {
    std::string_view from, to;
    bool ok;
  };
  const Case cases[] = {
      {"https://a.example/", "https://b.example/x", true},
      {"http://a.example/", "http://a.example/y", true},
      {"http://a.example/", "https://a.example/", true},
      {"https://a.example/", "http://a.example/", false},
      {"http://a.example/", "file:///etc/passwd", false},
      {"https://a.example/", "ftp://a.example/", false},
      {"https://a.example/", "kellenglanz://app/", false},
      {"https://a.example/", "data:text/html,x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(PageFetch::allowedRedirect(c.from, c.to), c.ok) << c.from << " -> " << c.to;
}

TEST(PageFetch, RequestCarriesTheLimitsAndABrowserLikeHeader) {
  const auto page = PageFetch::request(PageFetch::Kind::Page, "https://example.org/");
  EXPECT_EQ(page.maxRedirects, 5);
  EXPECT_EQ(page.timeoutMs, 15000);
  EXPECT_EQ(page.maxBytes, 5u * 1024u * 1024u);
  EXPECT_TRUE(page.accept.starts_with("text/html"));
  EXPECT_TRUE(page.userAgent.starts_with("Mozilla/5.0"));
  ASSERT_TRUE(page.followRedirect);
  EXPECT_FALSE(page.followRedirect("https://example.org/", "file:///etc/passwd"));
  EXPECT_TRUE(PageFetch::request(PageFetch::Kind::Image, "https://example.org/a.jpg").accept.starts_with("image/"));
}

FetchResult answered(int status, std::string type, std::string body, std::string url = "https://example.org/r") {
  FetchResult r;
  r.failure = FetchFailure::None;
  r.status = status;
  r.contentType = std::move(type);
  r.body = std::move(body);
  r.finalUrl = std::move(url);
  return r;
}

FetchResult failed(FetchFailure failure) {
  FetchResult r;
  r.failure = failure;
  return r;
}

nlohmann::json answerOf(PageFetch::Kind kind, const FetchResult& result) {
  return nlohmann::json::parse(PageFetch::answer("r1", kind, result));
}

TEST(PageFetch, EveryRefusalIsNamed) {
  using K = PageFetch::Kind;
  struct Case {
    const char* what;
    K kind;
    FetchResult result;
    std::string error;
    int status;
  };
  const Case cases[] = {
      {"unknown host", K::Page, failed(FetchFailure::NoHost), "no-host", 0},
      {"refused connection", K::Page, failed(FetchFailure::Unreachable), "unreachable", 0},
      {"time up", K::Page, failed(FetchFailure::TimedOut), "timeout", 0},
      {"too large", K::Page, failed(FetchFailure::TooLarge), "too-large", 0},
      {"redirect refused", K::Page, failed(FetchFailure::Redirect), "redirect", 0},
      {"other failure", K::Page, failed(FetchFailure::Other), "failed", 0},
      {"403", K::Page, answered(403, "text/html", "<p>Access denied</p>"), "status", 403},
      {"404", K::Page, answered(404, "text/html", ""), "status", 404},
      {"302 without a Location", K::Page, answered(302, "text/html", ""), "status", 302},
      {"PDF", K::Page, answered(200, "application/pdf", "%PDF"), "not-html", 200},
      {"no type", K::Page, answered(200, "", "<html>"), "not-html", 200},
      {"JSON", K::Page, answered(200, "application/json", "{}"), "not-html", 200},
      {"HTML as a photo", K::Image, answered(200, "text/html", "<html>"), "not-image", 200},
      {"SVG as a photo", K::Image, answered(200, "image/svg+xml", "<svg/>"), "not-image", 200},
      {"body over the limit", K::Page, answered(200, "text/html", std::string(PageFetch::kMaxBytes + 1, 'x')), "too-large", 200},
      {"ended on another scheme", K::Page, answered(200, "text/html", "x", "file:///etc/passwd"), "redirect", 200},
  };
  for (const auto& c : cases) {
    const auto json = answerOf(c.kind, c.result);
    EXPECT_EQ(json["ok"], false) << c.what;
    EXPECT_EQ(json["error"], c.error) << c.what;
    EXPECT_EQ(json["status"], c.status) << c.what;
    EXPECT_EQ(json["id"], "r1") << c.what;
    EXPECT_FALSE(json.contains("body")) << c.what;
  }
}

TEST(PageFetch, AnswersAPageAsTextWithItsFinalAddress) {
  const auto json = answerOf(PageFetch::Kind::Page,
                             answered(200, "text/html; charset=UTF-8", "<h1>K\xC3\xA4sesp\xC3\xA4tzle</h1>", "https://b.example/k"));
  EXPECT_EQ(json["ok"], true);
  EXPECT_EQ(json["status"], 200);
  EXPECT_EQ(json["url"], "https://b.example/k");
  EXPECT_EQ(json["contentType"], "text/html");
  EXPECT_EQ(json["body"], "<h1>K\xC3\xA4sesp\xC3\xA4tzle</h1>");
}

TEST(PageFetch, LatinOnePagesBecomeUtf8AndBrokenBytesAreReplaced) {
  EXPECT_EQ(answerOf(PageFetch::Kind::Page, answered(200, "text/html; charset=ISO-8859-1", "K\xE4se"))["body"], "K\xC3\xA4se");
  EXPECT_EQ(answerOf(PageFetch::Kind::Page, answered(200, "text/html", "K\xE4se"))["body"], "K\xEF\xBF\xBDse");
}

TEST(PageFetch, AnswersAPhotoAsBase64) {
  const auto json = answerOf(PageFetch::Kind::Image, answered(200, "image/PNG", std::string("\x89PNG\r\n\x1a\n", 8)));
  EXPECT_EQ(json["ok"], true);
  EXPECT_EQ(json["contentType"], "image/png");
  EXPECT_EQ(json["body"], "iVBORw0KGgo=");
}

TEST(PageFetch, AnswerScriptDispatchesTheAnswerAsText) {
  const std::string script = PageFetch::answerScript(R"({"id":"a","body":"</script>\u2028"})");
  EXPECT_TRUE(script.starts_with("window.dispatchEvent(new CustomEvent(\"kellenglanz:page-fetched\",{detail:\""));
  EXPECT_TRUE(script.ends_with("\"}));"));
  EXPECT_EQ(script.find('\n'), std::string::npos);
}

TEST(PageFetch, DescriptionIsValidAndThePageScriptForwardsOnlyFetchRequests) {
  const auto d = PageFetch::describe();
  EXPECT_EQ(LinkOpener::validate(d), std::nullopt);
  EXPECT_EQ(d.channel, LinkOpener::kChannel);
  const std::string script(PageFetch::pageScript());
  EXPECT_NE(script.find("addEventListener('" + std::string(PageFetch::kRequestEvent) + "'"), std::string::npos);
  EXPECT_NE(script.find("postMessage({origin:location.origin,body:JSON.stringify({cmd:'fetch_page',"), std::string::npos);
}

struct Harness {
  testing::CapturedLog log;
  std::vector<platform::FetchRequest> requests;
  std::vector<std::function<void(FetchResult)>> pending;
  std::vector<std::string> replies;
  PageFetch fetch{std::string(kApp),
                  [this](const platform::FetchRequest& r, std::function<void(FetchResult)> done) {
                    requests.push_back(r);
                    pending.push_back(std::move(done));
                  },
                  [this](const std::string& script) { replies.push_back(script); }, log.sink()};
};

std::string request(std::string_view url, std::string_view kind = "page", std::string_view id = "r1") {
  return nlohmann::json{{"cmd", "fetch_page"}, {"id", id}, {"url", url}, {"kind", kind}}.dump();
}

TEST(PageFetch, RequestsAreCheckedBeforeAnythingIsFetched) {
  struct Case {
    const char* what;
    std::string message;
    std::string sender;
    bool fetched;
    bool answered;
  };
  const Case cases[] = {
      {"the app's page", request("https://example.org/"), "kellenglanz://app", true, false},
      {"a page outside the app", request("https://example.org/"), "https://evil.example", false, false},
      {"no sender", request("https://example.org/"), "", false, false},
      {"a look-alike origin", request("https://example.org/"), "kellenglanz://app.evil", false, false},
      {"not JSON", "fetch https://example.org/", "kellenglanz://app", false, false},
      {"another command", R"({"cmd":"open_url","url":"https://example.org/"})", "kellenglanz://app", false, false},
      {"no id", R"({"cmd":"fetch_page","url":"https://example.org/","kind":"page"})", "kellenglanz://app", false, false},
      {"an id that is script", request("https://example.org/", "page", "a\"});alert(1)//"), "kellenglanz://app", false, false},
      {"a file address", request("file:///etc/passwd"), "kellenglanz://app", false, true},
      {"the app's own scheme", request("kellenglanz://app/"), "kellenglanz://app", false, true},
      {"an unknown kind", request("https://example.org/", "script"), "kellenglanz://app", false, true},
  };
  for (const auto& c : cases) {
    Harness h;
    EXPECT_EQ(h.fetch.handleMessage(c.message, c.sender), c.fetched) << c.what;
    EXPECT_EQ(h.requests.size(), c.fetched ? 1u : 0u) << c.what;
    EXPECT_EQ(h.replies.size(), c.answered ? 1u : 0u) << c.what;
    if (c.answered) EXPECT_NE(h.replies[0].find(R"(\"error\":\"address\")"), std::string::npos) << c.what;
    if (!c.fetched) EXPECT_EQ(h.log.count(LogLevel::Warning), 1u) << c.what;
  }
}

TEST(PageFetch, TheFetchesOutcomeIsAnsweredUnderItsId) {
  Harness h;
  ASSERT_TRUE(h.fetch.handleMessage(request("https://example.org/r", "image", "photo-7"), kApp));
  EXPECT_EQ(h.requests[0].url, "https://example.org/r");
  h.pending[0](answered(200, "image/jpeg", "\xFF\xD8\xFF"));
  ASSERT_EQ(h.replies.size(), 1u);
  EXPECT_NE(h.replies[0].find(R"(\"id\":\"photo-7\")"), std::string::npos);
  EXPECT_NE(h.replies[0].find(R"(\"body\":\"/9j/\")"), std::string::npos);
}

TEST(PageFetch, AtMostFourRunAtOnce) {
  Harness h;
  for (int i = 0; i < PageFetch::kMaxRunning; ++i)
    EXPECT_TRUE(h.fetch.handleMessage(request("https://example.org/", "page", "r" + std::to_string(i)), kApp));
  EXPECT_FALSE(h.fetch.handleMessage(request("https://example.org/", "page", "late"), kApp));
  ASSERT_EQ(h.replies.size(), 1u);
  EXPECT_NE(h.replies[0].find(R"(\"error\":\"busy\")"), std::string::npos);
  h.pending[0](failed(FetchFailure::TimedOut));
  EXPECT_TRUE(h.fetch.handleMessage(request("https://example.org/", "page", "again"), kApp));
}

TEST(PageFetch, MessagesAreToldApartFromTheLinkOpeners) {
  EXPECT_TRUE(PageFetch::isFetchMessage(request("https://example.org/")));
  EXPECT_FALSE(PageFetch::isFetchMessage(R"({"cmd":"open_url","url":"https://example.org/"})"));
  EXPECT_FALSE(PageFetch::isFetchMessage("not json"));
}

}  // namespace
}  // namespace kellenglanz
