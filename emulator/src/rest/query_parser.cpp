/*
 * Turns decoded query parameters and three header values into a Request, without looking anything
 * up in a schema. parseRequest drives the work: it walks the parameters in order, gives select
 * text to the recursive SelectParser and reads a key it does not recognise as a filter. Dotted
 * keys are split into an embedding path and a last part, so filters and paging for nested
 * resources are stored flat, tagged with their path, and not inside the select tree. Malformed
 * parameters throw a 400 PGRST100 error, while unknown preferences and unusable ranges are
 * ignored.
 */
#include "rest/query_parser.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace kg::rest {
namespace {

ApiError parseError(const std::string& what, const std::string& details) {
  return ApiError(400, "PGRST100", what, details);
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Characters that end an unquoted name inside a select list.
bool endsName(char c) {
  // "*" and "." are missing on purpose: parseName stops at a star itself, and it reads a dotted
  // name whole so that the error can quote it.
  return c == ',' || c == '(' || c == ')' || c == ':' || c == '!' || c == '"' || isSpace(c);
}

// Recursive descent without backtracking: parseList reads items between commas, and parseItem
// calls parseList again for the parentheses of an embedding. The text is held by reference, so the
// string must outlive the parser.
class SelectParser {
 public:
  explicit SelectParser(const std::string& text) : s_(text) {}

  std::vector<SelectItem> parseAll() {
    auto items = parseList();
    skipSpace();
    // parseList stops at the first character that is not a comma, so leftovers such as the ")" of
    // "a)" are only caught here.
    if (pos_ != s_.size()) fail("unexpected \"" + std::string(1, s_[pos_]) + "\"");
    return items;
  }

 private:
  const std::string& s_;
  size_t pos_ = 0;
  // Number of parentheses open at pos_, not of embeddings seen: siblings do not add up, because
  // the closing one lowers it again.
  int depth_ = 0;

  [[noreturn]] void fail(const std::string& why) {
    throw parseError("failed to parse select parameter (" + s_ + ")",
                     why + " at position " + std::to_string(pos_ + 1));
  }
  void skipSpace() {
    while (pos_ < s_.size() && isSpace(s_[pos_])) ++pos_;
  }
  // Skips whitespace even when the answer is false. After true, pos_ stands on c and the caller
  // has to step over it.
  bool peek(char c) {
    skipSpace();
    return pos_ < s_.size() && s_[pos_] == c;
  }

  std::string parseName() {
    skipSpace();
    if (pos_ < s_.size() && s_[pos_] == '"') {
      ++pos_;
      std::string out;
      while (pos_ < s_.size() && s_[pos_] != '"') {
        // A backslash takes the next character literally, so an escaped quote does not end the
        // name.
        if (s_[pos_] == '\\' && pos_ + 1 < s_.size()) ++pos_;
        out += s_[pos_++];
      }
      if (pos_ >= s_.size()) fail("unterminated quoted name");
      ++pos_;
      if (out.empty()) fail("empty name");
      return out;
    }
    size_t start = pos_;
    while (pos_ < s_.size() && !endsName(s_[pos_])) {
      // "a*" therefore yields the name "a"; the star is left over, and parseAll reports it as
      // unexpected.
      if (s_[pos_] == '*') break;
      ++pos_;
    }
    if (pos_ == start) {
      fail(pos_ < s_.size() ? "unexpected \"" + std::string(1, s_[pos_]) + "\" expecting a name"
                            : "unexpected end of input expecting a name");
    }
    std::string name = s_.substr(start, pos_ - start);
    // Only unquoted names get this check, as the quoted branch has already returned; a quoted name
    // may contain dots.
    if (name.find("->") != std::string::npos || name.find('.') != std::string::npos)
      fail("unsupported name \"" + name + "\"");
    return name;
  }

  // Reads [alias:]name[!hint][!inner or !left][(children)]. For example "b:rel!fk!inner(x)" gives
  // alias b, name rel, hint fk, inner set and one child x. A star returns at once and takes none
  // of these parts.
  SelectItem parseItem() {
    skipSpace();
    SelectItem item;
    if (pos_ < s_.size() && s_[pos_] == '*') {
      ++pos_;
      item.kind = SelectItem::Kind::Star;
      item.name = "*";
      return item;
    }
    std::string first = parseName();
    if (peek(':')) {
      ++pos_;
      // Without this test "a::text" would still fail in parseName, but with a message about a
      // missing name.
      if (pos_ < s_.size() && s_[pos_] == ':') fail("casts are not supported");
      item.alias = first;
      item.name = parseName();
    } else {
      item.name = first;
    }
    // "inner" and "left" are reserved words here, and the later one wins. Any other word is the
    // hint, of which there may be one.
    while (peek('!')) {
      ++pos_;
      std::string h = parseName();
      if (h == "inner") item.inner = true;
      else if (h == "left") item.inner = false;
      else if (item.hint.empty()) item.hint = h;
      else fail("more than one hint");
    }
    if (peek('(')) {
      ++pos_;
      // Tested before recursing, so the limit also bounds the parser's own call depth: with 4
      // allowed, the fifth open parenthesis fails.
      if (++depth_ > kMaxEmbedDepth) fail("embedding nested more than " + std::to_string(kMaxEmbedDepth) + " levels deep");
      item.kind = SelectItem::Kind::Embed;
      if (peek(')')) {
        // "rel()" embeds nothing but still filters with !inner; keep empty.
      } else {
        item.children = parseList();
      }
      if (!peek(')')) fail("expecting \")\"");
      ++pos_;
      --depth_;
    } else if (!item.hint.empty() || item.inner) {
      fail("a hint needs an embedded resource");
    }
    return item;
  }

  std::vector<SelectItem> parseList() {
    std::vector<SelectItem> items;
    // At least one item is required, so "a," fails in parseName with an unexpected end of input.
    items.push_back(parseItem());
    while (peek(',')) {
      ++pos_;
      items.push_back(parseItem());
    }
    return items;
  }
};

std::optional<FilterOp> opFromName(const std::string& n) {
  static const std::pair<const char*, FilterOp> table[] = {
      {"eq", FilterOp::Eq},   {"neq", FilterOp::Neq},     {"gt", FilterOp::Gt},
      {"gte", FilterOp::Gte}, {"lt", FilterOp::Lt},       {"lte", FilterOp::Lte},
      {"like", FilterOp::Like}, {"ilike", FilterOp::Ilike}, {"is", FilterOp::Is},
      {"in", FilterOp::In}};
  for (auto& [name, op] : table)
    if (n == name) return op;
  return std::nullopt;
}

// Empty parts are kept: "a,,b" gives three parts and "" gives one empty part. Each caller decides
// whether an empty part is an error.
std::vector<std::string> splitOn(const std::string& s, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t at = s.find(sep, start);
    parts.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return parts;
}

std::string trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && isSpace(s[a])) ++a;
  while (b > a && isSpace(s[b - 1])) --b;
  return s.substr(a, b - a);
}

