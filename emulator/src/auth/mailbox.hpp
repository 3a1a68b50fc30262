#pragma once
// The emulator's outgoing e-mail: each message is written as one RFC 5322
// file (<time>-<random>.eml) into a folder, instead of being sent.
#include <filesystem>
#include <string>

namespace kg::mailbox {

struct Message {
  std::string to;       // one address, as stored for the account
  std::string subject;  // UTF-8
  std::string text;     // UTF-8 plain text, lines separated by "\n"
};

// The message as RFC 5322 text: CRLF line ends, the subject as an encoded
// word, the body as quoted-printable UTF-8. Throws std::invalid_argument for
// an address holding white space or control characters.
std::string render(const Message& m, const std::string& from, long long unixTime, const std::string& messageId);

// Writes the message into dir (created when missing, mode 0700; the file
// 0600, written under a temporary name ending in .tmp and renamed, so a
// reader of *.eml never sees half a message). Returns the file's path.
std::filesystem::path deliver(const std::filesystem::path& dir, const Message& m);

}  // namespace kg::mailbox
