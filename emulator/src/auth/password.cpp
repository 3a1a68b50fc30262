/*
 * Hashes passwords with bcrypt through crypt_r, and checks them by hashing again with the cost and
 * salt held in the stored hash, so no separate salt has to be kept.
 */
#include "auth/password.hpp"

#include <crypt.h>
#include <openssl/crypto.h>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace kg::password {

std::string hash(const std::string& plain, int cost) {
  if (plain.find('\0') != std::string::npos) throw std::invalid_argument("a password must not contain NUL");
  char salt[CRYPT_GENSALT_OUTPUT_SIZE];
  if (!crypt_gensalt_rn("$2b$", cost, nullptr, 0, salt, sizeof salt))
    throw std::runtime_error("could not make a password salt");
  // crypt_r needs its working memory zeroed before first use. The result lies inside that memory,
  // so it is copied into the returned string before data is freed.
  auto data = std::make_unique<crypt_data>();
  std::memset(data.get(), 0, sizeof(crypt_data));
  const char* out = crypt_r(plain.c_str(), salt, data.get());
  if (!out || out[0] == '*') throw std::runtime_error("could not hash the password");
  return out;
}

// Sixty characters are 7 for a prefix such as "$2b$10$", 22 of salt and 31 of hash.
bool looksLikeHash(const std::string& stored) {
  return stored.size() == 60 && stored[0] == '$' && stored[1] == '2' &&
         (stored[2] == 'a' || stored[2] == 'b' || stored[2] == 'y') && stored[3] == '$';
}

bool verify(const std::string& plain, const std::string& stored) {
  if (!looksLikeHash(stored)) return false;
  if (plain.find('\0') != std::string::npos) return false;
  auto data = std::make_unique<crypt_data>();
  std::memset(data.get(), 0, sizeof(crypt_data));
  const char* out = crypt_r(plain.c_str(), stored.c_str(), data.get());
  if (!out || out[0] == '*') return false;
  size_t n = std::strlen(out);
  return n == stored.size() && CRYPTO_memcmp(out, stored.data(), n) == 0;
}

}  // namespace kg::password
