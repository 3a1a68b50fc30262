#include "auth/jwt.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "common/json_input.hpp"

namespace kg::jwt {
namespace {

const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string hmacSha256(const std::string& key, const std::string& data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(data.data()), data.size(), out, &len);
  return std::string(reinterpret_cast<char*>(out), len);
}

}  // namespace

std::string base64UrlEncode(const std::string& bytes) {
  std::string out;
  size_t i = 0;
  auto b = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
  while (i + 2 < bytes.size()) {
    unsigned v = (b(i) << 16) | (b(i + 1) << 8) | b(i + 2);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
    i += 3;
  }
  if (i + 1 == bytes.size()) {
    unsigned v = b(i) << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
  } else if (i + 2 == bytes.size()) {
    unsigned v = (b(i) << 16) | (b(i + 1) << 8);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
  }
  return out;
}

std::optional<std::string> base64UrlDecode(const std::string& text) {
  // Only the canonical unpadded form is accepted: the URL alphabet, no "=",
  // no stray characters after the data, and zero bits where the last
  // character is only partly used. Any other spelling of the same bytes is
  // refused, so a token has exactly one valid form.
  if (text.size() % 4 == 1) return std::nullopt;
  std::string out;
  out.reserve(text.size() * 3 / 4);
  unsigned buffer = 0;
  int bits = 0;
  for (char c : text) {
    unsigned v;
    if (c >= 'A' && c <= 'Z') v = static_cast<unsigned>(c - 'A');
    else if (c >= 'a' && c <= 'z') v = static_cast<unsigned>(c - 'a' + 26);
    else if (c >= '0' && c <= '9') v = static_cast<unsigned>(c - '0' + 52);
    else if (c == '-') v = 62;
    else if (c == '_') v = 63;
    else return std::nullopt;
    buffer = ((buffer << 6) | v) & 0xFFFFu;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  if (bits > 0 && (buffer & ((1u << bits) - 1)) != 0) return std::nullopt;
  return out;
}

std::string sign(const json& claims, const std::string& secret) {
  json header = {{"alg", "HS256"}, {"typ", "JWT"}};
  std::string input = base64UrlEncode(header.dump()) + "." + base64UrlEncode(claims.dump());
  return input + "." + base64UrlEncode(hmacSha256(secret, input));
}

bool looksLikeToken(const std::string& text) {
  size_t a = text.find('.');
  if (a == std::string::npos) return false;
  size_t b = text.find('.', a + 1);
  return b != std::string::npos && text.find('.', b + 1) == std::string::npos;
}

Verified verify(const std::string& token, const std::string& secret, long long now) {
  Verified v;
  v.failure = Failure::Malformed;
  if (!looksLikeToken(token)) return v;
  size_t a = token.find('.');
  size_t b = token.find('.', a + 1);
  auto headerText = base64UrlDecode(token.substr(0, a));
  auto payloadText = base64UrlDecode(token.substr(a + 1, b - a - 1));
  auto signature = base64UrlDecode(token.substr(b + 1));
  if (!headerText || !payloadText || !signature) return v;
  if (nestsDeeperThan(*headerText, kMaxInputDepth) || nestsDeeperThan(*payloadText, kMaxInputDepth)) return v;
  // Parsed without exceptions: text that is not JSON is an everyday refusal.
  json header = json::parse(*headerText, nullptr, false);
  json payload = json::parse(*payloadText, nullptr, false);
  if (!header.is_object() || !payload.is_object()) return v;
  // Only HS256 is accepted; "none", every other algorithm and an "alg"
  // that is not text at all are refused.
  auto alg = header.find("alg");
  if (alg == header.end() || !alg->is_string() || alg->get<std::string>() != "HS256") {
    v.failure = Failure::BadSignature;
    return v;
  }
  std::string expected = hmacSha256(secret, token.substr(0, b));
  if (signature->size() != expected.size() ||
      CRYPTO_memcmp(signature->data(), expected.data(), expected.size()) != 0) {
    v.failure = Failure::BadSignature;
    return v;
  }
  // Every token expires: one without a numeric "exp" is refused.
  auto exp = payload.find("exp");
  if (exp == payload.end() || !exp->is_number()) return v;
  if (exp->get<double>() <= static_cast<double>(now)) {
    v.failure = Failure::Expired;
    v.claims = payload;
    return v;
  }
  v.failure = Failure::None;
  v.claims = payload;
  return v;
}

}  // namespace kg::jwt
