// The asset handler over a small fixture table: which file each request
// gets, with which headers, and what happens when entries are missing or
// broken.
#include "asset_handler.hpp"

#include <gtest/gtest.h>

#include <map>

#include "content_policy.hpp"
#include "test_support.hpp"

namespace kellenglanz {
namespace {

using testing::bytesOf;
using testing::CapturedLog;
using testing::compressText;

// Expected body for the fallback as well as for `/`, so a test that sees this text cannot tell
// from the body alone whether the start document was asked for or stood in for a miss.
constexpr std::string_view kIndex =
    "<!doctype html><html lang=\"de\"><head><script type=\"module\" src=\"/assets/index-abc.js\"></script>"
    "</head><body><div id=\"root\"></div></body></html>";
constexpr std::string_view kScript = "console.log('kellenglanz');\n";
constexpr std::string_view kStyle = "body{margin:0}\n";
// Starts with the eight signature bytes of a PNG. 0x89 is not valid UTF-8 here, so comparing
// bodies also proves that image bytes are handed on unchanged, without the replacement characters
// that HTML gets.
constexpr std::string_view kLogo = "\x89PNG\r\n\x1a\n-compact-logo-";
constexpr std::string_view kAbout = "<!doctype html><title>about</title>";
constexpr std::string_view kGuide = "<!doctype html><title>guide</title>";
constexpr std::string_view kCorruptFallback = "<!doctype html><title>corrupt fallback</title>";
// The policy before any hash is added. Error answers and documents without hashes must carry
// exactly this text.
const std::string kPolicy = csp::configuredPolicy("https://*.example.co");
const std::string kOrigin = "kellenglanz://app";

// A fixture table; every file but the deliberately broken ones is a valid
// brotli stream.
struct Fixture {
  std::map<std::string, std::string> compressed;
  std::vector<EmbeddedFile> files;
  // Taken over the plain script text, not its compressed bytes. It must stay declared above
  // `global`, whose initializer reads it: members are initialized in the order of their
  // declaration.
  std::string scriptHash = testing::sha256Source(kScript);
  std::vector<CspHash> global{{HashKind::Script, scriptHash}};
  // One style hash for `/about.html` alone. The tests look for its `aboutstyle` part to see which
  // documents received it.
  std::vector<CspHash> aboutHashes{{HashKind::Style, "'sha256-aboutstylehashaboutstylehashaboutstylehash='"}};
  std::vector<DocumentHashes> documents;
  AssetTable table;

