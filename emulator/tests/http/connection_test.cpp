/*
 * Checks the scanner that reads an HTTP request head from the bytes received so far, and the
 * helpers that work on its result. One test sets tight limits and looks at the resulting state
 * alone; the other scans a full request and follows its offsets, fields, target and a renamed
 * field.
 */
#include <gtest/gtest.h>

#include "http/connection.hpp"

using namespace kg::http;
using State = HeadScan::State;

TEST(RequestHead, ScanStatesAndLimits) {
  // As the cases show: 64 bytes for the head, 24 for a line, 3 fields. In the last case each field
  // line has 21 characters and passes, but the head comes to 87 bytes. An overlong line is refused
  // before its end has arrived.
  const HeadLimits limits{64, 24, 3};
  struct Case {
    std::string what, bytes;
    State state;
  } cases[] = {
      {"complete", "GET /a HTTP/1.1\r\nHost: x\r\n\r\nbody", State::Complete},
      {"bare line feeds", "GET /a HTTP/1.1\nHost: x\n\n", State::Complete},
      {"no field at all", "GET /a HTTP/1.1\r\n\r\n", State::Complete},
      {"waiting for the blank line", "GET /a HTTP/1.1\r\nHost: x\r\n", State::Incomplete},
      {"waiting inside a line", "GET /a HTTP/1.1\r\nHo", State::Incomplete},
      {"fourth field", "GET / HTTP/1.1\r\na: 1\r\nb: 2\r\nc: 3\r\nd: 4\r\n\r\n", State::TooLarge},
      {"three fields", "GET / HTTP/1.1\r\na: 1\r\nb: 2\r\nc: 3\r\n\r\n", State::Complete},
      {"long field, unfinished", "GET / HTTP/1.1\r\nX: " + std::string(30, 'v'), State::TooLarge},
      {"long request line, unfinished", "GET /" + std::string(30, 'a'), State::UriTooLong},
      {"over the total", "GET / HTTP/1.1\r\na: " + std::string(18, 'v') + "\r\nb: " + std::string(18, 'v') +
                             "\r\nc: " + std::string(18, 'v') + "\r\n\r\n",
       State::TooLarge},
  };
  for (const auto& c : cases) EXPECT_EQ(scanHead(c.bytes, limits).state, c.state) << c.what;
}

TEST(RequestHead, FieldsAndTarget) {
  std::string bytes = "POST /rest/v1/x?apikey=a%2Bb&q=1 HTTP/1.1\r\nContent-LENGTH:  12 \r\napikey:k\r\nRange: 0-1\r\n\r\n{}";
  auto head = scanHead(bytes, {});
  ASSERT_EQ(head.state, State::Complete);
  EXPECT_EQ(head.method, "POST");
  EXPECT_EQ(head.path(), "/rest/v1/x");
  // Field names match in any case, and blanks around the value are dropped.
  EXPECT_EQ(head.field("content-length"), "12");
  EXPECT_EQ(head.field("apikey"), "k");
  // end lies just past the blank line, so the two bytes of the body "{}" remain; blankLine is
  // where that line's own CRLF starts.
  EXPECT_EQ(head.end, bytes.size() - 2);
  EXPECT_EQ(bytes.substr(head.blankLine, 2), "\r\n");
  // The value is percent-decoded: %2B becomes '+'.
  EXPECT_EQ(queryParam(head.target, "apikey"), "a+b");
  EXPECT_EQ(queryParam(head.target, "q"), "1");
  // A missing parameter and a target without a query both give empty text.
  EXPECT_EQ(queryParam(head.target, "none"), "");
  EXPECT_EQ(queryParam("/no-query", "apikey"), "");
  // The name is found in any case and replaced, while the value and the request line stay as they
  // were.
  std::string renamed = withFieldRenamed(bytes.substr(0, head.end), "range", "X-Held");
  EXPECT_NE(renamed.find("\r\nX-Held: 0-1\r\n"), std::string::npos);
  EXPECT_EQ(renamed.find("Range"), std::string::npos);
  EXPECT_EQ(renamed.rfind("POST /rest/v1/x", 0), 0u);
}
