#include "content_policy.hpp"

#include <algorithm>

namespace kellenglanz::csp {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::vector<std::string> splitBlanks(std::string_view s) {
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && isBlank(s[i])) ++i;
    std::size_t j = i;
    while (j < s.size() && !isBlank(s[j])) ++j;
    // Trailing blanks end the text with j equal to i; without this test "a " would yield "a" and
    // an empty second part.
    if (j > i) parts.emplace_back(s.substr(i, j - i));
    i = j;
  }
  return parts;
}

// Directive names are ASCII case-insensitive; `lowerName` is lower case.
bool isNamed(std::string_view name, std::string_view lowerName) {
  return std::equal(name.begin(), name.end(), lowerName.begin(), lowerName.end(),
                    [](char c, char l) { return (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) == l; });
}

void addHashes(std::vector<Directive>& directives, std::string_view name, const std::vector<std::string>& hashes) {
  // Stopping here matters: a directive created with just 'self' would replace the fallback to
  // default-src.
  if (hashes.empty()) return;
  // The first directive of the name is the one that counts; later ones are
  // ignored by the web view.
  auto it = std::find_if(directives.begin(), directives.end(), [&](const Directive& d) { return isNamed(d.name, name); });
  if (it == directives.end()) {
    directives.push_back({std::string(name), {}});
    // push_back may move the elements, so the iterator is taken afresh.
    it = std::prev(directives.end());
  }
  auto& sources = it->sources;
  if (std::find(sources.begin(), sources.end(), "'self'") == sources.end()) sources.emplace_back("'self'");
  for (const auto& h : hashes)
    if (std::find(sources.begin(), sources.end(), h) == sources.end()) sources.push_back(h);
}

}  // namespace

std::vector<Directive> parse(std::string_view policy) {
  std::vector<Directive> directives;
  std::size_t start = 0;
  while (start <= policy.size()) {
    // Clamping ends the loop after the last directive: for "a" end is 1 and start becomes 2, past
    // the size. Unclamped, npos + 1 would wrap to 0 and parsing would start over forever.
    const auto end = std::min(policy.find(';', start), policy.size());
    auto parts = splitBlanks(policy.substr(start, end - start));
    if (!parts.empty()) {
      Directive d{std::move(parts.front()), {}};
      d.sources.assign(std::make_move_iterator(parts.begin() + 1), std::make_move_iterator(parts.end()));
      directives.push_back(std::move(d));
    }
    start = end + 1;
  }
  return directives;
}

std::string serialize(const std::vector<Directive>& directives) {
  std::string out;
  for (const auto& d : directives) {
    if (!out.empty()) out += "; ";
    out += d.name;
    for (const auto& s : d.sources) {
      out += ' ';
      out += s;
    }
  }
  return out;
}

std::string forDocument(std::string_view configured, std::span<const CspHash> globalHashes,
                        std::span<const CspHash> documentHashes) {
  std::vector<std::string> scripts;
  std::vector<std::string> styles;
  // Global hashes come first in the output; one repeated in the document's list is dropped later
  // by addHashes.
  for (const auto list : {globalHashes, documentHashes})
    for (const auto& h : list) (h.kind == HashKind::Script ? scripts : styles).emplace_back(h.source);
  auto directives = parse(configured);
  addHashes(directives, "script-src", scripts);
  // Under the CSP standard a hash in style-src makes 'unsafe-inline' there ineffective, so a style
  // hash narrows what inline styles may run.
  addHashes(directives, "style-src", styles);
  return serialize(directives);
}

std::string configuredPolicy(std::string_view backend) {
  std::string b(backend);
  // The interface sets no <base>, submits no form by navigation and is never
  // shown inside another page's frame. WebAssembly (the WebP encoder of
  // chosen photos, loaded from 'self') may be compiled; no text is run as script.
  return "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; connect-src 'self' " + b + "; img-src 'self' " + b +
         " blob: data:; style-src 'self' 'unsafe-inline'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
}

}  // namespace kellenglanz::csp
