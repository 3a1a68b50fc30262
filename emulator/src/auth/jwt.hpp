#pragma once
// HS256 JSON Web Tokens: signing the access tokens and checking the ones
// that come back (algorithm, signature, expiry).
#include <optional>
#include <string>

#include "common/json_input.hpp"

namespace kg::jwt {

std::string base64UrlEncode(const std::string& bytes);
// The unpadded URL alphabet only, in its one canonical spelling; anything
// else gives nullopt.
std::optional<std::string> base64UrlDecode(const std::string& text);

std::string sign(const json& claims, const std::string& secret);

enum class Failure { None, Malformed, BadSignature, Expired };

struct Verified {
  Failure failure = Failure::None;
  json claims;
};

// Checks the token: algorithm HS256, signature, and a numeric "exp" after
// `now` (Unix time in seconds).
Verified verify(const std::string& token, const std::string& secret, long long now);

// Whether text looks like a token at all (three dot-separated parts).
bool looksLikeToken(const std::string& text);

}  // namespace kg::jwt
