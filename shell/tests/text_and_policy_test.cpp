// Percent-decoding, UTF-8 repair and the policy text.
#include <gtest/gtest.h>

#include "content_policy.hpp"
#include "text.hpp"

namespace kellenglanz {
namespace {

// Checks the text and policy functions with tables of inputs and exact expected strings, without
// any state shared between tests. The text half decodes, repairs and splits strings. The policy
// half parses a policy into directives and writes it back, adds hashes to a finished policy, and
// compares the configured policy word for word.
TEST(Text, PercentDecode) {
  // A percent sign without two hex digits stays as it is, and decoding goes on with the next
  // character: in %%41 the first sign is kept and %41 becomes A. A plus sign is not a space here.
  // The decoded NUL needs an explicit length, or the expected view would be empty.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"logo%2Dcompact.png", "logo-compact.png"}, {"%41%62", "Ab"}, {"100%", "100%"},
      {"%4", "%4"}, {"%zz%41", "%zzA"}, {"%%41", "%A"}, {"a+b", "a+b"},
      {"%00", std::string_view("\0", 1)},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(text::percentDecode(in), out) << in;
}

TEST(Text, Utf8LossyReplacesEachIllFormedSubpart) {
  // The bytes EF BF BD are the replacement character. E2 82 is a proper beginning that lacks its
  // end, so both bytes share one replacement. C0 can never start a character, A0 may not follow
  // ED, and 90 may not follow F4, so in those rows every byte is replaced singly.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"\xF0\x9F\x8D\xB2", "\xF0\x9F\x8D\xB2"},
      {"\xFF", "\xEF\xBF\xBD"},
      {"a\xC3", "a\xEF\xBF\xBD"},
      {"\xE2\x82" "x", "\xEF\xBF\xBD" "x"},           // truncated sequence: one replacement
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},       // overlong form
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(text::utf8Lossy(in), out);
}

TEST(Text, UrlPathAndOrigin) {
  EXPECT_EQ(text::urlPath("kellenglanz://app/a/b?c#d"), "/a/b");
  // An address without a path gives an empty string and not a slash.
  EXPECT_EQ(text::urlPath("kellenglanz://app#x"), "");
  EXPECT_EQ(text::urlPath("/p?x"), "/p");
  EXPECT_EQ(text::urlOrigin("kellenglanz://app/a"), "kellenglanz://app");
  EXPECT_EQ(text::urlOrigin("kellenglanz://app"), "kellenglanz://app");
  EXPECT_EQ(text::urlOrigin("https://h.example:8443?q"), "https://h.example:8443");
  // Without a double slash there is no host, so there is no origin either. An origin with a port
  // keeps the port, as in the line above.
  EXPECT_EQ(text::urlOrigin("about:blank"), "");
}

TEST(Text, Base64MatchesTheStandardsVectorsAndHighBytes) {
  // RFC 4648, section 10, and bytes with the high bit set.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xFF\xD8\xFF", "/9j/"},
      {std::string_view("\x00\xFE", 2), "AP4="},
  };
  for (const auto& [bytes, encoded] : cases) EXPECT_EQ(text::base64(bytes), encoded) << encoded;
}

TEST(ContentPolicy, ParseAndSerializeRoundTrip) {
  // Uneven spaces, a tab and an empty directive between two semicolons. The empty one is skipped,
  // which leaves three, and writing them back gives single spaces and no final semicolon.
  const auto d = csp::parse("  default-src 'self' ;script-src  'self'\t;; img-src 'self' blob: ");
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[1].name, "script-src");
  EXPECT_EQ(d[2].sources, (std::vector<std::string>{"'self'", "blob:"}));
  EXPECT_EQ(csp::serialize(d), "default-src 'self'; script-src 'self'; img-src 'self' blob:");
}

TEST(ContentPolicy, HashesAreAddedWithSelf) {
  const CspHash script{HashKind::Script, "'sha256-A'"};
  const CspHash style{HashKind::Style, "'sha256-B'"};
  // A hash brings 'self' with it unless that is already listed, and neither is entered twice. When
  // the policy has no script-src, one is added at the end and default-src stays as it was. An
  // empty hash list changes nothing.
  const std::tuple<std::string_view, std::vector<CspHash>, std::string_view> cases[] = {
      {"script-src 'self'", {script}, "script-src 'self' 'sha256-A'"},
      {"script-src https://cdn.example", {script}, "script-src https://cdn.example 'self' 'sha256-A'"},
      {"default-src 'self'", {script}, "default-src 'self'; script-src 'self' 'sha256-A'"},
      {"script-src 'self'; style-src 'unsafe-inline'", {style},
       "script-src 'self'; style-src 'unsafe-inline' 'self' 'sha256-B'"},
      {"script-src 'self'", {}, "script-src 'self'"},
      {"script-src 'self' 'sha256-A'", {script}, "script-src 'self' 'sha256-A'"},
      // Names in any case are the same directive, and only the first counts.
      {"Script-SRC 'self'", {script}, "Script-SRC 'self' 'sha256-A'"},
      {"script-src 'self'; script-src 'none'", {script}, "script-src 'self' 'sha256-A'; script-src 'none'"},
  };
  for (const auto& [policy, hashes, expected] : cases)
    EXPECT_EQ(csp::forDocument(policy, hashes, {}), expected) << policy;
}

TEST(ContentPolicy, ConfiguredPolicyHasItsDirectives) {
  EXPECT_EQ(csp::configuredPolicy("https://*.supabase.co"),
            "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; connect-src 'self' https://*.supabase.co; "
            "img-src 'self' https://*.supabase.co blob: data:; style-src 'self' 'unsafe-inline'; "
            "base-uri 'none'; form-action 'none'; frame-ancestors 'none'");
}

}  // namespace
}  // namespace kellenglanz
