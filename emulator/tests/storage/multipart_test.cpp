/*
 * Exercises the reader for multipart/form-data bodies: first the boundary is taken from the media
 * type, then the body is split at that boundary into parts with name, filename, type and content.
 * A failed read reports itself through a non-empty error string and an empty part list, not
 * through an exception, so callers must look at the error first.
 */
#include <gtest/gtest.h>

#include "storage/multipart.hpp"

using namespace kg::multipart;

TEST(Multipart, BoundaryOfTheMediaType) {
  EXPECT_EQ(boundaryOf("multipart/form-data; boundary=----WebKitFormBoundaryAbc123"), "----WebKitFormBoundaryAbc123");
  // The media type matches in any letter case, and a quoted boundary may hold blanks inside,
  // though not at its end, as the refusals below show.
  EXPECT_EQ(boundaryOf("Multipart/Form-Data;boundary=\"a b:c\""), "a b:c");
  EXPECT_EQ(boundaryOf("multipart/form-data; charset=utf-8; boundary=x"), "x");
  for (const char* bad : {"multipart/form-data", "multipart/mixed; boundary=x", "multipart/form-data; boundary=",
                          "multipart/form-data; boundary=\"x", "multipart/form-data; boundary=\"a \"",
                          "multipart/form-data; boundary=a; boundary=b", "multipart/form-data; boundary=a\"b",
                          "application/json", ""})
    EXPECT_FALSE(boundaryOf(bad).has_value()) << bad;
  // A boundary may have at most 70 characters.
  EXPECT_FALSE(boundaryOf("multipart/form-data; boundary=" + std::string(71, 'x')).has_value());
  EXPECT_TRUE(boundaryOf("multipart/form-data; boundary=" + std::string(70, 'x')).has_value());
}

TEST(Multipart, ReadsTheFormTheAppSends) {
  // The content imitates the delimiter twice, once in the wrong letter case and once with a dash
  // missing, and neither may end the part. The explicit length 7 keeps the two NUL bytes, at which
  // a plain literal would stop.
  const std::string file = std::string("\x89PNG\r\n--XYZ\r\n-XyZ") + std::string("\0\0bytes", 7);
  std::string body =
      "--XyZ\r\n"
      "Content-Disposition: form-data; name=\"cacheControl\"\r\n\r\n"
      "3600\r\n"
      "--XyZ\r\n"
      "Content-Disposition: form-data; name=\"\"; filename=\"Foto \\\"1\\\".png\"\r\n"
      "Content-Type: image/png\r\n\r\n" +
      file + "\r\n--XyZ--\r\n";
  auto form = read(body, "XyZ");
  ASSERT_EQ(form.error, "");
  ASSERT_EQ(form.parts.size(), 2u);
  EXPECT_EQ(form.parts[0].name, "cacheControl");
  EXPECT_FALSE(form.parts[0].hasFilename);
  EXPECT_EQ(form.parts[0].content, "3600");
  // A name that is present but empty is accepted; only a missing name is an error.
  EXPECT_EQ(form.parts[1].name, "");
  EXPECT_TRUE(form.parts[1].hasFilename);
  EXPECT_EQ(form.parts[1].filename, "Foto \"1\".png");
  EXPECT_EQ(form.parts[1].contentType, "image/png");
  // Content is a view into the body, NUL bytes and boundary-like text included.
  EXPECT_EQ(form.parts[1].content, file);
  // Because the content points into the body, the body has to outlive the form.
  EXPECT_GE(form.parts[1].content.data(), body.data());
  EXPECT_LE(form.parts[1].content.data() + form.parts[1].content.size(), body.data() + body.size());
}

TEST(Multipart, PreambleEpilogueAndPadding) {
  // Text before the first boundary and after the closing one is skipped, and blanks or tabs may
  // follow a boundary. The line break right after the blank line belongs to the next delimiter, so
  // the content is empty.
  auto form = read("ignored\r\n--b \t\r\nContent-Disposition: form-data; name=a\r\n\r\n\r\n--b--tail", "b");
  ASSERT_EQ(form.error, "");
  ASSERT_EQ(form.parts.size(), 1u);
  EXPECT_EQ(form.parts[0].content, "");
  // A closing boundary alone is a valid form with zero parts.
  EXPECT_EQ(read("--b--", "b").parts.size(), 0u);
  EXPECT_EQ(read("--b--", "b").error, "");
}

TEST(Multipart, RefusesWhatIsNotWellFormed) {
  const std::string d = "Content-Disposition: form-data; name=\"f\"";
  struct Case {
    std::string body;
    const char* why;
  } cases[] = {
      {"", "no boundary"},
      {"--c\r\n" + d + "\r\n\r\nx\r\n--c--", "another boundary"},
      {"--b\r\n" + d + "\r\n\r\nx", "never closed"},
      {"--b\r\n" + d + "\r\n\r\nx\r\n--b", "closing dashes missing"},
      {"--bx\r\n" + d + "\r\n\r\nx\r\n--b--", "junk after the boundary"},
      {"--b\r\n\r\nx\r\n--b--", "no headers"},
      {"--b\r\nContent-Type: text/plain\r\n\r\nx\r\n--b--", "no disposition"},
      {"--b\r\nContent-Disposition: attachment; name=f\r\n\r\nx\r\n--b--", "not form-data"},
      {"--b\r\nContent-Disposition: form-data\r\n\r\nx\r\n--b--", "no field name"},
      {"--b\r\nContent-Disposition: form-data; name=\"f\r\n\r\nx\r\n--b--", "open quote"},
      {"--b\r\nContent-Disposition: form-data; name=f; name=g\r\n\r\nx\r\n--b--", "name twice"},
      {"--b\r\n" + d + "\r\n" + d + "\r\n\r\nx\r\n--b--", "two dispositions"},
      {"--b\r\n" + d + "\r\n folded\r\n\r\nx\r\n--b--", "folded header"},
      {"--b\r\n" + d + "\r\nno colon\r\n\r\nx\r\n--b--", "header without colon"},
      {"--b\r\n" + d + "\r\nX-" + std::string(9000, 'a') + ": 1\r\n\r\nx\r\n--b--", "headers too long"},
      {"--b\r\n" + d, "headers unterminated"},
  };
  for (const auto& c : cases) {
    auto form = read(c.body, "b");
    EXPECT_NE(form.error, "") << c.why;
    // Parts read before the fault are dropped as well: with the closing dashes missing, the first
    // part is complete, yet none is returned.
    EXPECT_TRUE(form.parts.empty()) << c.why;
  }
  std::string many;
  // The loop runs through kMaxParts itself and so builds one part too many; the closing boundary
  // added below leaves the count as the only fault.
  for (size_t i = 0; i <= kMaxParts; ++i) many += "--b\r\n" + d + "\r\n\r\nx\r\n";
  EXPECT_EQ(read(many + "--b--", "b").error, "too many parts");
}
