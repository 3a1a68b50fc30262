// The start-up sequence with a fake window platform: every way start-up
// can stop gives its one diagnostic line and status 101 without a window
// being built, and a good start hands the platform what the window needs.
#include "startup.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <sstream>
#include <thread>

#include "content_policy.hpp"
#include "page_channels.hpp"
#include "print_bridge.hpp"
#include "test_support.hpp"
#include "web_view_policy.hpp"

namespace kellenglanz {
namespace {

// Runs the start-up sequence without a real window and checks its exit status, its error text and
// the setup it hands to the platform. FakePlatform supplies the hooks and records what they are
// called with, while Inputs owns the small assets and the icon behind a ConfigInputs. Both must
// stay alive while runShell is working, since the hooks and the asset pointer lead back into them.
// One test uses an application whose run() calls the setup's callbacks in turn. The last tests
// call the worker thread helper and the argument parser directly.
struct FakeApp final : platform::Application {
  int run() override { return 0; }
};

struct FakePlatform {
  // Counts attempts, including refused ones, so a test can tell a stop before the platform was
  // reached (0) from a refusal by the platform (1).
  int builds = 0;
  platform::AppSetup setup;
  // When not empty, the build step fails with this text.
  std::string failWith;
  std::vector<std::string> opened;

  // The hooks capture this object by pointer, so it must stay where it is and outlive them.
  PlatformHooks hooks() {
    PlatformHooks h;
    h.createApplication = [this](const platform::AppSetup& s) {
      ++builds;
      setup = s;
      // Failure is reported as a null application with a message. A text set by the test wins over
      // the general one, which is used when only failBeforeShow asked for the failure.
      if (!failWith.empty() || s.failBeforeShow)
        return platform::BuildResult{nullptr, failWith.empty() ? "window refused" : failWith};
      return platform::BuildResult{std::make_unique<FakeApp>(), {}};
    };
    h.openUrl = [this](const std::string& url) { opened.push_back(url); };
    h.log = nullptr;
    return h;
  }
};

// The order of the members matters, as they are initialised from top to bottom: files takes views
// of the compressed strings in index and emblem, and table is built from files. Moving a string
// below files would make it view an object that does not exist yet.
struct Inputs {
  std::string index = testing::compressText("<!doctype html><title>Kellenglanz</title>");
  std::string emblem = testing::compressText("\x89PNG emblem");
  std::vector<EmbeddedFile> files{{"/index.html", testing::bytesOf(index)},
                                  {"/logo-compact.png", testing::bytesOf(emblem)}};
  std::vector<unsigned char> icon = std::vector<unsigned char>(kWindowIconBytes, 0x80);
  AssetTable table{files, {}, {}};

