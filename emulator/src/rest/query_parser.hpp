#pragma once
// First stage of a REST request: the decoded query parameters and headers
// become a structured request (select tree, filters, order, paging,
// preferences). Nothing here knows the database.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rest/api_error.hpp"

namespace kg::rest {

// How deep embedded resources may nest in a select: each level multiplies
// the rows a read visits, and a cycle (recipes, their ingredients, their
// recipes, ...) can be repeated at will. The app nests one level.
constexpr int kMaxEmbedDepth = 4;

struct SelectItem {
  enum class Kind { Column, Star, Embed };
  Kind kind = Kind::Column;
  std::string name;   // column, or the embedded table/view
  std::string alias;  // empty: the name
  std::string hint;   // "!hint" of an embedding
  bool inner = false; // "!inner": keep only parents with a matching child
  std::vector<SelectItem> children;

  std::string outputName() const { return alias.empty() ? name : alias; }
};

enum class FilterOp { Eq, Neq, Gt, Gte, Lt, Lte, Like, Ilike, Is, In };

struct Filter {
  std::vector<std::string> path;  // embedding path (empty: the main table)
  std::string column;
  bool negate = false;
  FilterOp op = FilterOp::Eq;
  std::string value;               // all ops but In; for Is: null/true/false/unknown
  std::vector<std::string> values; // In
};

struct OrderTerm {
  std::string column;
  bool desc = false;
  std::optional<bool> nullsFirst;
};

struct NodeOptions {
  std::vector<std::string> path;  // embedding path (empty: the main table)
  std::vector<OrderTerm> order;
  std::optional<long long> limit;
  std::optional<long long> offset;
};

enum class ReturnPref { Minimal, Representation, HeadersOnly };

struct Preferences {
  ReturnPref ret = ReturnPref::Minimal;
  bool countExact = false;
  bool missingDefault = false;
  bool mergeDuplicates = false;   // resolution=merge-duplicates (upsert)
  bool ignoreDuplicates = false;  // resolution=ignore-duplicates
};

struct Request {
  std::vector<SelectItem> select;  // "*" when no select was given
  bool selectGiven = false;
  std::vector<Filter> filters;
  std::vector<NodeOptions> nodeOptions;  // order/limit/offset per node
  std::vector<std::string> columns;      // ?columns= of inserts
  std::vector<std::string> onConflict;   // ?on_conflict=
  Preferences prefs;
  bool singleObject = false;  // Accept: application/vnd.pgrst.object+json

  const NodeOptions* optionsFor(const std::vector<std::string>& path) const;
  NodeOptions& optionsFor(const std::vector<std::string>& path);
};

using Params = std::vector<std::pair<std::string, std::string>>;

// The select parameter: "a,b:c,rel!hint(x,y),*". Throws ApiError PGRST100.
std::vector<SelectItem> parseSelect(const std::string& text);
// One filter "op.value" / "not.op.value" for the column key "a.b.col".
Filter parseFilter(const std::string& key, const std::string& value);
// "col.desc.nullslast,col2" (PGRST100 on a malformed term).
std::vector<OrderTerm> parseOrder(const std::string& text);
// in.(...) list: quoted values may hold , ( ) and \" escapes.
std::vector<std::string> parseInList(const std::string& text);
// Prefer header (several comma-separated preferences, repeated headers joined).
Preferences parsePrefer(const std::string& header);
// Whether an Accept header asks for a single object.
bool acceptsSingleObject(const std::string& accept);

// Whole request: parameters plus the relevant header values.
Request parseRequest(const Params& params, const std::string& preferHeader,
                     const std::string& acceptHeader,
                     const std::string& rangeHeader = "");

}  // namespace kg::rest
