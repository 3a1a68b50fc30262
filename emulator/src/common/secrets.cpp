/*
 * Makes random secrets with OpenSSL and keeps them in files. Tokens and UUIDs both draw on
 * randomBytes, which throws rather than return weak data. loadOrCreate reuses a stored value, and
 * writePrivate replaces a file as a whole.
 */
#include "common/secrets.hpp"

#include <fcntl.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kg::secrets {

std::string randomBytes(size_t n) {
  std::string out(n, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(n)) != 1)
    throw std::runtime_error("no random bytes available");
  return out;
}

std::string randomToken(size_t length) {
  static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string out;
  while (out.size() < length) {
    // Dropped bytes can leave a round short, so the outer loop draws again until the length is
    // reached.
    for (unsigned char c : randomBytes(length)) {
      if (c >= 248) continue;  // keep the distribution even (248 = 62 * 4)
      out += alphabet[c % 62];
      if (out.size() == length) break;
    }
  }
  return out;
}

std::string uuid4() {
  std::string b = randomBytes(16);
  // These two lines set the version (4) and variant bits of the UUID: 0xAB becomes 0x4B in byte 6,
  // 0xFF becomes 0xBF in byte 8.
  b[6] = static_cast<char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<char>((b[8] & 0x3F) | 0x80);
  char buf[37];
  const auto* u = reinterpret_cast<const unsigned char*>(b.data());
  std::snprintf(buf, sizeof buf,
                "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", u[0], u[1],
                u[2], u[3], u[4], u[5], u[6], u[7], u[8], u[9], u[10], u[11], u[12], u[13], u[14],
                u[15]);
  return buf;
}

// A file that cannot be opened or holds only blanks counts as absent and is replaced by `fresh`.
std::string loadOrCreate(const std::filesystem::path& path, const std::string& fresh) {
  {
    std::ifstream in(path);
    if (in) {
      std::stringstream ss;
      ss << in.rdbuf();
      std::string v = ss.str();
      while (!v.empty() && (v.back() == '\n' || v.back() == '\r' || v.back() == ' ')) v.pop_back();
      if (!v.empty()) return v;
    }
  }
  writePrivate(path, fresh + "\n");
  return fresh;
}

void writePrivate(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  // The temporary file sits in the same folder because rename replaces a file in one step only
  // within a file system. Syncing first puts the content on disk before the name points to it.
  std::string tmp = path.string() + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) throw std::runtime_error("cannot write " + tmp);
  bool ok = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
  ::fchmod(fd, 0600);
  ok = ::fsync(fd) == 0 && ok;
  ::close(fd);
  if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace kg::secrets