std::optional<long long> parseCount(const std::string& text) {
  long long v = 0;
  auto t = trim(text);
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // The number must fill the whole trimmed text, so "10x", an empty text and a value too large for
  // long long all give nullopt, as does a negative one.
  if (ec != std::errc() || p != t.data() + t.size() || v < 0) return std::nullopt;
  return v;
}

// A key "a.b.col" gives path {a,b} and column "col"; the column part may
// be quoted to contain dots.
std::pair<std::vector<std::string>, std::string> splitKey(const std::string& key) {
  std::vector<std::string> parts;
  std::string cur;
  bool quoted = false;
  for (size_t i = 0; i < key.size(); ++i) {
    char c = key[i];
    // Quotes only switch off the meaning of dots and are dropped themselves: a."b.c" gives path
    // {a} and column b.c.
    if (c == '"') { quoted = !quoted; continue; }
    if (c == '.' && !quoted) { parts.push_back(cur); cur.clear(); continue; }
    cur += c;
  }
  // Pushed even when empty, which keeps back() valid for an empty key. A key such as "a." gives an
  // empty column, which parseFilter refuses.
  parts.push_back(cur);
  std::string last = parts.back();
  parts.pop_back();
  return {parts, last};
}

}  // namespace

std::vector<SelectItem> parseSelect(const std::string& text) {
  std::string t = trim(text);
  if (t.empty()) {
    SelectItem star;
    star.kind = SelectItem::Kind::Star;
    star.name = "*";
    return {star};
  }
  return SelectParser(t).parseAll();
}

