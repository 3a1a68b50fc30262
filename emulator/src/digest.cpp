/*
 * Hashes the bytes in one OpenSSL call and spells the digest high nibble first, so byte 0x3f
 * becomes "3f".
 */
#include "digest.hpp"

#include <openssl/evp.h>

namespace kg {

std::string md5Hex(std::string_view data) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), md, &len, EVP_md5(), nullptr);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < len; ++i) {
    out += hex[md[i] >> 4];
    out += hex[md[i] & 15];
  }
  return out;
}

}  // namespace kg
