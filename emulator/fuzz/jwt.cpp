// Fuzz target: access tokens. The first byte chooses what the rest is:
//   0: a whole token, checked as a request's bearer would be;
//   1: a header and a payload (split at the first newline), signed with
//      the secret so that the checks behind the signature are reached,
//      then turned into the caller;
//   2: base64url text, which must decode only when it is the one
//      canonical spelling of its bytes.
// Any exception, crash or undefined behaviour is a finding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "auth/jwt.hpp"
#include "backend.hpp"

namespace {

constexpr const char* kSecret = "fuzzing-secret-fuzzing-secret-fuzzing-secret";
constexpr long long kNow = 1'800'000'000;

void checkCaller(const kg::jwt::Verified& v, const std::string& token) {
  if (v.failure != kg::jwt::Failure::None) return;
  auto caller = kg::callerFromClaims(v.claims, token);
  if (!caller) return;
  if (caller->role != "anon" && caller->role != "authenticated" && caller->role != "service_role") __builtin_trap();
  (void)caller->sub();
  (void)caller->claims.dump();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0: {
      checkCaller(kg::jwt::verify(rest, kSecret, kNow), rest);
      break;
    }
    case 1: {
      size_t nl = rest.find('\n');
      std::string header = rest.substr(0, nl);
      std::string payload = nl == std::string::npos ? std::string() : rest.substr(nl + 1);
      std::string input = kg::jwt::base64UrlEncode(header) + "." + kg::jwt::base64UrlEncode(payload);
      unsigned char mac[EVP_MAX_MD_SIZE];
      unsigned int len = 0;
      HMAC(EVP_sha256(), kSecret, static_cast<int>(std::string_view(kSecret).size()),
           reinterpret_cast<const unsigned char*>(input.data()), input.size(), mac, &len);
      std::string token = input + "." + kg::jwt::base64UrlEncode(std::string(reinterpret_cast<char*>(mac), len));
      checkCaller(kg::jwt::verify(token, kSecret, kNow), token);
      break;
    }
    default: {
      auto decoded = kg::jwt::base64UrlDecode(rest);
      if (decoded && kg::jwt::base64UrlEncode(*decoded) != rest) __builtin_trap();
      break;
    }
  }
  return 0;
}