// Scans instead of splitting on commas, since a quoted value may contain them. A quote opens a
// value only directly after "(" or a comma, and unquoted values keep their blanks: (a, b) gives
// "a" and " b".
std::vector<std::string> parseInList(const std::string& text) {
  if (text.size() < 2 || text.front() != '(' || text.back() != ')')
    throw parseError("failed to parse filter (in." + text + ")", "expecting a list \"(a,b,...)\"");
  std::string inner = text.substr(1, text.size() - 2);
  std::vector<std::string> out;
  // "()" is an empty list, whereas a pair of quotes inside the parentheses is a list with one
  // empty string.
  if (inner.empty()) return out;
  size_t i = 0;
  for (;;) {
    std::string v;
    if (i < inner.size() && inner[i] == '"') {
      ++i;
      bool closed = false;
      while (i < inner.size()) {
        char c = inner[i++];
        if (c == '\\' && i < inner.size()) { v += inner[i++]; continue; }
        if (c == '"') { closed = true; break; }
        v += c;
      }
      if (!closed)
        throw parseError("failed to parse filter (in." + text + ")", "unterminated quoted value");
      if (i < inner.size() && inner[i] != ',')
        throw parseError("failed to parse filter (in." + text + ")", "expecting \",\" after a quoted value");
    } else {
      while (i < inner.size() && inner[i] != ',') {
        char c = inner[i];
        if (c == '(' || c == ')' || c == '"')
          throw parseError("failed to parse filter (in." + text + ")",
                           std::string("unexpected \"") + c + "\" in an unquoted value");
        v += c;
        ++i;
      }
    }
    out.push_back(v);
    if (i >= inner.size()) break;
    ++i;  // ','
    // A comma at the very end stands for one last empty value: (a,) gives "a" and "".
    if (i >= inner.size()) { out.push_back(""); break; }
  }
  return out;
}

Filter parseFilter(const std::string& key, const std::string& value) {
  Filter f;
  auto [path, column] = splitKey(key);
  f.path = path;
  f.column = column;
  if (f.column.empty()) throw parseError("failed to parse filter (" + key + ")", "empty column name");
  std::string rest = value;
  // Cuts the text before the first dot off rest and returns it. Later dots stay in the operand, so
  // "eq.1.5" becomes Eq with the value "1.5".
  auto takeWord = [&]() -> std::string {
    size_t dot = rest.find('.');
    std::string w = rest.substr(0, dot);
    rest = dot == std::string::npos ? std::string() : rest.substr(dot + 1);
    return w;
  };
  // Recorded before takeWord, because afterwards "eq" and "eq." both leave rest empty. The first
  // is refused, the second compares with an empty string.
  bool hasDot = rest.find('.') != std::string::npos;
  std::string word = takeWord();
  if (word == "not") {
    f.negate = true;
    // Asked again for the text behind "not.", so that "not.eq" is refused just like "eq".
    hasDot = rest.find('.') != std::string::npos;
    word = takeWord();
  }
  auto op = opFromName(word);
  if (!op || !hasDot)
    throw parseError("failed to parse filter (" + value + ")",
                     "unknown or missing operator \"" + word + "\"");
  f.op = *op;
  if (f.op == FilterOp::In) {
    f.values = parseInList(rest);
  } else if (f.op == FilterOp::Is) {
    std::string v = rest;
    // Stored in lower case, so is.NULL and is.null give the same Filter. The lambda takes unsigned
    // char because tolower is undefined for negative values.
    std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return std::tolower(c); });
    if (v != "null" && v != "true" && v != "false" && v != "unknown" && v != "not_null")
      throw parseError("failed to parse filter (" + value + ")",
                       "is. takes null, not_null, true, false or unknown");
    f.value = v;
  } else {
    f.value = rest;
  }
  return f;
}

std::vector<OrderTerm> parseOrder(const std::string& text) {
  std::vector<OrderTerm> terms;
  for (const auto& raw : splitOn(text, ',')) {
    std::string part = trim(raw);
    if (part.empty()) throw parseError("failed to parse order (" + text + ")", "empty order term");
    auto pieces = splitOn(part, '.');
    OrderTerm t;
    t.column = pieces[0];
    if (t.column.empty()) throw parseError("failed to parse order (" + text + ")", "empty column name");
    // Modifiers may come in any sequence and a later one overrides an earlier one. nullsFirst
    // stays unset when neither nulls word appears, which differs from false.
    for (size_t i = 1; i < pieces.size(); ++i) {
      const auto& p = pieces[i];
      if (p == "asc") t.desc = false;
      else if (p == "desc") t.desc = true;
      else if (p == "nullsfirst") t.nullsFirst = true;
      else if (p == "nullslast") t.nullsFirst = false;
      else
        throw parseError("failed to parse order (" + text + ")",
                         "unexpected \"" + p + "\" expecting asc, desc, nullsfirst or nullslast");
    }
    terms.push_back(t);
  }
  return terms;
}