  // With `withIndex` false only the file is left out. `documents` still lists `/index.html`, so
  // the table then names a document that has no entry in `files`.
  explicit Fixture(bool withIndex = true) {
    if (withIndex) compressed["/index.html"] = compressText(kIndex);
    compressed["/assets/index-abc.js"] = compressText(kScript);
    compressed["/assets/index-abc.css"] = compressText(kStyle);
    compressed["/logo-compact.png"] = compressText(kLogo);
    compressed["/about.html"] = compressText(kAbout);
    compressed["/guide/index.html"] = compressText(kGuide);
    // Not brotli at all, and a valid stream cut short.
    compressed["/broken.js"] = "this is not a brotli stream";
    // The first five bytes hold the start of the stream but not its end, so decompression fails
    // for want of input rather than because of a bad start.
    compressed["/corrupt"] = compressText(std::string(5000, 'x')).substr(0, 5);
    // Gives `/corrupt` a working second candidate. `/broken.js` has neither a `.html` sibling nor
    // a directory index, so its request goes on to the start document instead.
    compressed["/corrupt.html"] = compressText(kCorruptFallback);
    // Must run after the last entry is put into `compressed`, since anything added later would be
    // missing from `files`. The map yields its keys in ascending order, so `files` comes out
    // sorted by path and without duplicates.
    for (const auto& [path, bytes] : compressed) files.push_back({path, bytesOf(bytes)});
    // `/guide/index.html` and `/corrupt.html` have no entry on purpose: they are still expected to
    // be served under a policy.
    documents.push_back({"/index.html", {}});
    documents.push_back({"/about.html", aboutHashes});
    table = AssetTable{files, global, documents};
  }
};

struct Case {
  std::string_view url;
  std::string_view body;         // expected plain body
  std::string_view contentType;  // expected Content-Type
  // True for exactly the rows whose type is `text/html`; style sheets, scripts and images go out
  // without the header.
  bool policy;                   // Content-Security-Policy expected
};

// A path is tried as it stands, then with `.html`, then with `/index.html`, and last as the start
// document. `/guide` misses `guide` and `guide.html` and is answered by `guide/index.html`. Even a
// misspelt script name ends in status 200, so the status alone never shows a hit; body and type
// have to be compared as well.
TEST(AssetHandler, AnswersEachRequestFromTheTable) {
  const Case cases[] = {
      {"kellenglanz://app/", kIndex, "text/html", true},
      {"kellenglanz://app", kIndex, "text/html", true},
      {"", kIndex, "text/html", true},
      {"kellenglanz://app/index.html", kIndex, "text/html", true},
      {"kellenglanz://app/profile/edit", kIndex, "text/html", true},
      {"kellenglanz://app/recipes/abc", kIndex, "text/html", true},
      {"kellenglanz://app/recipes/abc/", kIndex, "text/html", true},
      {"kellenglanz://app/assets/index-abc.css", kStyle, "text/css", false},
      {"kellenglanz://app/assets/index-abc.js", kScript, "text/javascript", false},
      {"kellenglanz://app/logo%2Dcompact.png", kLogo, "image/png", false},
      {"kellenglanz://app/logo%2dcompact.png", kLogo, "image/png", false},
      {"kellenglanz://app/assets/index-abc.css?query", kStyle, "text/css", false},
      {"kellenglanz://app/assets/index-abc.js#fragment", kScript, "text/javascript", false},
      {"kellenglanz://app/assets/index-abc.js?a=1#b?c", kScript, "text/javascript", false},
      {"kellenglanz://app/?x=/assets/index-abc.js", kIndex, "text/html", true},
      {"kellenglanz://app/#/assets/index-abc.css", kIndex, "text/html", true},
      // Malformed percent sequences are kept or replaced, never a crash.
      {"kellenglanz://app/%", kIndex, "text/html", true},
      {"kellenglanz://app/%zz", kIndex, "text/html", true},
      {"kellenglanz://app/logo%2", kIndex, "text/html", true},
      {"kellenglanz://app/%FF%FE", kIndex, "text/html", true},
      {"kellenglanz://app/%E2%82", kIndex, "text/html", true},
      {"kellenglanz://app/%00", kIndex, "text/html", true},
      {"kellenglanz://app/../index.html", kIndex, "text/html", true},
      // Second and third candidates.
      {"kellenglanz://app/about", kAbout, "text/html", true},
      {"kellenglanz://app/guide", kGuide, "text/html", true},
      {"kellenglanz://app/guide/", kGuide, "text/html", true},
      // A stream that does not decompress counts as missing.
      {"kellenglanz://app/broken.js", kIndex, "text/html", true},
      {"kellenglanz://app/corrupt", kCorruptFallback, "text/html", true},
      // Misspelt asset names get the start document.
      {"kellenglanz://app/assets/index-abd.js", kIndex, "text/html", true},
  };
  Fixture fx;
  // The last argument is the log sink. Passing none means the rows with missing or broken entries
  // also cover a handler that has nowhere to write its lines.
  const AssetHandler handler(fx.table, kPolicy, kOrigin, {}, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.url));
    const AssetResponse r = handler.handle(c.url);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, c.body);
    EXPECT_EQ(r.header("Content-Type"), c.contentType);
    EXPECT_EQ(r.header("Access-Control-Allow-Origin"), kOrigin);
    EXPECT_EQ(r.hasHeader("Content-Security-Policy"), c.policy);
  }
}

TEST(AssetHandler, StartDocumentPolicyIsTheConfiguredOneWithTheScriptHash) {
  Fixture fx;
  const AssetHandler handler(fx.table, kPolicy, kOrigin, {}, nullptr);
  const auto policy = csp::parse(handler.handle("kellenglanz://app/").header("Content-Security-Policy"));

  std::map<std::string, std::vector<std::string>> byName;
  // A directive that occurred twice would collapse into one key here, the later one winning. The
  // count of 8 on `policy` itself is what catches that. The map ignores the order of directives,
  // while the order of sources within each one is compared.
  for (const auto& d : policy) byName[d.name] = d.sources;
  const std::map<std::string, std::vector<std::string>> expected{
      {"default-src", {"'self'"}},
      {"script-src", {"'self'", "'wasm-unsafe-eval'", testing::sha256Source(kScript)}},
      {"connect-src", {"'self'", "https://*.example.co"}},
      {"img-src", {"'self'", "https://*.example.co", "blob:", "data:"}},
      {"style-src", {"'self'", "'unsafe-inline'"}},
      {"base-uri", {"'none'"}},
      {"form-action", {"'none'"}},
      {"frame-ancestors", {"'none'"}},
  };
  EXPECT_EQ(byName, expected);
  EXPECT_EQ(policy.size(), 8u);
}

