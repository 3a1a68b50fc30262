/*
 * Feeds REST query text to the parsers for select lists, filters, order lists and whole requests,
 * and compares what comes back. A select tree is printed back to text by a local helper, so one
 * string comparison covers names, aliases, hints and nesting at once; filter, order and request
 * results are read field by field. Refused input has to surface as kg::ApiError. The cases share
 * no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <utility>

#include "rest/query_parser.hpp"

using namespace kg::rest;

namespace {

// Compact form of a select tree: name, alias:name, rel!hint(...).
std::string show(const std::vector<SelectItem>& items) {
  // A comma is written only once some text is there, so an empty list yields an empty string and
  // no comma trails.
  std::string out;
  for (const auto& it : items) {
    if (!out.empty()) out += ",";
    if (!it.alias.empty()) out += it.alias + ":";
    out += it.name;
    if (!it.hint.empty()) out += "!" + it.hint;
    if (it.inner) out += "!inner";
    // The kind decides on the parentheses, not the children: an embed with an empty child list
    // prints as "name()" and stays distinct from a plain column.
    if (it.kind == SelectItem::Kind::Embed) out += "(" + show(it.children) + ")";
  }
  return out;
}

}  // namespace

// Well-formed input mostly prints back unchanged. The exceptions are the rules worth knowing: an
// empty select means "*", blanks around names are dropped, and the quotes of a quoted name are
// removed.
TEST(SelectParser, ParsesTheFormsTheAppSends) {
  struct Case {
    const char* text;
    const char* tree;
  } cases[] = {
      {"*", "*"},
      {"", "*"},
      {"id", "id"},
      {"*,morvent_family:morvent_families(*)", "*,morvent_family:morvent_families(*)"},
      {"id,title,category:categories(id,name),tags:recipe_tags(tag),ingredients(name),"
       "author:profiles!author_id(display_name,avatar_path),recipe_favorite_counts(count)",
       "id,title,category:categories(id,name),tags:recipe_tags(tag),ingredients(name),"
       "author:profiles!author_id(display_name,avatar_path),recipe_favorite_counts(count)"},
      {"*,author:profiles!comments_author_profile_fk(display_name,avatar_path)",
       "*,author:profiles!comments_author_profile_fk(display_name,avatar_path)"},
      {" id , title ", "id,title"},
      {"a(b(c(d)))", "a(b(c(d)))"},
      {"x:\"odd name\"", "x:odd name"},
      {"recipes!inner(id)", "recipes!inner(id)"},
  };
  for (const auto& c : cases) EXPECT_EQ(show(parseSelect(c.text)), c.tree) << c.text;
}

TEST(SelectParser, RefusesMalformedLists) {
  // "a!hint" is refused although "recipes!inner(id)" parses, because a hint needs the
  // parenthesised list of an embed. A cast such as "a::text" and an arrow path such as "a->b" are
  // refused too.
  for (const char* bad : {"a,", "a(b", "a)b", "rel(", ",", "a!hint", "a::text", "a:b:c", "a->b", "\"unterminated"}) {
    try {
      parseSelect(bad);
      // Without this line a parse that returns normally would pass unnoticed, since the checks sit
      // in the catch block.
      ADD_FAILURE() << "accepted " << bad;
    } catch (const kg::ApiError& e) {
      EXPECT_EQ(e.code, "PGRST100") << bad;
      EXPECT_EQ(e.status, 400) << bad;
    }
  }
}

TEST(FilterParser, OperatorsValuesAndPaths) {
  auto f = parseFilter("id", "eq.d0000000-0000-4000-8000-000000000001");
  EXPECT_EQ(f.op, FilterOp::Eq);
  EXPECT_EQ(f.value, "d0000000-0000-4000-8000-000000000001");

  f = parseFilter("title", "eq.a.b.c");  // dots after the operator belong to the value
  EXPECT_EQ(f.value, "a.b.c");

  // "not." is taken off first and only sets the flag; the operator and its value are then read
  // from "is.null".
  f = parseFilter("is_active", "not.is.null");
  EXPECT_TRUE(f.negate);
  EXPECT_EQ(f.op, FilterOp::Is);
  EXPECT_EQ(f.value, "null");

  // The last dotted segment is the column and what precedes it is the path of embeds leading
  // there.
  f = parseFilter("ingredients.name", "ilike.*salz*");
  EXPECT_EQ(f.path, std::vector<std::string>{"ingredients"});
  EXPECT_EQ(f.column, "name");
  EXPECT_EQ(f.op, FilterOp::Ilike);

  // Inside quotes a comma or a closing parenthesis is data, and a backslash escapes a quote. The
  // comma before the final parenthesis still opens a fourth, empty value.
  f = parseFilter("id", "in.(a,\"b,c\",\"d)\\\"e\",)");
  EXPECT_EQ(f.values, (std::vector<std::string>{"a", "b,c", "d)\"e", ""}));

  // An empty list holds no values at all, unlike the trailing comma above, which yields one empty
  // string.
  EXPECT_EQ(parseFilter("id", "in.()").values.size(), 0u);
}

TEST(FilterParser, EveryOperatorByItsNamePlainAndNegated) {
  const std::pair<const char*, FilterOp> ops[] = {
      {"eq", FilterOp::Eq},     {"neq", FilterOp::Neq},     {"gt", FilterOp::Gt}, {"gte", FilterOp::Gte},
      {"lt", FilterOp::Lt},     {"lte", FilterOp::Lte},     {"like", FilterOp::Like},
      {"ilike", FilterOp::Ilike}, {"is", FilterOp::Is},     {"in", FilterOp::In}};
  for (auto [name, op] : ops) {
    for (bool negate : {false, true}) {
      // "in" takes a parenthesised list and "is" one of a few fixed words, so a plain "x" would be
      // refused for both. The negated round for "in" therefore parses "not.in.(x)".
      const std::string arg = op == FilterOp::In ? "(x)" : op == FilterOp::Is ? "null" : "x";
      const std::string value = std::string(negate ? "not." : "") + name + "." + arg;
      auto f = parseFilter("c", value);
      EXPECT_EQ(f.op, op) << value;
      EXPECT_EQ(f.negate, negate) << value;
    }
  }
  for (const char* v : {"null", "not_null", "true", "false", "unknown", "NULL"})
    EXPECT_EQ(parseFilter("c", std::string("is.") + v).op, FilterOp::Is) << v;
}

// Only dots outside quotes split the key, so "steps.\"x.y\"" gives the path steps and the column
// x.y.
TEST(FilterParser, AQuotedColumnNameKeepsItsDots) {
  auto f = parseFilter("\"a.b\"", "eq.1");
  EXPECT_TRUE(f.path.empty());
  EXPECT_EQ(f.column, "a.b");
  f = parseFilter("steps.\"x.y\"", "eq.1");
  EXPECT_EQ(f.path, std::vector<std::string>{"steps"});
  EXPECT_EQ(f.column, "x.y");
}

TEST(SelectParser, EmbeddingGoesAsDeepAsTheBoundAndNoFurther) {
  // Wraps a column in the given number of embeds: 2 gives "a(a(b))".
  auto select = [](int levels) {
    std::string s;
    for (int i = 0; i < levels; ++i) s += "a(";
    s += "b";
    s += std::string(levels, ')');
    return s;
  };
  // The bound is inclusive: exactly kMaxEmbedDepth embeds parse, one more throws.
  EXPECT_NO_THROW(parseSelect(select(kg::rest::kMaxEmbedDepth)));
  EXPECT_THROW(parseSelect(select(kg::rest::kMaxEmbedDepth + 1)), kg::ApiError);
}

TEST(FilterParser, RefusesUnknownOperatorsAndBadLists) {
  // "1" has no operator, "in.a,b" lacks its parentheses, and the last pair has a valid filter but
  // no column name.
  for (auto [k, v] : std::vector<std::pair<const char*, const char*>>{
           {"id", "equals.1"}, {"id", "1"}, {"id", "in.a,b"}, {"id", "in.(\"a)"}, {"id", "is.maybe"},
           {"id", "in.(a(b)"}, {"", "eq.1"}}) {
    EXPECT_THROW(parseFilter(k, v), kg::ApiError) << k << "=" << v;
  }
}

TEST(OrderParser, DirectionsAndNulls) {
  auto o = parseOrder("created_at.desc,name,sort_order.asc.nullslast");
  ASSERT_EQ(o.size(), 3u);
  EXPECT_TRUE(o[0].desc);
  EXPECT_FALSE(o[1].desc);
  // Leaving out the nulls suffix is kept apart from nullslast: the optional stays unset here,
  // while nullslast stores false.
  EXPECT_FALSE(o[1].nullsFirst.has_value());
  ASSERT_TRUE(o[2].nullsFirst.has_value());
  EXPECT_FALSE(*o[2].nullsFirst);
  EXPECT_FALSE(o[2].desc);
  o = parseOrder("name.desc.nullsfirst,title.asc");
  ASSERT_EQ(o.size(), 2u);
  ASSERT_TRUE(o[0].nullsFirst.has_value());
  EXPECT_TRUE(*o[0].nullsFirst);
  EXPECT_FALSE(o[1].desc);
  EXPECT_THROW(parseOrder("name.sideways"), kg::ApiError);
  EXPECT_THROW(parseOrder("a,,b"), kg::ApiError);
}

TEST(RequestParser, SplitsParametersIntoParts) {
  Params p = {{"select", "*"},
              {"user_id", "eq.u1"},
              {"recipe_id", "eq.r1"},
              {"order", "name.asc"},
              {"offset", "1000"},
              {"limit", "1000"},
              {"steps.order", "sort_order.desc"},
              {"apikey", "ignored"}};
  auto r = parseRequest(p, "return=representation, count=exact", "application/vnd.pgrst.object+json");
  // Only user_id and recipe_id count as filters; select, the paging and order keys and apikey must
  // not end up among them.
  EXPECT_EQ(r.filters.size(), 2u);
  EXPECT_EQ(r.prefs.ret, ReturnPref::Representation);
  EXPECT_TRUE(r.prefs.countExact);
  EXPECT_TRUE(r.singleObject);
  // The empty path addresses the root node. The request is viewed as const so that the lookup goes
  // through a const member.
  const NodeOptions* root = std::as_const(r).optionsFor(std::vector<std::string>{});
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->limit, 1000);
  EXPECT_EQ(root->offset, 1000);
  // The prefix of "steps.order" files the ordering under the embed's path, not under the root.
  const NodeOptions* steps = std::as_const(r).optionsFor(std::vector<std::string>{"steps"});
  ASSERT_NE(steps, nullptr);
  EXPECT_TRUE(steps->order[0].desc);
}

TEST(RequestParser, LimitsMustBeCountsAndRangeHeaderPages) {
  EXPECT_THROW(parseRequest({{"limit", "-1"}}, "", ""), kg::ApiError);
  EXPECT_THROW(parseRequest({{"offset", "1;drop"}}, "", ""), kg::ApiError);
  EXPECT_THROW(parseRequest({{"select", "a"}, {"select", "b"}}, "", ""), kg::ApiError);
  // Both ends of the range are included, so 10-19 becomes offset 10 and limit 19 - 10 + 1 = 10.
  auto r = parseRequest({}, "", "", "10-19");
  const NodeOptions* root = std::as_const(r).optionsFor(std::vector<std::string>{});
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->offset, 10);
  EXPECT_EQ(root->limit, 10);
  EXPECT_FALSE(parseRequest({}, "", "application/json").singleObject);
  EXPECT_EQ(parseRequest({}, "", "").prefs.ret, ReturnPref::Minimal);
}
