// The asset table the build embeds: the start document, its script and
// style sheet, the logos and the script hash must agree with each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <tuple>
#include <vector>

#include "asset_handler.hpp"
#include "build_settings.hpp"
#include "content_policy.hpp"
#include "test_support.hpp"

namespace kellenglanz {
namespace {

// These tests read the table built into the program, partly through a handler set up with the
// build's own backend pattern and partly directly. The handler answers an unknown path with the
// start document and status 200, so a missing file does not show in the status. The tests
// therefore check content types, look entries up in the table or decompress them themselves.
// Script and style sheet names are taken from the start document and then followed, because they
// change with the build.
const std::string kOrigin = "kellenglanz://app";

AssetHandler realHandler() {
  return AssetHandler(embeddedAssets(), csp::configuredPolicy(build::kBackendOriginPattern), kOrigin, {}, nullptr);
}

// Returns the first capture group of the first match, so a pattern needs a group around the wanted
// value. No match gives an empty string, which callers have to check before using it as a path.
std::string attribute(const std::string& html, const std::string& tagPattern) {
  std::smatch m;
  if (!std::regex_search(html, m, std::regex(tagPattern))) return {};
  return m[1];
}

struct PngHeader {
  unsigned width = 0, height = 0, bitDepth = 0, colorType = 0;
};

// Reads the fixed start of a PNG: 8 bytes of signature, 4 of length, IHDR at 12, width at 16,
// height at 20, bit depth at 24, colour type at 25, hence at least 26 bytes. Anything else gives
// zeros, which match no expected size. The casts to unsigned char matter where char is signed:
// 5000 is stored as 00 00 13 88, and 88 would otherwise be extended to a negative number.
PngHeader pngHeader(const std::string& bytes) {
  auto be32 = [&](std::size_t at) {
    return (static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) << 24) |
           (static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 16) |
           (static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 2])) << 8) |
           static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 3]));
  };
  if (bytes.size() < 26 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0) return {};
  return {be32(16), be32(20), static_cast<unsigned char>(bytes[24]), static_cast<unsigned char>(bytes[25])};
}

