/*
 * Parses multipart/form-data in two steps: boundaryOf takes the boundary from the Content-Type
 * header, and read uses it to cut the body into parts. For each part, read finds the header block,
 * hands it to readHeaders and takes the content up to the next delimiter. parseParameters serves
 * both the Content-Type and the Content-Disposition syntax. Problems travel back as values:
 * nullopt from boundaryOf, and a Form with its error set from read.
 */
#include "storage/multipart.hpp"

#include <cctype>

namespace kg::multipart {
namespace {

constexpr std::string_view kCrlf = "\r\n";

bool isSpace(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// RFC 7230 token characters.
bool isTokenChar(char c) {
  if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7f) return false;
  return std::string_view("()<>@,;:\\\"/[]?={}").find(c) == std::string_view::npos;
}

// RFC 2046 boundary characters.
bool isBoundaryChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || std::string_view("'()+_,-./:=? ").find(c) != std::string_view::npos;
}

// A media type's or disposition's value and its parameters:
// `value; a=b; c="d"`. Parameter names are lower-cased; a name given twice,
// an unterminated quote or stray characters make the whole value invalid.
struct Parameters {
  std::string value;
  std::vector<std::pair<std::string, std::string>> params;
  // The pointer leads into params, so it is valid only while the Parameters object lives and is
  // not changed.
  const std::string* find(std::string_view name) const {
    for (const auto& [k, v] : params)
      if (k == name) return &v;
    return nullptr;
  }
};

// Scans once from left to right, with i on a ";" or at the end at the start of each round. In
// `form-data; name="a;b"` the quoted ";" belongs to the value, because the quoted branch consumes
// it before the next separator is looked for.
std::optional<Parameters> parseParameters(std::string_view text) {
  Parameters out;
  size_t i = 0;
  auto skipSpace = [&] {
    while (i < text.size() && isSpace(text[i])) ++i;
  };
  skipSpace();
  size_t start = i;
  while (i < text.size() && text[i] != ';') ++i;
  out.value = lower(trim(text.substr(start, i - start)));
  if (out.value.empty()) return std::nullopt;
  while (i < text.size()) {
    ++i;  // ';'
    skipSpace();
    if (i == text.size()) break;  // a trailing ";" is tolerated
    size_t nameStart = i;
    while (i < text.size() && isTokenChar(text[i])) ++i;
    std::string name = lower(text.substr(nameStart, i - nameStart));
    skipSpace();
    if (name.empty() || i == text.size() || text[i] != '=') return std::nullopt;
    ++i;
    skipSpace();
    std::string value;
    if (i < text.size() && text[i] == '"') {
      ++i;
      bool closed = false;
      while (i < text.size()) {
        char c = text[i++];
        // A backslash makes the next character literal, so "a\"b" yields a"b. As the very last
        // character it is kept as it is, and the missing quote then refuses the text.
        if (c == '\\' && i < text.size()) {
          value += text[i++];
        } else if (c == '"') {
          closed = true;
          break;
        } else {
          value += c;
        }
      }
      if (!closed) return std::nullopt;
    } else {
      size_t valueStart = i;
      while (i < text.size() && isTokenChar(text[i])) ++i;
      value = std::string(text.substr(valueStart, i - valueStart));
      // Only an unquoted value must be non-empty; a quoted "" passes here.
      if (value.empty()) return std::nullopt;
    }
    skipSpace();
    if (i < text.size() && text[i] != ';') return std::nullopt;
    // The name is already lower-cased, so "Name" and "name" count as the same parameter.
    if (out.find(name)) return std::nullopt;
    out.params.emplace_back(std::move(name), std::move(value));
  }
  return out;
}

// Starts from a fresh Form, so parts read before the failure are not handed out.
Form refuse(std::string why) {
  Form f;
  f.error = std::move(why);
  return f;
}

// One part's header block (lines without the final empty one).
std::optional<std::string> readHeaders(std::string_view block, Part& part) {
  // The result is the reason for refusal, and nullopt means success. Headers other than the two
  // handled below are checked for form and then ignored.
  bool disposition = false;
  while (!block.empty()) {
    size_t end = block.find(kCrlf);
    std::string_view line = block.substr(0, end);
    block = end == std::string_view::npos ? std::string_view() : block.substr(end + 2);
    // A leading space or tab would continue the previous header line; such folded lines are
    // refused.
    if (line.empty() || isSpace(line.front())) return "malformed part header";
    size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return "malformed part header";
    std::string_view name = line.substr(0, colon);
    for (char c : name)
      if (!isTokenChar(c)) return "malformed part header";
    std::string key = lower(name);
    std::string_view value = trim(line.substr(colon + 1));
    if (key == "content-disposition") {
      if (disposition) return "more than one Content-Disposition";
      disposition = true;
      auto p = parseParameters(value);
      if (!p || p->value != "form-data") return "a part is not form-data";
      const std::string* fieldName = p->find("name");
      if (!fieldName) return "a part has no field name";
      part.name = *fieldName;
      if (const std::string* file = p->find("filename")) {
        part.filename = *file;
        // Set apart from the text, so that filename="" can be told from no filename at all.
        part.hasFilename = true;
      }
    } else if (key == "content-type") {
      if (!part.contentType.empty()) return "more than one Content-Type";
      if (value.empty()) return "empty Content-Type";
      part.contentType = std::string(value);
    }
  }
  if (!disposition) return "a part has no Content-Disposition";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> boundaryOf(std::string_view contentType) {
  auto p = parseParameters(contentType);
  if (!p || p->value != "multipart/form-data") return std::nullopt;
  const std::string* b = p->find("boundary");
  if (!b || b->empty() || b->size() > 70 || b->back() == ' ') return std::nullopt;
  for (char c : *b)
    if (!isBoundaryChar(c)) return std::nullopt;
  return *b;
}

Form read(std::string_view body, std::string_view boundary) {
  if (boundary.empty()) return refuse("no boundary");
  std::string delimiter = "--" + std::string(boundary);
  // The line break before a delimiter belongs to the delimiter, so it does not end up in the
  // part's content.
  std::string inner = "\r\n" + delimiter;  // a delimiter after content

  size_t pos;
  // At the very start of the body the delimiter has no line break before it; anywhere else it
  // needs one, and what precedes it is preamble.
  if (body.substr(0, delimiter.size()) == delimiter) {
    pos = delimiter.size();
  } else {
    size_t at = body.find(inner);
    if (at == std::string_view::npos) return refuse("no boundary in the body");
    pos = at + inner.size();
  }

  Form form;
  for (;;) {
    // After a delimiter: "--" closes the body; otherwise optional padding
    // and the line end lead to the next part's headers.
    if (body.substr(pos, 2) == "--") return form;
    while (pos < body.size() && isSpace(body[pos])) ++pos;
    if (body.substr(pos, 2) != kCrlf) return refuse("malformed boundary line");
    pos += 2;
    // Checked before the next part is read: 64 parts pass and the header of a 65th is not parsed.
    if (form.parts.size() == kMaxParts) return refuse("too many parts");

    // Every form part names its field, so its headers are never empty.
    Part part;
    if (body.substr(pos, 2) == kCrlf) return refuse("a part has no Content-Disposition");
    // The 4 extra bytes leave room for the blank line, so a header block of exactly
    // kMaxHeaderBytes is still accepted.
    size_t length = body.substr(pos, kMaxHeaderBytes + 4).find("\r\n\r\n");
    if (length == std::string_view::npos) return refuse("part headers too long or unterminated");
    if (auto why = readHeaders(body.substr(pos, length), part)) return refuse(*why);
    size_t contentStart = pos + length + 4;

    // An empty content is found too: the delimiter then starts right at contentStart and the view
    // has length 0.
    size_t next = body.find(inner, contentStart);
    if (next == std::string_view::npos) return refuse("no closing boundary");
    part.content = body.substr(contentStart, next - contentStart);
    form.parts.push_back(std::move(part));
    pos = next + inner.size();
  }
}

}  // namespace kg::multipart