  ConfigInputs get() {
    ConfigInputs in;
    in.productName = "Kellenglanz";
    in.version = "1.0.0";
    in.description = "Kellenglanz Desktop App";
    in.maker = "Dudozizovevov Lerch";
    in.identifier = "de.kellenglanz.desktop";
    in.backendOriginPattern = "http://127.0.0.1:54321";
    // The table is passed by address, so the result is usable only as long as this Inputs object
    // lives.
    in.assets = &table;
    in.windowIcon = icon;
    return in;
  }
};

TEST(Startup, EachFailureStopsWithItsLineAndStatus101BeforeAnyWindow) {
  // One way for start-up to stop. The line is only the beginning of the expected text, because
  // what follows it, such as the reason a thread could not be created, is not fixed here.
  struct Case {
    const char* name;
    StartupFaults faults;
    std::string platformError;
    std::string line;
    int builds;  // calls to the platform's build step
  };
  // Each of the first four cases switches on one fault, and the last has none and lets the fake
  // platform refuse by itself. The three cases with 0 builds stop before the platform is asked for
  // anything.
  const Case cases[] = {
      {"link opener rejected", {.rejectLinkOpener = true}, "", "valid plugin: link opener rejected: ", 0},
      {"no worker thread", {.failWorkerThread = true}, "", "unable to create thread with 8MiB stack: ", 0},
      {"configuration fails", {.failConfiguration = true}, "",
       "configuration panicked during creation: the built-in assets have no start document /index.html", 0},
      {"platform fails", {.failApplication = true}, "", "running the application failed: window refused", 1},
      {"platform error", {}, "cannot open the display", "running the application failed: cannot open the display", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.failWith = c.platformError;
    Inputs inputs;
    std::ostringstream err;
    const int status = runShell({.automation = false, .faults = c.faults}, inputs.get(), fake.hooks(), err);
    const std::string text = err.str();
    EXPECT_EQ(status, kStartupFailureStatus);
    // Searching backwards from position 0 can match only at the start, so this is a test for a
    // prefix.
    EXPECT_EQ(text.rfind(c.line, 0), 0u) << text;
    // One line feed in the whole output means that a failure is reported once and that its reason
    // does not spill onto further lines.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_EQ(fake.builds, c.builds);
  }
}

// These failures come from real bad values and not from a fault switch, yet they must end with the
// same status and the same opening words as the configuration fault above.
TEST(Startup, BadConfigurationInputsPanicOnTheWorkerThread) {
  using Edit = void (*)(ConfigInputs&);
  const std::pair<const char*, Edit> cases[] = {
      {"identifier", [](ConfigInputs& in) { in.identifier = "../escape"; }},
      {"origin pattern", [](ConfigInputs& in) { in.backendOriginPattern = "https://x; script-src *"; }},
      {"window icon", [](ConfigInputs& in) { in.windowIcon = {}; }},
  };
  for (const auto& [name, edit] : cases) {
    SCOPED_TRACE(name);
    FakePlatform fake;
    Inputs inputs;
    // The edit changes only this copy. Its asset pointer still leads to the table in inputs, which
    // therefore has to stay in scope until runShell returns.
    ConfigInputs in = inputs.get();
    edit(in);
    std::ostringstream err;
    EXPECT_EQ(runShell({}, in, fake.hooks(), err), kStartupFailureStatus);
    EXPECT_EQ(err.str().rfind("configuration panicked during creation: ", 0), 0u) << err.str();
    EXPECT_EQ(fake.builds, 0);
  }
}

TEST(Startup, GoodStartHandsThePlatformTheWindowAndItsContent) {
  FakePlatform fake;
  Inputs inputs;
  std::ostringstream err;
  EXPECT_EQ(runShell({.automation = true}, inputs.get(), fake.hooks(), err), 0);
  EXPECT_EQ(err.str(), "");
  ASSERT_EQ(fake.builds, 1);
  const auto& s = fake.setup;
  EXPECT_EQ(s.productName, "Kellenglanz");
  EXPECT_EQ(s.version, "1.0.0");
  EXPECT_EQ(s.maker, "Dudozizovevov Lerch");
  EXPECT_EQ(s.emblemUrl, "kellenglanz://app/logo-compact.png");
  EXPECT_EQ(s.identifier, "de.kellenglanz.desktop");
  EXPECT_EQ(s.scheme, "kellenglanz");
  EXPECT_EQ(s.startUrl, "kellenglanz://app/");
  EXPECT_EQ(s.window.title, "Kellenglanz");
  EXPECT_EQ(std::tie(s.window.width, s.window.height), std::make_tuple(1200, 800));
  EXPECT_EQ(std::tie(s.window.minWidth, s.window.minHeight), std::make_tuple(900, 600));
  EXPECT_TRUE(s.window.resizable);
  EXPECT_FALSE(s.window.keyboardZoom);
  EXPECT_EQ(s.appOrigin, "kellenglanz://app");
  EXPECT_EQ(s.appDocuments, "kellenglanz://app/*");
  ASSERT_EQ(s.documentStartScripts.size(), 2u);
  EXPECT_EQ(s.documentStartScripts[0], LinkOpener::pageScript());
  EXPECT_EQ(s.documentStartScripts[1], WebViewPolicy::dropGuardScript());
  EXPECT_EQ(s.scriptWorld, "kellenglanz-shell");
  EXPECT_EQ(s.messageChannel, LinkOpener::kChannel);
  EXPECT_EQ(s.iconRgba.size(), kWindowIconBytes);
  EXPECT_TRUE(s.automation);
  EXPECT_FALSE(s.failBeforeShow);
}

// The channel names `script` reads as a property (".name", not the start of
// a longer name), among every channel the shell registers.
std::vector<std::string_view> channelsNamedIn(std::string_view script) {
  const std::string_view channels[] = {page_channels::kLinkOpener, page_channels::kPrint};
  auto nameChar = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
  };
  std::vector<std::string_view> named;
  for (const std::string_view channel : channels) {
    for (auto at = script.find(channel); at != std::string_view::npos; at = script.find(channel, at + 1)) {
      const auto end = at + channel.size();
      if (at > 0 && script[at - 1] == '.' && (end == script.size() || !nameChar(script[end]))) {
        named.push_back(channel);
        break;
      }
    }
  }
  return named;
}

TEST(Startup, PageScriptsPostToTheChannelsThePlatformRegisters) {
  FakePlatform fake;
  Inputs inputs;
  std::ostringstream err;
  ASSERT_EQ(runShell({}, inputs.get(), fake.hooks(), err), 0);
  const auto& s = fake.setup;
  ASSERT_EQ(s.documentStartScripts.size(), 2u);
  EXPECT_EQ(s.scriptWorld, page_channels::kScriptWorld);
  // Each script names the one channel registered for it: the link opener's
  // in the shell's script world, the print channel in the page's world.
  const std::pair<std::string_view, std::vector<std::string_view>> cases[] = {
      {s.documentStartScripts[0], {s.messageChannel}},
      {s.documentStartScripts[1], {}},  // the drop guard posts nothing
      {platform::kPrintScript, {page_channels::kPrint}},
  };
  for (const auto& [script, channels] : cases) EXPECT_EQ(channelsNamedIn(script), channels) << script;
  EXPECT_NE(std::string_view(s.documentStartScripts[0]).find("window.webkit.messageHandlers." + s.messageChannel +
                                                             ".postMessage("),
            std::string_view::npos);
}

TEST(Startup, PlatformCallbacksReachTheAssetHandlerAndLinkOpener) {
  // The callbacks are used while run() is going; record what they give.
  struct Seen {
    platform::Response index;
    platform::Response emblem;
    std::vector<std::string> opened;
    std::vector<platform::NavigationDecision> navigations;
    std::vector<bool> shown;
    // This flag and the next start as true, so the later checks for false also fail if the
    // callback was never reached.
    bool download = true;
    bool permission = true;
    std::vector<platform::RecoveryStep> recoveries;
  } seen;
  // An application that plays the part of the web view: run() calls the callbacks in a fixed order
  // and stores each answer for the test to check afterwards.
  struct CallingApp final : platform::Application {
    // A copy, because run() is called only after createApplication has returned.
    platform::AppSetup setup;
    Seen* seen = nullptr;
    int run() override {
      // The asset list has no file for this path, and the request must still succeed with status
      // 200 and the policy header.
      seen->index = setup.serve("kellenglanz://app/recipes/42");
      seen->emblem = setup.serve(setup.emblemUrl);
      // Of these three messages only the first may reach openUrl. The second has a scheme outside
      // the scope and the third comes from a foreign origin.
      setup.onMessage(R"({"cmd":"open_url","url":"https://proveg.com/de/"})", "kellenglanz://app");
      setup.onMessage(R"({"cmd":"open_url","url":"file:///etc/passwd"})", "kellenglanz://app");
      setup.onMessage(R"({"cmd":"open_url","url":"https://evil.example/"})", "https://evil.example");
      using T = platform::NavigationTrigger;
      seen->navigations.push_back(setup.decideNavigation({.url = "kellenglanz://app/info"}));
      seen->navigations.push_back(
          setup.decideNavigation({.url = "mailto:a@b.example?attach=/etc/passwd", .trigger = T::Link, .userGesture = true}));
      // A local file is neither part of the application nor something to open outside, so this one
      // is refused.
      seen->navigations.push_back(setup.decideNavigation({.url = "file:///tmp/photo.jpg"}));
      seen->shown.push_back(setup.showResponse({.url = "kellenglanz://app/"}));
      seen->shown.push_back(setup.showResponse({.url = "kellenglanz://app/x.bin", .canShow = false}));
      seen->download = setup.allowDownload("kellenglanz://app/logo-compact.png");
      seen->permission = setup.grantPermission(platform::PermissionKind::Geolocation);
      // Three losses in a row: the first two are answered with a reload, the third with an error
      // page that links back to the start address.
      for (int i = 0; i < 3; ++i) seen->recoveries.push_back(setup.onContentProcessGone());
      return 0;
    }
  };
  PlatformHooks hooks;
  hooks.createApplication = [&](const platform::AppSetup& s) {
    auto a = std::make_unique<CallingApp>();
    a->setup = s;
    a->seen = &seen;
    return platform::BuildResult{std::move(a), {}};
  };
  hooks.openUrl = [&](const std::string& url) { seen.opened.push_back(url); };
  Inputs inputs;
  std::ostringstream err;
  ASSERT_EQ(runShell({}, inputs.get(), hooks, err), 0);
  EXPECT_EQ(seen.index.status, 200);
  // Stays empty if the header is missing, which makes the comparison below fail.
  std::string policy;
  for (const auto& [name, value] : seen.index.headers)
    if (name == "Content-Security-Policy") policy = value;
  EXPECT_EQ(policy, csp::configuredPolicy("http://127.0.0.1:54321"));
  // The second address comes from the navigation and not from a message, so links followed in the
  // page lose their attachments as well.
  EXPECT_EQ(seen.opened, (std::vector<std::string>{"https://proveg.com/de/", "mailto:a@b.example"}));
  using D = platform::NavigationDecision;
  EXPECT_EQ(seen.navigations, (std::vector<D>{D::Allow, D::OpenOutside, D::Refuse}));
  EXPECT_EQ(seen.shown, (std::vector<bool>{true, false}));
  EXPECT_FALSE(seen.download);
  EXPECT_FALSE(seen.permission);
  ASSERT_EQ(seen.recoveries.size(), 3u);
  EXPECT_TRUE(seen.recoveries[0].reload);
  EXPECT_TRUE(seen.recoveries[1].reload);
  EXPECT_FALSE(seen.recoveries[2].reload);
  EXPECT_NE(seen.recoveries[2].errorPage.find("href=\"kellenglanz://app/\""), std::string::npos);
  // The about dialog's emblem comes from the built-in assets.
  EXPECT_EQ(seen.emblem.status, 200);
  // Inputs stores the emblem compressed, so equality with the plain text shows that the served
  // body has been unpacked.
  EXPECT_EQ(seen.emblem.body, "\x89PNG emblem");
}

TEST(Startup, WithoutAnEmblemAmongTheAssetsTheAboutDialogGetsNone) {
  FakePlatform fake;
  Inputs inputs;
  inputs.files.pop_back();
  // Rebuilt because the table made with the member initialiser came from the list that still had
  // the emblem. The start document stays, and start-up needs it.
  inputs.table = AssetTable{inputs.files, {}, {}};
  std::ostringstream err;
  ASSERT_EQ(runShell({}, inputs.get(), fake.hooks(), err), 0) << err.str();
  EXPECT_EQ(fake.setup.emblemUrl, "");
}

TEST(Startup, ConfigurationThreadHasItsNameAndAnEightMebibyteStack) {
  std::size_t stack = 0;
  char name[32] = {};
  bool otherThread = false;
  const auto caller = std::this_thread::get_id();
  // The callable writes to the locals above by reference and the checks read them right after the
  // call, so the thread must have finished by the time this returns.
  const int rc = runOnWorkerThread(kConfigThreadStack, kConfigThreadName, [&] {
    otherThread = std::this_thread::get_id() != caller;
    pthread_getname_np(pthread_self(), name, sizeof name);
#if defined(__linux__)
    pthread_attr_t attr;
    // Fills attr with the values of the running thread, and not with defaults, so the size read
    // from it is the real one. The attributes must be destroyed afterwards.
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
#else
    stack = pthread_get_stacksize_np(pthread_self());
#endif
  });
  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(otherThread);
  EXPECT_STREQ(name, "create-config");
  // At least, not exactly, since a system may give a thread more stack than was asked for.
  EXPECT_GE(stack, 8u * 1024u * 1024u);
}

TEST(Startup, Arguments) {
  // Release builds take no arguments and ignore what they are given.
  const auto release = parseArguments({"--automation", "--fail-startup=thread", "x"}, false);
  EXPECT_FALSE(release.error);
  EXPECT_FALSE(release.options.automation);
  EXPECT_FALSE(release.options.faults.failWorkerThread);

  const auto test = parseArguments({"--automation", "--fail-startup=config"}, true);
  EXPECT_FALSE(test.error);
  EXPECT_TRUE(test.options.automation);
  EXPECT_TRUE(test.options.faults.failConfiguration);

  EXPECT_TRUE(parseArguments({"--fail-startup=nope"}, true).error);
  EXPECT_TRUE(parseArguments({"--unknown"}, true).error);
}

TEST(Startup, PrintToPdfOnlyInTestBuildsAndOnlyToAnAbsoluteFile) {
  // A release build never prints without the dialog, whatever it is given.
  const auto release = parseArguments({"--print-to-pdf=/tmp/out.pdf"}, false);
  EXPECT_FALSE(release.error);
  EXPECT_EQ(release.options.printToPdf, "");

  const auto test = parseArguments({"--automation", "--print-to-pdf=/tmp/kg/out.pdf"}, true);
  EXPECT_FALSE(test.error);
  EXPECT_EQ(test.options.printToPdf, "/tmp/kg/out.pdf");

  // An empty value, two relative paths and a path ending in a slash, which names no file. Each
  // must give an error and also leave the option empty.
  for (const char* bad : {"--print-to-pdf=", "--print-to-pdf=out.pdf", "--print-to-pdf=../out.pdf", "--print-to-pdf=/tmp/"}) {
    SCOPED_TRACE(bad);
    const auto parsed = parseArguments({bad}, true);
    EXPECT_TRUE(parsed.error);
    EXPECT_EQ(parsed.options.printToPdf, "");
  }

  // The setting reaches the platform unchanged; without it the dialog is used.
  FakePlatform fake;
  Inputs inputs;
  std::ostringstream err;
  EXPECT_EQ(runShell(test.options, inputs.get(), fake.hooks(), err), 0);
  EXPECT_EQ(fake.setup.printToPdf, "/tmp/kg/out.pdf");
  // The second run reuses the same fake, whose setup is overwritten by each build, so the empty
  // value shows that nothing is left from the run before.
  EXPECT_EQ(runShell({}, inputs.get(), fake.hooks(), err), 0);
  EXPECT_EQ(fake.setup.printToPdf, "");
}

}  // namespace
}  // namespace kellenglanz