TEST(EmbeddedAssets, StartDocumentReferencesTheEmbeddedScriptAndStyleSheet) {
  const auto handler = realHandler();
  const AssetResponse index = handler.handle("kellenglanz://app/");
  ASSERT_EQ(index.status, 200);
  EXPECT_NE(index.body.find("<html lang=\"de\">"), std::string::npos);
  EXPECT_NE(index.body.find("<title>Kellenglanz</title>"), std::string::npos);
  EXPECT_NE(index.body.find("<div id=\"root\"></div>"), std::string::npos);
  EXPECT_NE(index.body.find("href=\"/logo-compact.png\""), std::string::npos);

  // The raw string needs the delimiter re because the pattern itself contains a bracket followed
  // by a quote, which would end a plain one.
  const std::string script = attribute(index.body, R"re(<script type="module" crossorigin src="(/assets/index-[^"]+\.js)")re");
  const std::string style = attribute(index.body, R"re(<link rel="stylesheet" crossorigin href="(/assets/index-[^"]+\.css)")re");
  ASSERT_FALSE(script.empty()) << index.body;
  ASSERT_FALSE(style.empty()) << index.body;
  EXPECT_EQ(handler.handle(kOrigin + script).header("Content-Type"), "text/javascript");
  EXPECT_EQ(handler.handle(kOrigin + style).header("Content-Type"), "text/css");
  // They are real files, not the start document handed out as fallback.
  EXPECT_NE(embeddedAssets().find(script), nullptr);
  EXPECT_NE(embeddedAssets().find(style), nullptr);
}

TEST(EmbeddedAssets, PolicyHashIsTheHashOfTheServedScript) {
  const auto handler = realHandler();
  const AssetResponse index = handler.handle("kellenglanz://app/index.html");
  const std::string script = attribute(index.body, R"re(<script[^>]* src="([^"]+)")re");
  // The hash is taken over the text after decompression, since that is what the browser hashes,
  // not the stored bytes.
  const std::string served = handler.handle(kOrigin + script).body;

  std::vector<std::string> scriptSources;
  for (const auto& d : csp::parse(index.header("Content-Security-Policy")))
    if (d.name == "script-src") scriptSources = d.sources;
  std::vector<std::string> hashes;
  for (const auto& s : scriptSources)
    if (s.starts_with("'sha256-")) hashes.push_back(s);

  EXPECT_NE(std::find(scriptSources.begin(), scriptSources.end(), "'self'"), scriptSources.end());
  // Exactly one, so a hash left over from another script fails too. It also guards the access to
  // the first element below.
  ASSERT_EQ(hashes.size(), 1u);
  EXPECT_EQ(hashes[0], testing::sha256Source(served));
  // A SHA-256 digest is 32 bytes, or 44 characters in base64; with sha256- (7) and two quotes that
  // makes 53.
  EXPECT_EQ(hashes[0].size(), 53u);
}

// The logos in full size and in the sizes the interface draws them in
// (1x and 2x of 2rem and 6rem high).
const std::tuple<std::string, unsigned, unsigned> kLogos[] = {
    {"/logo-compact.png", 1181, 1181}, {"/logo-compact-32.png", 32, 32},  {"/logo-compact-64.png", 64, 64},
    {"/logo-compact-96.png", 96, 96},  {"/logo-compact-192.png", 192, 192}, {"/logo-full.png", 5000, 2664},
    {"/logo-full-96.png", 180, 96},    {"/logo-full-192.png", 360, 192},
};

TEST(EmbeddedAssets, LogosAreRgbaPngsOfTheirSizes) {
  const auto handler = realHandler();
  // The smaller sizes keep the proportions: 5000 x 2664 brought to a height of 96 is 180.2 wide,
  // listed as 180.
  for (const auto& [path, width, height] : kLogos) {
    SCOPED_TRACE(path);
    const AssetResponse r = handler.handle(kOrigin + path);
    EXPECT_EQ(r.header("Content-Type"), "image/png");
    const PngHeader h = pngHeader(r.body);
    EXPECT_EQ(h.width, width);
    EXPECT_EQ(h.height, height);
    EXPECT_EQ(h.bitDepth, 8u);
    EXPECT_EQ(h.colorType, 6u);  // RGBA
  }
}

TEST(EmbeddedAssets, EveryEntryDecompressesAndTheWindowIconIsSet) {
  for (const auto& f : embeddedAssets().files) EXPECT_TRUE(brotli::decompress(f.compressed)) << f.path;

  // The start document, its style sheet, the logos and the interface's
  // modules: the start document's one script and the modules that it (or a
  // module it loads) imports by name, and the WebAssembly that a module
  // names. Nothing is left over that no one loads.
  const auto handler = realHandler();
  const std::string index = handler.handle(kOrigin + "/").body;
  const std::string entry = attribute(index, R"re(<script[^>]* src="([^"]+)")re");
  const std::string style = attribute(index, R"re(<link rel="stylesheet"[^>]* href="([^"]+)")re");
  std::vector<std::string> others, wasm;
  std::map<std::string, std::string> modules;  // path -> text
  for (const auto& f : embeddedAssets().files) {
    const std::string path(f.path);
    if (path.ends_with(".js")) modules[path] = handler.handle(kOrigin + path).body;
    else if (path.ends_with(".wasm")) wasm.push_back(path);
    else others.push_back(path);
  }
  for (const auto& path : wasm) {
    EXPECT_EQ(handler.handle(kOrigin + path).header("Content-Type"), "application/wasm") << path;
    const std::string name = path.substr(path.rfind('/') + 1);
    EXPECT_TRUE(std::any_of(modules.begin(), modules.end(), [&](const auto& m) { return m.second.find(name) != std::string::npos; }))
        << path << " is named by no module";
  }
  std::sort(others.begin(), others.end());
  std::vector<std::string> expected{"/index.html", style};
  for (const auto& logo : kLogos) expected.push_back(std::get<0>(logo));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(others, expected);
  ASSERT_TRUE(modules.count(entry)) << entry;
  for (const auto& [path, text] : modules) {
    EXPECT_TRUE(path.starts_with("/assets/")) << path;
    if (path == entry) continue;
    const std::string name = path.substr(path.rfind('/') + 1);
    // A structured binding is captured by an init-capture: clang before 16
    // (Debian 12's, and the Apple clang of older Xcode releases) cannot
    // capture it by name.
    const bool imported = std::any_of(modules.begin(), modules.end(), [&, &self = path](const auto& other) {
      return other.first != self && other.second.find("./" + name) != std::string::npos;
    });
    EXPECT_TRUE(imported) << path << " is imported by no module";
  }
  const auto icon = windowIconRgba();
  EXPECT_EQ(icon.size(), 4096u);
  // Not blank: the emblem has opaque pixels.
  EXPECT_TRUE(std::any_of(icon.begin(), icon.end(), [](unsigned char b) { return b == 255; }));
}

}  // namespace
}  // namespace kellenglanz