TEST(AssetHandler, DocumentHashesApplyOnlyToTheirDocument) {
  Fixture fx;
  const AssetHandler handler(fx.table, kPolicy, kOrigin, {}, nullptr);
  // The request says `/about` but the hashes are filed under `/about.html`, so they must be looked
  // up by the file that was found, not by the path asked for. The header is copied into a string
  // because the response is a temporary that ends with this statement.
  const std::string about(handler.handle("/about").header("Content-Security-Policy"));
  const std::string index(handler.handle("/").header("Content-Security-Policy"));
  // The hash is expected behind the configured sources, which stay in place.
  EXPECT_NE(about.find("style-src 'self' 'unsafe-inline' 'sha256-aboutstyle"), std::string::npos) << about;
  EXPECT_EQ(index.find("aboutstyle"), std::string::npos) << index;
  // The global script hash applies to every document.
  EXPECT_NE(about.find(fx.scriptHash), std::string::npos);
}

TEST(AssetHandler, EachMissWritesADebugLineNamingTheNextCandidate) {
  Fixture fx;
  CapturedLog log;
  const AssetHandler handler(fx.table, kPolicy, kOrigin, {}, log.sink());
  handler.handle("kellenglanz://app/profile/edit");
  // Four candidates give three lines: each miss names the next one, and `index.html` is found and
  // adds nothing. The Debug count equals the total, so no line of another level is mixed in.
  ASSERT_EQ(log.lines.size(), 3u);
  EXPECT_EQ(log.count(LogLevel::Debug), 3u);
  EXPECT_NE(log.lines[0].text.find("profile/edit not found, trying profile/edit.html"), std::string::npos);
  EXPECT_NE(log.lines[1].text.find("profile/edit.html not found, trying profile/edit/index.html"), std::string::npos);
  EXPECT_NE(log.lines[2].text.find("profile/edit/index.html not found, trying index.html"), std::string::npos);

  // The handler keeps writing to the same log, so it is emptied before each request to let
  // `lines[0]` belong to that request.
  log.lines.clear();
  handler.handle("kellenglanz://app/broken.js");
  ASSERT_FALSE(log.lines.empty());
  EXPECT_NE(log.lines[0].text.find("broken.js could not be decompressed, trying broken.js.html"), std::string::npos);

  log.lines.clear();
  handler.handle("kellenglanz://app/assets/index-abc.js");
  EXPECT_TRUE(log.lines.empty());
}

TEST(AssetHandler, TableWithoutStartDocumentGivesTheErrorAnswer) {
  Fixture fx(/*withIndex=*/false);
  CapturedLog log;
  const AssetHandler handler(fx.table, kPolicy, kOrigin, {}, log.sink());
  // The path holds `<script>` in percent-encoded form. The log line shows it decoded, the answer's
  // body leaves it out.
  const AssetResponse r = handler.handle("kellenglanz://app/profile/edit%3Cscript%3E?tab=1");
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.header("Content-Type"), "text/plain; charset=utf-8");
  // The answer does not echo the path, and is under the policy too.
  EXPECT_EQ(r.body, "asset not found");
  EXPECT_EQ(r.header("Content-Security-Policy"), kPolicy);
  EXPECT_EQ(log.count(LogLevel::Error), 1u);
  // The error is the last line because the misses of the candidates are logged before it.
  EXPECT_NE(log.lines.back().text.find("asset not found: profile/edit<script>"), std::string::npos);

  // Files that exist are still served.
  EXPECT_EQ(handler.handle("kellenglanz://app/assets/index-abc.css").status, 200);
}

