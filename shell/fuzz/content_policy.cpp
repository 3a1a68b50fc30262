// Fuzz target: the rewrite of a content policy for one document. The first
// line of the input is the configured policy; each further line is a hash
// source, for script-src when it starts with "s", otherwise for style-src.
// The written policy must read back as the same directives, every source
// must be one word, the first script-src and style-src (named in any case)
// must hold 'self' and every hash given for them, and directives without
// hashes must pass unchanged. Any crash, exception or undefined behaviour is
// a finding too.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "content_policy.hpp"

namespace {

using namespace kellenglanz;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool sameName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

const csp::Directive* first(const std::vector<csp::Directive>& ds, std::string_view name) {
  for (const auto& d : ds)
    if (sameName(d.name, name)) return &d;
  return nullptr;
}

bool holds(const csp::Directive* d, std::string_view source) {
  return d && std::find(d->sources.begin(), d->sources.end(), source) != d->sources.end();
}

bool operator==(const csp::Directive& a, const csp::Directive& b) { return a.name == b.name && a.sources == b.sources; }

}  // namespace

// Every input allocates and frees many small strings; a smaller quarantine
// than ASan's 256 MB keeps the run from touching fresh pages all the time.
// ASAN_OPTIONS still overrides it.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Policies are short texts; longer inputs only slow the search down, as
  // the rewrite compares each hash with the directive's sources.
  if (size > 4096) return 0;
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const auto nl = in.find('\n');
  const std::string_view configured = in.substr(0, nl);

  // Hash sources are single words, as the embedding tool makes them.
  std::vector<std::string> words;
  std::vector<CspHash> hashes;
  if (nl != std::string_view::npos) {
    std::string_view rest = in.substr(nl + 1);
    while (!rest.empty()) {
      const auto end = std::min(rest.find('\n'), rest.size());
      std::string_view line = rest.substr(0, end);
      rest.remove_prefix(std::min(end + 1, rest.size()));
      if (line.size() < 2 || std::any_of(line.begin() + 1, line.end(), [](char c) { return isBlank(c) || c == ';'; }))
        continue;
      words.emplace_back(line.substr(1));
      hashes.push_back({line[0] == 's' ? HashKind::Script : HashKind::Style, {}});
    }
    for (std::size_t i = 0; i < hashes.size(); ++i) hashes[i].source = words[i];
  }
  // Split between the global and the document's own list.
  const std::size_t half = hashes.size() / 2;
  const std::span<const CspHash> global(hashes.data(), half);
  const std::span<const CspHash> own(hashes.data() + half, hashes.size() - half);

  const auto before = csp::parse(configured);
  const std::string written = csp::forDocument(configured, global, own);
  const auto after = csp::parse(written);
  if (csp::serialize(after) != written) __builtin_trap();
  if (csp::forDocument(written, {}, {}) != written) __builtin_trap();

  for (const auto& d : after) {
    if (d.name.empty() || std::any_of(d.name.begin(), d.name.end(), [](char c) { return isBlank(c) || c == ';'; }))
      __builtin_trap();
    for (const auto& s : d.sources)
      if (s.empty() || std::any_of(s.begin(), s.end(), [](char c) { return isBlank(c) || c == ';'; })) __builtin_trap();
  }

  bool anyScript = false;
  bool anyStyle = false;
  for (const auto& h : hashes) {
    const bool script = h.kind == HashKind::Script;
    (script ? anyScript : anyStyle) = true;
    if (!holds(first(after, script ? "script-src" : "style-src"), h.source)) __builtin_trap();
  }
  if (anyScript && !holds(first(after, "script-src"), "'self'")) __builtin_trap();
  if (anyStyle && !holds(first(after, "style-src"), "'self'")) __builtin_trap();

  // Directives keep their order; only the two receiving hashes may gain
  // sources (or be added at the end).
  if (after.size() < before.size() || after.size() > before.size() + 2) __builtin_trap();
  for (std::size_t i = 0; i < before.size(); ++i) {
    const bool target = (anyScript && &before[i] == first(before, "script-src")) ||
                        (anyStyle && &before[i] == first(before, "style-src"));
    if (target) {
      const auto& was = before[i].sources;
      const auto& now = after[i].sources;
      if (after[i].name != before[i].name || now.size() < was.size() || !std::equal(was.begin(), was.end(), now.begin()))
        __builtin_trap();
    } else if (!(after[i] == before[i])) {
      __builtin_trap();
    }
  }
  return 0;
}
