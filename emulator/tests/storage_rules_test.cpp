/*
 * Checks the storage rules that need neither files nor a server: which object names are valid,
 * which media types a list admits, how a cache setting becomes a header value, and what an error
 * body looks like.
 */
#include <gtest/gtest.h>

#include "storage_api.hpp"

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
  // A name is refused for empty, `.` or `..` segments, backslashes, control characters and excess
  // length. The NUL case passes its length of 9, or the string would end at `a/b`.
  for (const auto& c : cases) EXPECT_EQ(validObjectName(c.name), c.ok) << c.name;
}

TEST(StorageRules, MediaTypes) {
  std::vector<std::string> images = {"image/jpeg", "image/png", "image/webp", "image/gif"};
  EXPECT_TRUE(mediaTypeAllowed(images, "image/png"));
  EXPECT_TRUE(mediaTypeAllowed(images, "IMAGE/PNG; charset=binary"));
  EXPECT_FALSE(mediaTypeAllowed(images, "image/heic"));
  EXPECT_FALSE(mediaTypeAllowed(images, "text/html"));
  // An empty list means no restriction, not that nothing is allowed.
  EXPECT_TRUE(mediaTypeAllowed({}, "anything/at-all"));
  EXPECT_TRUE(mediaTypeAllowed({"image/*"}, "image/avif"));
  // The wildcard covers only what follows the slash, so `imagex` does not pass as `image`.
  EXPECT_FALSE(mediaTypeAllowed({"image/*"}, "imagex/avif"));
  EXPECT_EQ(baseMediaType("Image/PNG ; q=1"), "image/png");
}

TEST(StorageRules, CacheControl) {
  EXPECT_EQ(cacheControlValue("3600"), "max-age=3600");
  // An empty setting falls back to an hour, and a bare number is taken as seconds.
  EXPECT_EQ(cacheControlValue(""), "max-age=3600");
  EXPECT_EQ(cacheControlValue("no-cache"), "no-cache");
}

TEST(StorageRules, ErrorShape) {
  auto r = error(413, "Payload too large", "The object exceeded the maximum allowed size");
  EXPECT_EQ(r.status, 413);
  auto j = kg::json::parse(r.body);
  // The body carries the status as a string, while `status` is a number.
  EXPECT_EQ(j["statusCode"], "413");
  EXPECT_EQ(j["error"], "Payload too large");
  EXPECT_EQ(j["message"], "The object exceeded the maximum allowed size");
}