// Items must match exactly, and others are skipped without an error. The last return= wins, while
// the flags are only ever switched on, so both resolution flags can be set together. Planned and
// estimated counts are treated as exact ones.
Preferences parsePrefer(const std::string& header) {
  Preferences p;
  for (const auto& raw : splitOn(header, ',')) {
    std::string item = trim(raw);
    if (item == "return=representation") p.ret = ReturnPref::Representation;
    else if (item == "return=minimal") p.ret = ReturnPref::Minimal;
    else if (item == "return=headers-only") p.ret = ReturnPref::HeadersOnly;
    else if (item == "count=exact" || item == "count=planned" || item == "count=estimated") p.countExact = true;
    else if (item == "missing=default") p.missingDefault = true;
    else if (item == "resolution=merge-duplicates") p.mergeDuplicates = true;
    else if (item == "resolution=ignore-duplicates") p.ignoreDuplicates = true;
  }
  return p;
}

bool acceptsSingleObject(const std::string& accept) {
  // Also matches the "+json" form.
  return accept.find("application/vnd.pgrst.object") != std::string::npos;
}

const NodeOptions* Request::optionsFor(const std::vector<std::string>& path) const {
  for (const auto& o : nodeOptions)
    if (o.path == path) return &o;
  return nullptr;
}

// Finds or creates, which keeps one entry per path. Adding an entry may move the vector's storage,
// so a returned reference is good only until the next call that adds one.
NodeOptions& Request::optionsFor(const std::vector<std::string>& path) {
  for (auto& o : nodeOptions)
    if (o.path == path) return o;
  nodeOptions.push_back(NodeOptions{path, {}, {}, {}});
  return nodeOptions.back();
}

Request parseRequest(const Params& params, const std::string& preferHeader,
                     const std::string& acceptHeader, const std::string& rangeHeader) {
  Request r;
  r.prefs = parsePrefer(preferHeader);
  r.singleObject = acceptsSingleObject(acceptHeader);
  bool selectSeen = false;
  // Repeats are handled by kind: a second select is an error, filters, columns and on_conflict
  // names add up, and order, limit or offset replace the earlier value for the same path.
  for (const auto& [key, value] : params) {
    if (key == "select") {
      if (selectSeen) throw parseError("failed to parse select parameter (" + value + ")", "select given twice");
      selectSeen = true;
      r.select = parseSelect(value);
      r.selectGiven = true;
      continue;
    }
    if (key == "columns") {
      for (auto& c : splitOn(value, ',')) {
        auto name = trim(c);
        // The size test keeps a lone quote character from counting as both ends of a pair.
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
        if (name.empty()) throw parseError("failed to parse columns parameter (" + value + ")", "empty column name");
        r.columns.push_back(name);
      }
      continue;
    }
    if (key == "on_conflict") {
      for (auto& c : splitOn(value, ',')) r.onConflict.push_back(trim(c));
      continue;
    }
    if (key == "apikey") continue;  // the key may travel as a parameter
    // "limit=5" has an empty path and pages the main table, while "ingredients.limit=5" gets the
    // path {ingredients}. These three words are taken before filters are tried.
    auto [path, last] = splitKey(key);
    if (last == "order" || last == "limit" || last == "offset") {
      auto& opts = r.optionsFor(path);
      if (last == "order") {
        opts.order = parseOrder(value);
      } else {
        auto n = parseCount(value);
        if (!n) throw parseError("failed to parse " + last + " parameter (" + value + ")", "expecting a non-negative integer");
        (last == "limit" ? opts.limit : opts.offset) = n;
      }
      continue;
    }
    if (key == "or" || key == "and" || last == "or" || last == "and")
      throw parseError("failed to parse logic tree (" + value + ")", "or/and filters are not supported");
    r.filters.push_back(parseFilter(key, value));
  }
  // selectGiven stays false, so a missing select can still be told from an explicit "*".
  if (!r.selectGiven) r.select = parseSelect("");
  // Range: "a-b" or "a-" in items.
  std::string range = trim(rangeHeader);
  if (!range.empty()) {
    if (range.rfind("items=", 0) == 0) range = range.substr(6);
    auto dash = range.find('-');
    if (dash != std::string::npos) {
      auto fromValue = parseCount(range.substr(0, dash));
      std::string toText = range.substr(dash + 1);
      auto toValue = parseCount(toText);
      // -1 marks a bound that is missing or malformed; parseCount never returns a negative number.
      // "0-x" thus has to = -1 without being open, and the range is ignored.
      long long from = fromValue.value_or(-1), to = toValue.value_or(-1);
      bool open = toText.empty();
      if (from >= 0 && (open || to >= from)) {
        auto& opts = r.optionsFor({});
        // An explicit offset wins over the range, but the smaller limit applies: range 10-19 with
        // limit=5 gives n = 10, then offset 10 and limit 5.
        if (!opts.offset) opts.offset = from;
        if (!open) {
          long long n = to - from + 1;
          opts.limit = opts.limit ? std::min(*opts.limit, n) : n;
        }
      }
    }
  }
  return r;
}

}  // namespace kg::rest
