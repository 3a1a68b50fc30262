// The embedding tool on small front-end outputs: it writes a table whose
// hash is the hash of the embedded script, and it refuses outputs whose
// start document and files do not fit together.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "test_support.hpp"

namespace fs = std::filesystem;

namespace kellenglanz {
namespace {

// Every test runs the real tool as a separate process on a small front-end output written to a
// temporary folder. The fixture creates that folder, writeGoodOutput fills it with files that fit
// together, and runTool returns the exit status, the printed text and the generated source. One
// test checks the table made from good files; the other breaks one thing at a time and expects a
// refusal with a fitting message.
const std::string kScript = "console.log('hello');\n";
const std::string kGoodIndex =
    "<!doctype html><html lang=\"de\"><head><link rel=\"icon\" href=\"/logo.png\">"
    "<script type=\"module\" crossorigin src=\"/assets/index-a.js\"></script>"
    "<link rel=\"stylesheet\" crossorigin href=\"/assets/index-a.css\"></head><body><div id=\"root\"></div></body></html>";

struct ToolRun {
  int status;
  std::string output;
  std::string generated;
};

class EmbedTool : public ::testing::Test {
 public:
  fs::path dir;
  void SetUp() override {
    // Process id and test name keep runs that happen at the same time out of each other's folders.
    dir = fs::temp_directory_path() / ("kg-embed-test-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was killed never reached TearDown, and its files could turn up again under a
    // reused process id.
    fs::remove_all(dir);
    fs::create_directories(dir / "ui/assets");
  }
  void TearDown() override { fs::remove_all(dir); }

  void write(const fs::path& rel, const std::string& content) {
    fs::create_directories((dir / rel).parent_path());
    // The stream is a temporary, closed at the end of this statement, so the content is on disk
    // before the tool starts.
    std::ofstream(dir / rel, std::ios::binary) << content;
  }

  void writeGoodOutput() {
    write("ui/index.html", kGoodIndex);
    write("ui/assets/index-a.js", kScript);
    write("ui/assets/index-a.css", "body{}");
    write("logo.png", "\x89PNG\r\n\x1a\nlogo");
    write("icon.rgba", std::string(4096, '\x01'));
  }

  ToolRun runTool() {
    // The out folder is not created here, so the tool has to make it itself.
    const fs::path out = dir / "out/embedded.cpp";
    const fs::path log = dir / "tool.log";
    std::ostringstream cmd;
    cmd << '"' << KG_EMBED_TOOL << "\" --ui \"" << (dir / "ui").string() << "\" --file \"/logo.png="
        << (dir / "logo.png").string() << "\" --icon \"" << (dir / "icon.rgba").string() << "\" --out \""
        << out.string() << "\" >\"" << log.string() << "\" 2>&1";
    const int raw = std::system(cmd.str().c_str());
    // The exit code is only meaningful after a normal exit. A tool ended by a signal gives -1, so
    // a crash cannot pass for the status 1 of a refusal.
    ToolRun r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, {}, {}};
    std::ifstream l(log);
    r.output.assign(std::istreambuf_iterator<char>(l), {});
    // When the tool wrote no file the stream fails to open and generated stays empty, which the
    // refusal test relies on.
    std::ifstream g(out);
    r.generated.assign(std::istreambuf_iterator<char>(g), {});
    return r;
  }
};

TEST_F(EmbedTool, WritesTheTableWithTheHashOfTheEmbeddedScript) {
  writeGoodOutput();
  const ToolRun r = runTool();
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string hash = testing::sha256Source(kScript);
  EXPECT_NE(r.generated.find("{HashKind::Script, \"" + hash + "\"}"), std::string::npos) << r.generated;
  for (const char* path : {"\"/index.html\"", "\"/assets/index-a.js\"", "\"/assets/index-a.css\"", "\"/logo.png\""})
    EXPECT_NE(r.generated.find(path), std::string::npos) << path;
}

TEST_F(EmbedTool, RefusesOutputsThatDoNotFitTogether) {
  using Break = void (*)(EmbedTool&);
  // The functions capture nothing, so they convert to the plain pointer type Break and get the
  // fixture as an argument.
  const std::tuple<const char*, Break, const char*> cases[] = {
      {"no start document", [](EmbedTool& t) { fs::remove(t.dir / "ui/index.html"); }, "no index.html"},
      {"script missing", [](EmbedTool& t) { fs::remove(t.dir / "ui/assets/index-a.js"); },
       "script /assets/index-a.js is not in the asset table"},
      {"style sheet missing", [](EmbedTool& t) { fs::remove(t.dir / "ui/assets/index-a.css"); },
       "link /assets/index-a.css is not in the asset table"},
      {"inline script",
       [](EmbedTool& t) { t.write("ui/index.html", kGoodIndex + "<script>alert(1)</script>"); },
       "inline <script>"},
      {"inline style", [](EmbedTool& t) { t.write("ui/index.html", kGoodIndex + "<style>p{}</style>"); },
       "inline <style>"},
      {"script from elsewhere",
       [](EmbedTool& t) {
         t.write("ui/index.html", "<script type=\"module\" src=\"https://cdn.example/x.js\"></script>");
       },
       "is not a built-in path"},
      {"no script", [](EmbedTool& t) { t.write("ui/index.html", "<!doctype html><div id=\"root\"></div>"); },
       "loads no script"},
      {"icon of the wrong size", [](EmbedTool& t) { t.write("icon.rgba", std::string(100, '\0')); },
       "expected 4096"},
  };
  for (const auto& [name, breakIt, message] : cases) {
    SCOPED_TRACE(name);
    fs::remove_all(dir / "ui");
    // Otherwise a table from an earlier round could be read back as the result of this one.
    fs::remove_all(dir / "out");
    writeGoodOutput();
    breakIt(*this);
    const ToolRun r = runTool();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find(message), std::string::npos) << r.output;
    EXPECT_TRUE(r.generated.empty()) << "a refused run must not leave a table behind";
  }
}

}  // namespace
}  // namespace kellenglanz
