/*
 * Checks the rules applied to stored objects: which names are valid, which media types a list
 * admits, how the cache header value is formed, what an error body looks like, and whether the
 * leading bytes of a picture fit its declared type. The functions are called directly with plain
 * values, without any storage behind them.
 */
#include <gtest/gtest.h>

#include "storage/storage_api.hpp"

using namespace kg::storage;

TEST(StorageRules, ObjectNames) {
  struct Case {
    std::string name;
    bool ok;
  } cases[] = {
      {"a0000000-0000-4000-8000-000000000001/avatar.png", true},
      {"u/1734000000000-abc123xyz.jpg", true},
      {"u/sub/dir/file.webp", true},
      {"ümlaut/bild.png", true},
      {"", false},
      {"/leading.png", false},
      {"trailing/", false},
      {"a//b.png", false},
      {"../etc/passwd", false},
      {"a/../b.png", false},
      {"a/./b.png", false},
      {std::string("a/b\0c.png", 9), false},
      {"a/b\nc.png", false},
      {"a\\b.png", false},
      {std::string(1025, 'x'), false},
  };
  for (const auto& c : cases) EXPECT_EQ(validObjectName(c.name), c.ok) << c.name;
}

TEST(StorageRules, MediaTypes) {
  std::vector<std::string> images = {"image/jpeg", "image/png", "image/webp", "image/gif"};
  EXPECT_TRUE(mediaTypeAllowed(images, "image/png"));
  // Letter case and parameters are ignored in the comparison.
  EXPECT_TRUE(mediaTypeAllowed(images, "IMAGE/PNG; charset=binary"));
  EXPECT_FALSE(mediaTypeAllowed(images, "image/heic"));
  EXPECT_FALSE(mediaTypeAllowed(images, "text/html"));
  // An empty list admits every type.
  EXPECT_TRUE(mediaTypeAllowed({}, "anything/at-all"));
  EXPECT_TRUE(mediaTypeAllowed({"image/*"}, "image/avif"));
  // The wildcard stands for what follows the slash, so the part before it must match in full.
  EXPECT_FALSE(mediaTypeAllowed({"image/*"}, "imagex/avif"));
  EXPECT_EQ(baseMediaType("Image/PNG ; q=1"), "image/png");
}

TEST(StorageRules, CacheControl) {
  EXPECT_EQ(cacheControlValue("3600"), "max-age=3600");
  // An empty value falls back to an hour; a bare number becomes a max-age, while a directive
  // passes unchanged.
  EXPECT_EQ(cacheControlValue(""), "max-age=3600");
  EXPECT_EQ(cacheControlValue("no-cache"), "no-cache");
}

TEST(StorageRules, ErrorShape) {
  auto r = error(413, "Payload too large", "The object exceeded the maximum allowed size");
  EXPECT_EQ(r.status, 413);
  auto j = kg::json::parse(r.body);
  // The status is repeated in the body as a string, not a number.
  EXPECT_EQ(j["statusCode"], "413");
  EXPECT_EQ(j["error"], "Payload too large");
  EXPECT_EQ(j["message"], "The object exceeded the maximum allowed size");
}

TEST(StorageRules, PictureContentMatchesItsType) {
  const std::string png("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), jpeg("\xFF\xD8\xFF\xE0\0\x10JFIF", 10);
  const std::string webp("RIFF\x24\0\0\0WEBPVP8 ", 16), gif("GIF89a\x01\0\x01\0", 10);
  const std::string html = "<html><script>alert(1)</script></html>";
  struct Case {
    std::string type, data;
    bool ok;
  } cases[] = {
      {"image/png", png, true},           {"image/jpeg", jpeg, true},
      {"image/webp", webp, true},         {"image/gif", gif, true},
      {"image/gif", "GIF87a...", true},   {"IMAGE/PNG; charset=x", png, true},
      {"image/png", html, false},         {"image/jpeg", png, false},
      {"image/webp", "RIFF\0\0\0\0WAVE", false}, {"image/webp", "RIFF", false},
      {"image/gif", "GIF90a", false},     {"image/png", "", false},
      {"text/plain", html, true},         {"application/octet-stream", "", true},
  };
  // A picture must carry the signature of its own declared type, so PNG bytes sent as JPEG fail.
  // The two types here that are not pictures pass whatever the content, even when it is empty.
  for (const auto& c : cases) EXPECT_EQ(contentMatchesType(c.type, c.data), c.ok) << c.type << " " << c.data;
}
