// LinkOpener: its module description, the page script's shape, the scope
// of the open command and the checks on incoming messages.
#include "link_opener.hpp"

#include <gtest/gtest.h>

#include "test_support.hpp"

namespace kellenglanz {
namespace {

// Checks LinkOpener in two ways. Its static parts (the scope test, the description with its
// validator, the page script and the attachment filter) are called without an object. The
// remaining tests build an opener from an origin, an open callback and a log sink, pass it URLs
// through handleMessage or open, and compare the return value with what the callback and the log
// received. Both entry points draw on one rate limit per opener, which the limit test steps
// through with a clock of its own.
TEST(LinkOpener, ScopeAdmitsOnlyWebMailAndPhoneUrls) {
  // The last entry gives its length because the text holds a NUL: 20 characters of URL, the NUL
  // and an x make 22. Without the length the view would end at the NUL and test a plain https
  // address, which is in scope.
  const std::pair<std::string_view, bool> cases[] = {
      {"https://www.example.org/a?b#c", true},
      {"http://127.0.0.1:8080/", true},
      {"mailto:feedback@example.org", true},
      {"tel:+49301234567", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"data:text/html,<p>x</p>", false},
      {"blob:kellenglanz://app/123", false},
      {"kellenglanz://app/info", false},
      {"ftp://example.org/", false},
      {"HTTPS://example.org/", false},  // the page sends the parsed, lower-case form
      {"https:example.org", false},
      {"http:/example.org", false},
      {"", false},
      {" https://example.org/", false},
      {"https://example.org/\nInjected: header", false},
      {std::string_view("https://example.org/\0x", 22), false},
  };
  for (const auto& [url, ok] : cases) EXPECT_EQ(LinkOpener::inScope(url), ok) << url;
}

TEST(LinkOpener, DescriptionIsValidAndCarriesThePageScript) {
  const auto d = LinkOpener::describe();
  // The validator returns its complaint as an optional, so nullopt is the good result. The
  // rejection test below relies on this, as it starts from the same description.
  EXPECT_EQ(LinkOpener::validate(d), std::nullopt);
  EXPECT_EQ(d.pageScript, LinkOpener::pageScript());
  EXPECT_EQ(d.channel, LinkOpener::kChannel);
  // The script posts to the channel the shell listens on, with the
  // command the shell answers.
  const std::string script(LinkOpener::pageScript());
  EXPECT_NE(script.find("window.webkit.messageHandlers." + std::string(LinkOpener::kChannel) + ".postMessage"),
            std::string::npos);
  EXPECT_NE(script.find("cmd:'" + std::string(LinkOpener::kOpenUrlCommand) + "'"), std::string::npos);
  // With its own document's origin beside the command.
  EXPECT_NE(script.find("postMessage({origin:location.origin,body:JSON.stringify({cmd:"), std::string::npos);
  // Together with the next check this pins the script to a single line: it ends in a line feed and
  // holds no other.
  EXPECT_EQ(script.back(), '\n');
  EXPECT_EQ(std::count(script.begin(), script.end(), '\n'), 1);
}

// Each case takes a fresh valid description and spoils one field, so a rejection can only come
// from that edit. The non-ASCII script still ends in a line feed, which leaves its two bytes above
// 0x7F as the only reason to refuse it.
TEST(LinkOpener, InvalidDescriptionsAreRejected) {
  using Edit = void (*)(LinkOpenerDescription&);
  // Lambdas without captures convert to a plain function pointer, which lets the table hold them
  // next to their names.
  const std::pair<const char*, Edit> cases[] = {
      {"empty name", [](LinkOpenerDescription& d) { d.name.clear(); }},
      {"channel with a dot", [](LinkOpenerDescription& d) { d.channel = "a.b"; }},
      {"no commands", [](LinkOpenerDescription& d) { d.commands.clear(); }},
      {"bad command", [](LinkOpenerDescription& d) { d.commands = {"Open URL"}; }},
      {"empty scope", [](LinkOpenerDescription& d) { d.scope.clear(); }},
      {"scope without star", [](LinkOpenerDescription& d) { d.scope = {"https://"}; }},
      {"scope with inner star", [](LinkOpenerDescription& d) { d.scope = {"*://*"}; }},
      {"empty script", [](LinkOpenerDescription& d) { d.pageScript.clear(); }},
      {"script without final line feed", [](LinkOpenerDescription& d) { d.pageScript.pop_back(); }},
      {"non-ASCII script", [](LinkOpenerDescription& d) { d.pageScript = "/* \xC3\xA4 */\n"; }},
  };
  for (const auto& [name, edit] : cases) {
    auto d = LinkOpener::describe();
    edit(d);
    EXPECT_NE(LinkOpener::validate(d), std::nullopt) << name;
  }
}

struct Opened {
  std::vector<std::string> urls;
};

TEST(LinkOpener, MessagesAreCheckedBeforeAnythingIsOpened) {
  const std::string app = "kellenglanz://app";
  // The entries are message, sender and expected result. The javascript message needs the raw
  // string delimiter j, because its text contains a closing parenthesis followed by a quote, which
  // would end an ordinary raw string. The sender is accepted with or without a final slash, but
  // its host must match in full and in case.
  const std::tuple<std::string, std::string, bool> cases[] = {
      {R"({"cmd":"open_url","url":"https://proveg.com/de/"})", app, true},
      {R"({"cmd":"open_url","url":"mailto:a@b.example"})", "kellenglanz://app/", true},
      {R"({"cmd":"open_url","url":"file:///etc/passwd"})", app, false},
      {R"j({"cmd":"open_url","url":"javascript:alert(1)"})j", app, false},
      {R"({"cmd":"open_url","url":42})", app, false},
      {R"({"cmd":"open_url"})", app, false},
      {R"({"cmd":"open_path","url":"https://x.example/"})", app, false},
      {R"({"url":"https://x.example/"})", app, false},
      {R"(["open_url","https://x.example/"])", app, false},
      {R"("https://x.example/")", app, false},
      {"{not json", app, false},
      {"", app, false},
      // Only frames of the application's origin may use the channel.
      {R"({"cmd":"open_url","url":"https://x.example/"})", "https://evil.example", false},
      {R"({"cmd":"open_url","url":"https://x.example/"})", "kellenglanz://app.evil", false},
      {R"({"cmd":"open_url","url":"https://x.example/"})", "kellenglanz://APP", false},
      {R"({"cmd":"open_url","url":"https://x.example/"})", "null", false},  // a sandboxed frame
      {R"({"cmd":"open_url","url":"https://x.example/"})", "", false},
  };
  for (const auto& [message, sender, accepted] : cases) {
    SCOPED_TRACE(message + " from " + sender);
    // The recorder, log and opener are new for each case, so the counts below belong to one
    // message and no case uses up another's rate limit.
    Opened opened;
    testing::CapturedLog log;
    LinkOpener opener("kellenglanz://app", [&](const std::string& url) { opened.urls.push_back(url); },
                      log.sink());
    EXPECT_EQ(opener.handleMessage(message, sender), accepted);
    // A message has one of two outcomes: one URL opened and no warning, or nothing opened and
    // exactly one warning.
    EXPECT_EQ(opened.urls.size(), accepted ? 1u : 0u);
    EXPECT_EQ(log.count(LogLevel::Warning), accepted ? 0u : 1u);
  }
}

// In the raw string the \n is a backslash and an n, which the JSON parser turns into a real line
// feed. The log must show a question mark in its place, so the refused URL cannot start a second
// log line.
TEST(LinkOpener, RefusalLogLineShowsNoControlCharacters) {
  testing::CapturedLog log;
  LinkOpener opener("kellenglanz://app", [](const std::string&) {}, log.sink());
  opener.handleMessage(R"({"cmd":"open_url","url":"file:///x\nforged line"})", "kellenglanz://app/");
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0].text.find('\n'), std::string::npos);
  EXPECT_NE(log.lines[0].text.find("file:///x?forged line"), std::string::npos);
}

TEST(LinkOpener, OpeningIsLimitedToTheRateOfAPersonClicking) {
  using namespace std::chrono_literals;
  // The opener reads this variable through the lambda passed as its clock. Time stands still until
  // the test advances it, so the results do not depend on how fast the machine is.
  LinkOpener::Clock::time_point now{};
  std::vector<std::string> opened;
  testing::CapturedLog log;
  LinkOpener opener("kellenglanz://app", [&](const std::string& url) { opened.push_back(url); }, log.sink(),
                    [&] { return now; });
  // A script sending a burst gets the first few; the rest are refused.
  int accepted = 0;
  // The bool result adds 0 or 1. Of 50 calls, those numbered 0 to 4 are accepted, which leaves 45
  // warnings.
  for (int i = 0; i < 50; ++i) accepted += opener.open("https://example.org/" + std::to_string(i));
  EXPECT_EQ(accepted, LinkOpener::kBurst);
  EXPECT_EQ(opened.back(), "https://example.org/4");
  EXPECT_EQ(log.count(LogLevel::Warning), 45u);
  EXPECT_NE(log.lines.back().text.find("too many URLs opened in a short time"), std::string::npos);
  // One more per interval, also through messages...
  now += LinkOpener::kInterval;
  EXPECT_TRUE(opener.handleMessage(R"({"cmd":"open_url","url":"https://example.org/a"})", "kellenglanz://app"));
  EXPECT_FALSE(opener.handleMessage(R"({"cmd":"open_url","url":"https://example.org/b"})", "kellenglanz://app"));
  // Half an interval is not enough for another URL, but the refused try in between must not
  // restart the wait: the second half completes the interval and the next URL is accepted.
  now += LinkOpener::kInterval / 2;
  EXPECT_FALSE(opener.open("https://example.org/c"));
  now += LinkOpener::kInterval / 2;
  EXPECT_TRUE(opener.open("https://example.org/d"));
  // ...and a person clicking every second is never refused.
  for (int i = 0; i < 20; ++i) {
    // The allowance was used up just before this loop, so 20 accepted clicks in a row show that
    // one second gives back at least one URL.
    now += 1s;
    EXPECT_TRUE(opener.open("https://example.org/click"));
  }
  // After a pause the full burst is there again, never more.
  now += 1h;
  // An hour is long enough to earn far more than ten URLs, yet only kBurst of the ten are
  // accepted, so unused time is not saved up beyond that.
  accepted = 0;
  for (int i = 0; i < 10; ++i) accepted += opener.open("https://example.org/again");
  EXPECT_EQ(accepted, LinkOpener::kBurst);
  // Refused URLs take nothing from the limit.
  now += 1h;
  // Ten refusals are more than the burst of five. If they were charged to the limit, the loop
  // after this one would accept nothing.
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(opener.open("file:///etc/passwd"));
  accepted = 0;
  for (int i = 0; i < 10; ++i) accepted += opener.open("https://example.org/after");
  EXPECT_EQ(accepted, LinkOpener::kBurst);
}

TEST(LinkOpener, MailtoLinksLoseTheirAttachments) {
  // Fields are judged by name, after percent-decoding, trimming and ignoring case, and a field
  // without an equals sign counts too. A value that mentions attach stays. Empty fields are
  // dropped, and so is the question mark when no field is left. A # does not end the list, so an
  // attach field behind it is still removed.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"mailto:a@b.example", "mailto:a@b.example"},
      {"mailto:a@b.example?subject=Hallo&body=Text", "mailto:a@b.example?subject=Hallo&body=Text"},
      {"mailto:a@b.example?attach=/etc/passwd", "mailto:a@b.example"},
      {"mailto:a@b.example?subject=x&attach=%2Fhome%2Fm%2F.ssh%2Fid_rsa&body=y", "mailto:a@b.example?subject=x&body=y"},
      {"mailto:a@b.example?Attachment=file:///etc/passwd&cc=c@d.example", "mailto:a@b.example?cc=c@d.example"},
      {"mailto:a@b.example?ATTACHMENTS=a&x-attach=b&attach", "mailto:a@b.example"},
      {"mailto:a@b.example?%61ttach=/etc/passwd", "mailto:a@b.example"},      // encoded name
      {"mailto:a@b.example?%20attach%20=/etc/passwd", "mailto:a@b.example"},  // padded name
      {"mailto:a@b.example?subject=a#&attach=/etc/passwd", "mailto:a@b.example?subject=a#"},
      {"mailto:?attach=/x&to=a@b.example", "mailto:?to=a@b.example"},
      {"mailto:a@b.example?&&subject=x&", "mailto:a@b.example?subject=x"},
      {"mailto:a@b.example?body=attach%20the%20photo", "mailto:a@b.example?body=attach%20the%20photo"},
      // Only mail links are changed.
      {"https://example.org/?attach=x", "https://example.org/?attach=x"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(LinkOpener::withoutAttachments(in), out) << in;

  std::vector<std::string> opened;
  LinkOpener opener("kellenglanz://app", [&](const std::string& url) { opened.push_back(url); }, nullptr);
  // The same filter has to run on the way from a message to the callback, so the URL that is
  // opened is the shortened one.
  EXPECT_TRUE(opener.handleMessage(R"({"cmd":"open_url","url":"mailto:a@b.example?attach=/etc/passwd"})",
                                   "kellenglanz://app"));
  EXPECT_EQ(opened, std::vector<std::string>{"mailto:a@b.example"});
}

}  // namespace
}  // namespace kellenglanz
