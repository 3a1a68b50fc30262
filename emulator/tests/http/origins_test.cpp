/*
 * Checks which browser origins are allowed, with a table of origins and expected answers run
 * against one extra origin given by the caller.
 */
#include <gtest/gtest.h>

#include "http/cors.hpp"

TEST(Origins, TheAppLoopbackAndTheGivenOnesOnly) {
  const std::vector<std::string> extra = {"https://kellenglanz.example"};
  // Loopback covers addresses starting with 127, localhost and [::1], over http or https with an
  // optional port. The refused ones are near misses: a loopback name as the front of a longer
  // host, a path, an empty or overlong port, user data, another scheme.
  struct Case {
    const char* origin;
    bool allowed;
  } cases[] = {
      {"kellenglanz://app", true},
      {"http://127.0.0.1", true},
      {"http://127.0.0.1:5173", true},
      {"https://127.8.9.10:443", true},
      {"http://localhost:3000", true},
      {"https://localhost", true},
      {"http://[::1]:8080", true},
      {"https://kellenglanz.example", true},
      {"", false},
      {"null", false},
      {"kellenglanz://app.evil", false},
      {"kellenglanz://App", false},
      {"https://evil.example", false},
      {"http://127.0.0.1.evil.example", false},
      {"http://127.0.0.1:80/x", false},
      {"http://127.0.0.1:", false},
      {"http://127.0.0.1:1234567", false},
      {"http://127.0.0", false},
      {"http://127.0.0.1.", false},
      {"http://127.0.0.1234", false},
      {"http://localhost.evil.example", false},
      {"http://localhost:80:80", false},
      {"http://[::1].evil", false},
      {"http://0.0.0.0", false},
      {"http://user@127.0.0.1", false},
      {"ftp://127.0.0.1", false},
      {"https://kellenglanz.example:443", false},
      {"http://kellenglanz.example", false},
  };
  // A given origin must match as written: the same host with :443 or with http is refused.
  for (const auto& c : cases) EXPECT_EQ(kg::originAllowed(c.origin, extra), c.allowed) << c.origin;
  // Without the extra list the same origin is refused, so it was the list that let it in.
  EXPECT_FALSE(kg::originAllowed("https://kellenglanz.example", {}));
}
