/*
 * Checks that tokens and password hashes survive a round trip and that altered ones are refused.
 * Token tests pass the secret and the current time to verify as arguments, which makes expiry
 * repeatable. Password tests use a hash made on the spot and a fixed one made by pgcrypto.
 */
#include <gtest/gtest.h>

#include "jwt.hpp"
#include "password.hpp"

using namespace kg;

TEST(Jwt, SignsAndVerifies) {
  json claims = {{"sub", "u1"}, {"role", "authenticated"}, {"exp", 2000}};
  std::string t = jwt::sign(claims, "secret");
  auto v = jwt::verify(t, "secret", 1000);
  ASSERT_EQ(v.failure, jwt::Failure::None);
  EXPECT_EQ(v.claims["sub"], "u1");
  // exp is the first moment at which the token no longer counts: with exp 2000, time 2000 is
  // already Expired.
  EXPECT_EQ(jwt::verify(t, "secret", 2000).failure, jwt::Failure::Expired);
  EXPECT_EQ(jwt::verify(t, "other", 1000).failure, jwt::Failure::BadSignature);
}

TEST(Jwt, RefusesTamperedTokens) {
  std::string t = jwt::sign({{"sub", "u1"}, {"role", "authenticated"}, {"exp", 2000}}, "secret");
  auto dot1 = t.find('.'), dot2 = t.rfind('.');
  // Payload swapped for one claiming service_role, signature kept.
  std::string forged = t.substr(0, dot1 + 1) +
                       jwt::base64UrlEncode(json({{"sub", "u1"}, {"role", "service_role"}, {"exp", 2000}}).dump()) +
                       t.substr(dot2);
  // The signature was made over the old payload, so it cannot fit the one claiming service_role.
  EXPECT_EQ(jwt::verify(forged, "secret", 1000).failure, jwt::Failure::BadSignature);
  // Algorithm "none" with an empty signature.
  std::string none = jwt::base64UrlEncode(R"({"alg":"none","typ":"JWT"})") + "." +
                     jwt::base64UrlEncode(R"({"sub":"u1","role":"service_role"})") + ".";
  // Any failure will do here, since the token has neither a signature nor an exp.
  EXPECT_NE(jwt::verify(none, "secret", 1000).failure, jwt::Failure::None);
  // One flipped signature character.
  std::string flipped = t;
  // Picks 'B' when the character is already 'A', so the signature really changes.
  flipped.back() = flipped.back() == 'A' ? 'B' : 'A';
  EXPECT_EQ(jwt::verify(flipped, "secret", 1000).failure, jwt::Failure::BadSignature);
  // The last entry has the right number of parts but characters that are not base64url.
  for (const char* junk : {"", "abc", "a.b", "a.b.c.d", "!!.??.##"})
    EXPECT_EQ(jwt::verify(junk, "secret", 1000).failure, jwt::Failure::Malformed) << junk;
}

TEST(Jwt, Base64Url) {
  for (std::string s : {"", "f", "fo", "foo", "foob", "fooba", "foobar", "\xff\xfe\x00x"}) {
    auto back = jwt::base64UrlDecode(jwt::base64UrlEncode(s));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, s);
  }
  // Plain base64 would give "+/8=" for these bytes; the URL form swaps both signs and drops the
  // padding.
  EXPECT_EQ(jwt::base64UrlEncode("\xfb\xff"), "-_8");
}

TEST(Password, HashesAndVerifies) {
  std::string h = password::hash("KellenDemo1", 4);
  // rfind with position 0 tests the start of the string: bcrypt version 2b, cost 04.
  EXPECT_EQ(h.rfind("$2b$04$", 0), 0u);
  EXPECT_TRUE(password::verify("KellenDemo1", h));
  EXPECT_FALSE(password::verify("KellenDemo2", h));
  // Text that is no hash, or is empty, gives false and not an exception.
  EXPECT_FALSE(password::verify("KellenDemo1", "not a hash"));
  EXPECT_FALSE(password::verify("KellenDemo1", ""));
}

TEST(Password, ReadsHashesMadeByTheDatabase) {
  // crypt('KellenDemo1', gen_salt('bf', 6)) from pgcrypto, as the seed writes them.
  const std::string pgcrypto = "$2a$06$jHjMqTjTtBMkn2kB4eqJLOKzuvMxsAaJZdLsW3vmcEwLONnDzRqXy";
  EXPECT_TRUE(password::verify("KellenDemo1", pgcrypto));
  EXPECT_FALSE(password::verify("kellendemo1", pgcrypto));
}
