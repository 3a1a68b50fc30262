/*
 * Turns a message into mail text and stores it as a file of its own. deliver() makes the folder,
 * takes the time and a random id and passes both to render(), which refuses unfit addresses and
 * puts the headers before the body. Two helpers encode what may not be plain ASCII: headerText()
 * the subject, by way of base64(), and quotedPrintable() the body. No state is kept between calls.
 */
#include "auth/mailbox.hpp"

#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <algorithm>
#include <stdexcept>

#include "common/secrets.hpp"

namespace kg::mailbox {
namespace {

const char kHex[] = "0123456789ABCDEF";

std::string base64(const std::string& in) {
  static const char t[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    unsigned v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8) |
                 static_cast<unsigned char>(in[i + 2]);
    out += t[v >> 18];
    out += t[(v >> 12) & 63];
    out += t[(v >> 6) & 63];
    out += t[v & 63];
  }
  // One or two bytes are left over, and "=" fills the group up to four characters: "M" (0x4D)
  // gives the indexes 19 and 16, so "TQ==".
  if (i < in.size()) {
    unsigned v = static_cast<unsigned char>(in[i]) << 16;
    if (i + 1 < in.size()) v |= static_cast<unsigned char>(in[i + 1]) << 8;
    out += t[v >> 18];
    out += t[(v >> 12) & 63];
    out += i + 1 < in.size() ? t[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

bool ascii(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// Plain ASCII as it is; other text as RFC 2047 encoded words of at most 30
// bytes each (whole characters), folded onto lines of their own so that no
// line grows beyond 78 characters.
std::string headerText(const std::string& s) {
  // A CR or LF let through here would end the Subject line and start another header.
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7f) throw std::invalid_argument("header text holds a control character");
  if (ascii(s)) return s;
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    // 30 bytes become 40 base64 characters, 52 with the wrapper. If byte 30 continues a character
    // begun at byte 29, end steps back to 29 and the next word takes the whole character.
    size_t end = std::min(s.size(), i + 30);
    while (end < s.size() && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
    if (!out.empty()) out += "\r\n ";
    out += "=?UTF-8?B?" + base64(s.substr(i, end - i)) + "?=";
    i = end;
  }
  return out;
}

// Quoted-printable (RFC 2045) with CRLF line ends and soft breaks before 76.
std::string quotedPrintable(const std::string& text) {
  std::string out, line;
  auto flush = [&](bool hard) {
    out += line;
    out += hard ? "\r\n" : "=\r\n";
    line.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      // White space before a line end is encoded, so it survives transport.
      if (!line.empty() && (line.back() == ' ' || line.back() == '\t')) {
        char last = line.back();
        line.pop_back();
        line += '=';
        line += kHex[static_cast<unsigned char>(last) >> 4];
        line += kHex[static_cast<unsigned char>(last) & 15];
      }
      flush(true);
      continue;
    }
    // Only "\n" ends a line, so CRLF input does not come out with doubled CRs.
    if (c == '\r') continue;
    std::string piece;
    if ((c >= 33 && c <= 126 && c != '=') || c == ' ' || c == '\t') piece = std::string(1, static_cast<char>(c));
    else piece = {'=', kHex[c >> 4], kHex[c & 15]};
    // 75 leaves room for the "=" of a soft break. A piece is added whole, so an escape such as
    // "=C3" is never split.
    if (line.size() + piece.size() > 75) flush(false);
    line += piece;
  }
  if (!line.empty()) flush(true);
  return out;
}

}  // namespace

// from and messageId go into the headers unchanged, so callers must pass text that is fit for a
// header.
std::string render(const Message& m, const std::string& from, long long unixTime, const std::string& messageId) {
  if (m.to.empty()) throw std::invalid_argument("message without recipient");
  for (unsigned char c : m.to)
    if (c <= ' ' || c == 0x7f || c == '<' || c == '>' || c == ',')
      throw std::invalid_argument("recipient address holds a character not allowed here");
  std::time_t t = static_cast<std::time_t>(unixTime);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char date[64];
  std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S +0000", &tm);
  std::string out;
  out += "From: " + from + "\r\n";
  out += "To: <" + m.to + ">\r\n";
  out += "Subject: " + headerText(m.subject) + "\r\n";
  out += std::string("Date: ") + date + "\r\n";
  out += "Message-ID: <" + messageId + ">\r\n";
  out += "MIME-Version: 1.0\r\n";
  out += "Content-Type: text/plain; charset=UTF-8\r\n";
  out += "Content-Transfer-Encoding: quoted-printable\r\n";
  out += "\r\n";
  out += quotedPrintable(m.text);
  return out;
}

std::filesystem::path deliver(const std::filesystem::path& dir, const Message& m) {
  namespace fs = std::filesystem;
  fs::create_directories(dir);
  ::chmod(dir.c_str(), 0700);
  // One clock reading serves both uses: 1700000000123 ms starts the file name, and 1700000000 s
  // becomes the Date header.
  auto now = std::chrono::system_clock::now();
  long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  // The id keeps messages of the same millisecond apart and ties the file name to the Message-ID.
  std::string id = secrets::randomToken(16);
  std::string text = render(m, "Kellenglanz <keine-antwort@kellenglanz.invalid>", ms / 1000,
                            id + "@kellenglanz.invalid");
  fs::path file = dir / (std::to_string(ms) + "-" + id + ".eml");
  secrets::writePrivate(file, text);  // written beside as <name>.tmp, then renamed
  return file;
}

}  // namespace kg::mailbox
