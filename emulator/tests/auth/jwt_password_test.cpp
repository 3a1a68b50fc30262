/*
 * Checks the token and password helpers through their public calls. Token tests sign claims, then
 * verify them against a secret and a clock value passed in as a plain number, so no result depends
 * on the real time. Tokens to be refused are made by editing a signed one or by signing odd
 * content with OpenSSL directly. Verified claims are a separate step from the caller built out of
 * them, and the password tests cover hashing, matching and recognising bcrypt strings.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "auth/jwt.hpp"
#include "auth/password.hpp"
#include "backend.hpp"

using namespace kg;

TEST(Jwt, SignsAndVerifies) {
  json claims = {{"sub", "u1"}, {"role", "authenticated"}, {"exp", 2000}};
  std::string t = jwt::sign(claims, "secret");
  auto v = jwt::verify(t, "secret", 1000);
  ASSERT_EQ(v.failure, jwt::Failure::None);
  EXPECT_EQ(v.claims["sub"], "u1");
  // The token has run out as soon as the clock reaches exp: 1000 passes against 2000, exactly 2000
  // does not.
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
  // The header keeps its dot and the signature keeps the one before it, so the forged token is
  // well formed and the signature check has to catch the new role.
  EXPECT_EQ(jwt::verify(forged, "secret", 1000).failure, jwt::Failure::BadSignature);
  // Algorithm "none" with an empty signature.
  std::string none = jwt::base64UrlEncode(R"({"alg":"none","typ":"JWT"})") + "." +
                     jwt::base64UrlEncode(R"({"sub":"u1","role":"service_role"})") + ".";
  // This token also lacks exp, so the test asks for a refusal without fixing which failure is
  // reported.
  EXPECT_NE(jwt::verify(none, "secret", 1000).failure, jwt::Failure::None);
  // One flipped signature character.
  std::string flipped = t;
  flipped.back() = flipped.back() == 'A' ? 'B' : 'A';
  EXPECT_EQ(jwt::verify(flipped, "secret", 1000).failure, jwt::Failure::BadSignature);
  // Too few parts, too many parts, and three parts outside the base64url alphabet are Malformed,
  // not a bad signature.
  for (const char* junk : {"", "abc", "a.b", "a.b.c.d", "!!.??.##"})
    EXPECT_EQ(jwt::verify(junk, "secret", 1000).failure, jwt::Failure::Malformed) << junk;
}

TEST(Jwt, Base64Url) {
  // Lengths 0 to 6 cover each remainder modulo 3, and so each way an unpadded encoding can end.
  for (std::string s : {"", "f", "fo", "foo", "foob", "fooba", "foobar", "\xff\xfe\x00x"}) {
    auto back = jwt::base64UrlDecode(jwt::base64UrlEncode(s));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, s);
  }
  // The bits 111110 111111 1111 give 62, 63 and, filled up with two zero bits, 60: '-', '_' and
  // '8'. Plain base64 would write "+/8=".
  EXPECT_EQ(jwt::base64UrlEncode("\xfb\xff"), "-_8");
}

TEST(Jwt, Base64UrlTakesOnlyTheCanonicalSpelling) {
  EXPECT_EQ(jwt::base64UrlDecode("Zm9v"), "foo");
  EXPECT_EQ(jwt::base64UrlDecode("-_8"), "\xfb\xff");
  // Also refused are a lone leftover character, whose 6 bits make no byte, and set bits that no
  // byte uses: 'h' is 33, or 100001, and in "Zh" its low four bits would have to be zero, as they
  // are in "Zg".
  for (const char* bad : {"Zm9v=", "Zm8=", "Zg==", "Zm9v=AAAA", "Zm9v\n", "Zm 9v", "+/8", "Z", "Zm9vY",
                          "Zh", "Zm9", "-_9"})
    EXPECT_FALSE(jwt::base64UrlDecode(bad).has_value()) << bad;
}

TEST(Jwt, RefusesMalformedHeadersAndClaims) {
  const json claims = {{"sub", "u1"}, {"role", "authenticated"}, {"exp", 2000}};
  std::string good = jwt::sign(claims, "secret");
  auto dot = good.rfind('.');
  // Bytes appended to a valid signature, with or without padding.
  for (const char* tail : {"=", "==", "=AAAA", "A", "AAAA"})
    EXPECT_NE(jwt::verify(good + tail, "secret", 1000).failure, jwt::Failure::None) << tail;
  EXPECT_EQ(jwt::verify(good.substr(0, dot + 1) + good.substr(dot + 1), "secret", 1000).failure, jwt::Failure::None);
  // The same signature bytes spelled differently (the unused low bits of the last character set).
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string respelled = good;
  // A 32-byte signature takes 43 characters, 258 bits for 256, so two bits are spare; XOR 1 on the
  // alphabet index changes one of them.
  respelled.back() = alphabet[alphabet.find(respelled.back()) ^ 1];
  ASSERT_EQ(jwt::base64UrlEncode(*jwt::base64UrlDecode(good.substr(dot + 1))), good.substr(dot + 1));
  EXPECT_NE(jwt::verify(respelled, "secret", 1000).failure, jwt::Failure::None);

  // Signed correctly, but the header's alg is not text, or exp is missing or not a number.
  auto resign = [](const json& header, const json& payload) {
    std::string input = jwt::base64UrlEncode(header.dump()) + "." + jwt::base64UrlEncode(payload.dump());
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    HMAC(EVP_sha256(), "secret", 6, reinterpret_cast<const unsigned char*>(input.data()), input.size(), mac, &len);
    return input + "." + jwt::base64UrlEncode(std::string(reinterpret_cast<char*>(mac), len));
  };
  const json hs = {{"alg", "HS256"}, {"typ", "JWT"}};
  // Control case: resign makes tokens that pass, so the refusals below come from the changed
  // header or payload and not from the signing.
  EXPECT_EQ(jwt::verify(resign(hs, claims), "secret", 1000).failure, jwt::Failure::None);
  for (const json& header : {json{{"alg", 256}}, json{{"alg", json::array({"HS256"})}}, json{{"alg", nullptr}},
                             json{{"typ", "JWT"}}, json{{"alg", "none"}}, json{{"alg", "HS512"}}})
    EXPECT_NE(jwt::verify(resign(header, claims), "secret", 1000).failure, jwt::Failure::None) << header.dump();
  for (const json& payload : {json{{"sub", "u1"}, {"role", "authenticated"}},
                              json{{"sub", "u1"}, {"role", "authenticated"}, {"exp", "2000"}},
                              json{{"sub", "u1"}, {"role", "authenticated"}, {"exp", nullptr}}})
    EXPECT_EQ(jwt::verify(resign(hs, payload), "secret", 1000).failure, jwt::Failure::Malformed) << payload.dump();
}

TEST(Jwt, CallerFromClaims) {
  auto caller = callerFromClaims({{"role", "authenticated"}, {"sub", "u1"}, {"session_id", "s1"}}, "t");
  ASSERT_TRUE(caller.has_value());
  EXPECT_EQ(caller->role, "authenticated");
  EXPECT_EQ(caller->sub(), "u1");
  EXPECT_EQ(caller->token, "t");
  EXPECT_TRUE(callerFromClaims({{"role", "anon"}}, "t").has_value());
  // In turn: not an object, no role, a role that is not accepted, a role that is not text, then a
  // sub and a session_id of the wrong type.
  for (const json& bad : {json::array(), json{{"sub", "u1"}}, json{{"role", "postgres"}}, json{{"role", 1}},
                          json{{"role", json::array({"service_role"})}},
                          json{{"role", "authenticated"}, {"sub", 5}},
                          json{{"role", "authenticated"}, {"session_id", json::object()}}})
    EXPECT_FALSE(callerFromClaims(bad, "t").has_value()) << bad.dump();
}

TEST(Password, HashesAndVerifies) {
  // Cost 4 is the lowest bcrypt takes, which keeps the test quick; it shows up in the hash as
  // "04".
  std::string h = password::hash("KellenDemo1", 4);
  EXPECT_EQ(h.rfind("$2b$04$", 0), 0u);
  EXPECT_TRUE(password::verify("KellenDemo1", h));
  EXPECT_FALSE(password::verify("KellenDemo2", h));
  EXPECT_FALSE(password::verify("KellenDemo1", "not a hash"));
  EXPECT_FALSE(password::verify("KellenDemo1", ""));
  // bcrypt would stop at the NUL: such passwords are neither hashed nor matched.
  EXPECT_THROW(password::hash(std::string("KellenDemo1\0x", 13), 4), std::invalid_argument);
  // The length 13 is 11 letters and digits, the NUL and the x; without it the string would end at
  // the NUL and match h.
  EXPECT_FALSE(password::verify(std::string("KellenDemo1\0x", 13), h));
  EXPECT_TRUE(password::looksLikeHash(h));
  EXPECT_FALSE(password::looksLikeHash(h.substr(0, 59)));
  // Swapping "$2b" for "$1$" keeps the length at 60, so the prefix alone must give it away.
  EXPECT_FALSE(password::looksLikeHash("$1$" + h.substr(3)));
}

TEST(Password, ReadsHashesMadeByTheDatabase) {
  // crypt('KellenDemo1', gen_salt('bf', 6)) from pgcrypto, as the seed writes them.
  const std::string pgcrypto = "$2a$06$jHjMqTjTtBMkn2kB4eqJLOKzuvMxsAaJZdLsW3vmcEwLONnDzRqXy";
  // The hash carries its own cost and salt, and its "$2a$" prefix must be read as well as the
  // "$2b$" that password::hash writes.
  EXPECT_TRUE(password::verify("KellenDemo1", pgcrypto));
  EXPECT_FALSE(password::verify("kellendemo1", pgcrypto));
}
