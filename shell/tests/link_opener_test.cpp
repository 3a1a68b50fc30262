// LinkOpener: its module description, the page script's shape, the scope
// of the open command and the checks on incoming messages.
#include "link_opener.hpp"

#include <gtest/gtest.h>

#include "test_support.hpp"

namespace kellenglanz {
namespace {

TEST(LinkOpener, ScopeAdmitsOnlyWebMailAndPhoneUrls) {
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
  EXPECT_EQ(LinkOpener::validate(d), std::nullopt);
  EXPECT_EQ(d.pageScript, LinkOpener::pageScript());
  EXPECT_EQ(d.channel, LinkOpener::kChannel);
  // The script posts to the channel the shell listens on, with the
  // command the shell answers.
  const std::string script(LinkOpener::pageScript());
  EXPECT_NE(script.find("window.webkit.messageHandlers." + std::string(LinkOpener::kChannel) + ".postMessage"),
            std::string::npos);
  EXPECT_NE(script.find("cmd:'" + std::string(LinkOpener::kOpenUrlCommand) + "'"), std::string::npos);
  EXPECT_EQ(script.back(), '\n');
  EXPECT_EQ(std::count(script.begin(), script.end(), '\n'), 1);
}

TEST(LinkOpener, InvalidDescriptionsAreRejected) {
  using Edit = void (*)(LinkOpenerDescription&);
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
  const std::string app = "kellenglanz://app/info";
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
      // Only documents of the application may use the channel.
      {R"({"cmd":"open_url","url":"https://x.example/"})", "https://evil.example/page", false},
      {R"({"cmd":"open_url","url":"https://x.example/"})", "kellenglanz://app.evil/", false},
      {R"({"cmd":"open_url","url":"https://x.example/"})", "", false},
  };
  for (const auto& [message, sender, accepted] : cases) {
    SCOPED_TRACE(message + " from " + sender);
    Opened opened;
    testing::CapturedLog log;
    const LinkOpener opener("kellenglanz://app", [&](const std::string& url) { opened.urls.push_back(url); },
                            log.sink());
    EXPECT_EQ(opener.handleMessage(message, sender), accepted);
    EXPECT_EQ(opened.urls.size(), accepted ? 1u : 0u);
    EXPECT_EQ(log.count(LogLevel::Warning), accepted ? 0u : 1u);
  }
}

TEST(LinkOpener, RefusalLogLineShowsNoControlCharacters) {
  testing::CapturedLog log;
  const LinkOpener opener("kellenglanz://app", [](const std::string&) {}, log.sink());
  opener.handleMessage(R"({"cmd":"open_url","url":"file:///x\nforged line"})", "kellenglanz://app/");
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0].text.find('\n'), std::string::npos);
  EXPECT_NE(log.lines[0].text.find("file:///x?forged line"), std::string::npos);
}

}  // namespace
}  // namespace kellenglanz