TEST(AssetHandler, OnlyTheApplicationsHostIsAnswered) {
  Fixture fx;
  CapturedLog log;
  const AssetHandler handler(fx.table, kPolicy, kOrigin, {}, log.sink());
  // The host must be exactly `app`: another name, a longer one, upper case, a user part, a port
  // and an empty host are all refused. `app:1` asks for a script that exists, so its 404 can only
  // come from the host check and not from a failed lookup.
  for (const char* url : {"kellenglanz://evil/", "kellenglanz://evil/index.html", "kellenglanz://app.evil/",
                          "kellenglanz://APP/", "kellenglanz://user@app/", "kellenglanz://app:1/assets/index-abc.js",
                          "kellenglanz:///index.html", "kellenglanz://evil/%3Cimg%20src=x%3E"}) {
    SCOPED_TRACE(url);
    log.lines.clear();
    const AssetResponse r = handler.handle(url);
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.body, "not found");
    EXPECT_EQ(r.header("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(r.header("Content-Security-Policy"), kPolicy);
    // Unlike the served files, a refusal carries no allowed origin.
    EXPECT_FALSE(r.hasHeader("Access-Control-Allow-Origin"));
    EXPECT_EQ(log.count(LogLevel::Warning), 1u);
  }
  // A bare path is the application's own.
  EXPECT_EQ(handler.handle("/assets/index-abc.css").status, 200);
}

TEST(AssetHandler, HtmlWithInvalidUtf8IsServedWithReplacementCharacters) {
  // The literal is split after `\xFF` because a hex escape takes every hex digit that follows, and
  // `b` is one. After `\xC3` comes `<`, which ends the escape by itself.
  const std::string html = "<!doctype html><p>a\xFF" "b\xC3</p>";
  const std::string packed = compressText(html);
  const EmbeddedFile files[] = {{"/index.html", bytesOf(packed)}};
  const AssetTable table{files, {}, {}};
  const AssetHandler handler(table, kPolicy, kOrigin, {}, nullptr);
  // 0xFF can never occur in UTF-8 and becomes one U+FFFD (EF BF BD). 0xC3 opens a two-byte
  // sequence that `<` cannot complete, so it is replaced alone and the `<` is kept.
  EXPECT_EQ(handler.handle("/").body, "<!doctype html><p>a\xEF\xBF\xBD" "b\xEF\xBF\xBD</p>");
  // Without hashes the policy stays as configured.
  EXPECT_EQ(handler.handle("/").header("Content-Security-Policy"), kPolicy);
}

TEST(AssetHandler, ConfiguredExtraHeadersAreSent) {
  Fixture fx;
  const AssetHandler handler(fx.table, kPolicy, kOrigin, {{"X-Test", "1"}}, nullptr);
  // Asked of a style sheet, to show that extra headers are not limited to documents.
  EXPECT_EQ(handler.handle("/assets/index-abc.css").header("X-Test"), "1");
}

TEST(AssetHandler, RequestPath) {
  // Query and fragment are cut off first, then one trailing slash, and only then is the rest
  // decoded. So `a//` keeps a slash and becomes `a/`, and `%2F` comes out as `/`; decoding first
  // would have stripped it to nothing and given `index.html`, the name an empty path gets.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"kellenglanz://app/", "index.html"},
      {"kellenglanz://app", "index.html"},
      {"kellenglanz://app?x", "index.html"},
      {"kellenglanz://app/a/b/", "a/b"},
      {"kellenglanz://app/a//", "a/"},
      {"kellenglanz://app/caf%C3%A9", "caf\xC3\xA9"},
      {"kellenglanz://app/%C3", "\xEF\xBF\xBD"},
      {"kellenglanz://app/%2F", "/"},
      {"kellenglanz://app/a%20b?c=%20", "a b"},
      {"/plain/path#x", "plain/path"},
  };
  for (const auto& [url, path] : cases) EXPECT_EQ(AssetHandler::requestPath(url), path) << url;
}

TEST(AssetHandler, ContentTypeFromExtensionThenContent) {
  // Rows with an empty body must be settled by the extension, whatever its case. Without a known
  // extension the content decides: a PNG signature, or a doctype even after leading spaces. If
  // neither tells, the type is `application/octet-stream`.
  const std::tuple<std::string_view, std::string_view, std::string_view> cases[] = {
      {"/index.html", "", "text/html"},
      {"/a/b.JS", "", "text/javascript"},
      {"/x.mjs", "", "text/javascript"},
      {"/s.css", "", "text/css"},
      {"/l.png", "", "image/png"},
      {"/p.webp", "", "image/webp"},
      {"/assets/webp_enc-1a2b.wasm", "", "application/wasm"},
      {"/i.svg", "", "image/svg+xml"},
      {"/noext", "\x89PNG\r\n\x1a\nrest", "image/png"},
      {"/noext", "  <!DOCTYPE html><html>", "text/html"},
      {"/dir.v2/noext", "plain bytes", "application/octet-stream"},
  };
  for (const auto& [path, body, type] : cases) EXPECT_EQ(AssetHandler::contentType(path, body), type) << path;
}

}  // namespace
}  // namespace kellenglanz
