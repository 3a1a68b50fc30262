/*
 * Checks the path from a REST request to SQL: parameters are parsed, planned against a schema
 * cache, then rendered to text with numbered parameters. No database is involved; a hand-written
 * introspection document stands in for one, and the tests compare plan fields, error codes and
 * pieces of SQL. The Planner tests cover name resolution, write bodies and function choice, the
 * Render tests the statements built from those plans.
 */
#include <gtest/gtest.h>

#include "rest/planner.hpp"
#include "rest/query_parser.hpp"
#include "rest/sql_render.hpp"

using namespace kg::rest;
using kg::json;

namespace {

// Builds the introspection entry of one table or view. Each column has type text, and the key list
// holds one entry of type "p" over the pk columns; a view gets no keys, whatever pk says.
json table(const std::string& name, std::vector<std::string> cols, bool view = false,
           std::vector<std::string> pk = {"id"}) {
  json columns = json::array();
  for (const auto& c : cols) columns.push_back({{"name", c}, {"type", "text"}});
  json keys = json::array();
  if (!pk.empty()) keys.push_back({{"type", "p"}, {"columns", pk}});
  return {{"name", name}, {"is_view", view}, {"columns", columns}, {"keys", view ? json::array() : keys}};
}

// Describes one foreign key. The referencing side is always in the public schema; the target
// schema is a parameter because some keys point to auth.users.
json fk(const std::string& name, const std::string& from, std::vector<std::string> fromCols,
        const std::string& toSchema, const std::string& to, std::vector<std::string> toCols) {
  return {{"name", name},       {"from_schema", "public"}, {"from_table", from}, {"from_columns", fromCols},
          {"to_schema", toSchema}, {"to_table", to},       {"to_columns", toCols}};
}

// A small schema of the same shape as the app's: recipes with their lists,
// authors in profiles, comments reaching profiles through a named key, and
// favourite counts as a view over favorites.
SchemaRef fixture() {
  json data;
  data["tables"] = json::array({
      table("recipes", {"id", "title", "category_id", "author_id", "created_at"}),
      table("categories", {"id", "name", "sort_order"}),
      table("profiles", {"id", "display_name", "avatar_path"}),
      table("ingredients", {"id", "recipe_id", "name", "sort_order"}),
      table("comments", {"id", "recipe_id", "author_id", "editor_id", "content"}),
      table("favorites", {"id", "user_id", "recipe_id"}),
      table("recipe_favorite_counts", {"recipe_id", "count"}, true),
  });
  // The two keys from comments to profiles are deliberate: they make a plain profiles embedding
  // ambiguous. The keys into the auth schema point to a table that is not in the list above, so it
  // cannot be embedded.
  data["foreign_keys"] = json::array({
      fk("recipes_category_id_fkey", "recipes", {"category_id"}, "public", "categories", {"id"}),
      fk("recipes_author_id_fkey", "recipes", {"author_id"}, "public", "profiles", {"id"}),
      fk("ingredients_recipe_id_fkey", "ingredients", {"recipe_id"}, "public", "recipes", {"id"}),
      fk("comments_recipe_id_fkey", "comments", {"recipe_id"}, "public", "recipes", {"id"}),
      fk("comments_author_profile_fk", "comments", {"author_id"}, "public", "profiles", {"id"}),
      fk("comments_editor_fk", "comments", {"editor_id"}, "public", "profiles", {"id"}),
      fk("favorites_recipe_id_fkey", "favorites", {"recipe_id"}, "public", "recipes", {"id"}),
      fk("favorites_user_id_fkey", "favorites", {"user_id"}, "auth", "users", {"id"}),
      fk("profiles_id_fkey", "profiles", {"id"}, "auth", "users", {"id"}),
  });
  // Says that the view's recipe_id is favorites.recipe_id, which lets the planner relate the view
  // to recipes through the foreign key of favorites; a view has no keys of its own.
  data["view_sources"] = json::array({
      {{"view", "recipe_favorite_counts"}, {"column", "recipe_id"}, {"base_schema", "public"},
       {"base_table", "favorites"}, {"base_column", "recipe_id"}},
  });
  // n_defaults counts from the end, as PostgreSQL allows defaults on trailing arguments only: with
  // 2 of 4, p_title and p_servings are required, p_description and p_image_path may be left out.
  data["functions"] = json::array({
      {{"name", "create_recipe_with_related"},
       {"return_type", "uuid"},
       {"returns_set", false},
       {"return_kind", "scalar"},
       {"n_defaults", 2},
       {"args", json::array({{{"name", "p_title"}, {"type", "text"}, {"mode", "i"}},
                             {{"name", "p_servings"}, {"type", "integer"}, {"mode", "i"}},
                             {{"name", "p_description"}, {"type", "text"}, {"mode", "i"}},
                             {{"name", "p_image_path"}, {"type", "text"}, {"mode", "i"}}})}},
      {{"name", "delete_account"},
       {"return_type", "void"},
       {"returns_set", false},
       {"return_kind", "void"},
       {"n_defaults", 0},
       {"args", json::array()}},
  });
  return std::make_shared<const SchemaCache>(SchemaCache::fromIntrospection(data));
}

// Stands for a parsed request: the query parameters, then the texts of the Prefer and Accept
// headers, both empty unless a test needs them.
Request req(Params p, const std::string& prefer = "", const std::string& accept = "") {
  return parseRequest(p, prefer, accept);
}

// Runs f and returns the error as "code/status", such as "42703/400", or "none" when it returns
// normally. Other exception types pass through and fail the test.
std::string errorCode(const std::function<void()>& f) {
  try {
    f();
  } catch (const kg::ApiError& e) {
    return e.code + "/" + std::to_string(e.status);
  }
  return "none";
}

}  // namespace

TEST(Planner, ResolvesTheAppsEmbeddings) {
  auto cache = fixture();
  auto plan = planRead(req({{"select",
                             "id,title,category:categories(id,name),ingredients(name),"
                             "author:profiles!author_id(display_name,avatar_path),recipe_favorite_counts(count)"}}),
                       "recipes", cache);
  // An assertion that stops the test, because the lines below index into the list. The embeddings
  // keep the order of the select text.
  ASSERT_EQ(plan.root.embeds.size(), 4u);
  EXPECT_TRUE(plan.root.embeds[0].rel.toOne());   // category
  EXPECT_FALSE(plan.root.embeds[1].rel.toOne());  // ingredients
  EXPECT_TRUE(plan.root.embeds[2].rel.toOne());   // author
  // Through the view: the view's recipe_id is favorites.recipe_id.
  EXPECT_FALSE(plan.root.embeds[3].rel.toOne());
  // The join pair has the parent's column first: recipes.id against the view's recipe_id.
  EXPECT_EQ(plan.root.embeds[3].rel.join[0], std::make_pair(std::string("id"), std::string("recipe_id")));

  auto comments = planRead(req({{"select", "*,author:profiles!comments_author_profile_fk(display_name)"}}),
                           "comments", cache);
  // The hint after "!" may be a constraint name, as here, or a column name, as author_id above.
  EXPECT_EQ(comments.root.embeds[0].rel.constraint, "comments_author_profile_fk");
}

TEST(Planner, PlansKeepTheSchemaTheyWereMadeWith) {
  // A reload replaces the backend's cache while requests still render from
  // their plans; each plan must keep its own cache alive.
  auto cache = fixture();
  // A weak pointer watches the cache without keeping it alive, so it tells whether anything else
  // does.
  std::weak_ptr<const SchemaCache> weak = cache;
  auto read = planRead(req({{"select", "id,category:categories(name)"}, {"title", "eq.x"}}), "recipes", cache);
  auto write = planInsert(req({{"select", "*,author:profiles!comments_author_profile_fk(display_name)"}},
                              "return=representation"),
                          "comments", R"({"content":"c"})", cache);
  auto call = planRpc(req({}), "create_recipe_with_related", R"({"p_title":"T","p_servings":2})", cache);
  // Drops the test's own reference; from here on the three plans are what holds the cache, and
  // rendering them must still work.
  cache.reset();
  ASSERT_FALSE(weak.expired());
  EXPECT_NE(renderRead(read).text.find("\"public\".\"categories\""), std::string::npos);
  EXPECT_NE(renderMutation(write).text.find("\"public\".\"profiles\""), std::string::npos);
  EXPECT_EQ(call.function->returns, Function::Returns::Scalar);
  EXPECT_NE(renderRpc(call).text.find("\"create_recipe_with_related\""), std::string::npos);
  // Emptying the plans releases the last references. If the cache were still alive afterwards,
  // something besides the plans would be holding it.
  read = {};
  write = {};
  call = {};
  EXPECT_TRUE(weak.expired());
}

TEST(Planner, ReportsUnknownAndAmbiguousNames) {
  auto cache = fixture();
  // Each case names a table, a select text and the expected error. Two keys to the same table give
  // PGRST201 with status 300, and the hint editor_id settles the choice; an unknown hint or an
  // unexposed table is PGRST200, like a relation that does not exist.
  struct Case {
    const char* table;
    const char* select;
    const char* expected;
  } cases[] = {
      {"nope", "*", "PGRST205/404"},
      {"recipes", "id,nope", "42703/400"},
      {"recipes", "*,nope(*)", "PGRST200/400"},
      {"recipes", "*,profiles!nope(*)", "PGRST200/400"},
      {"comments", "*,profiles(*)", "PGRST201/300"},  // two keys to profiles
      {"comments", "*,profiles!editor_id(*)", "none"},
      {"recipes", "*,categories(nope)", "42703/400"},
      {"favorites", "*,users(*)", "PGRST200/400"},  // not exposed
  };
  for (const auto& c : cases)
    EXPECT_EQ(errorCode([&] { planRead(req({{"select", c.select}}), c.table, cache); }), c.expected)
        << c.table << "?select=" << c.select;
  // Filters and ordering check their columns too, with the same code as an unknown column in
  // select.
  EXPECT_EQ(errorCode([&] { planRead(req({{"nope", "eq.1"}}), "recipes", cache); }), "42703/400");
  EXPECT_EQ(errorCode([&] { planRead(req({{"order", "nope.asc"}}), "recipes", cache); }), "42703/400");
  // ingredients exists, but a filter on an embedding needs that embedding in the select, which is
  // missing here.
  EXPECT_EQ(errorCode([&] { planRead(req({{"ingredients.name", "eq.x"}}), "recipes", cache); }), "PGRST108/400");
}

TEST(Planner, WritesCheckTheirColumns) {
  auto cache = fixture();
  EXPECT_EQ(errorCode([&] { planInsert(req({}), "comments", R"({"content":"x","nope":1})", cache); }), "PGRST204/400");
  // Rows of one insert must have the same set of keys; these two differ.
  EXPECT_EQ(errorCode([&] { planInsert(req({}), "comments", R"([{"content":"x"},{"recipe_id":"r"}])", cache); }),
            "PGRST102/400");
  EXPECT_EQ(errorCode([&] { planInsert(req({}), "comments", "{not json", cache); }), "PGRST102/400");
  // An array is acceptable JSON, but its element 1 is not an object with columns.
  EXPECT_EQ(errorCode([&] { planUpdate(req({}), "comments", "[1]", cache); }), "PGRST102/400");
  // The same keys in another order are fine, and the columns are counted once, not per row.
  auto p = planInsert(req({}), "comments", R"([{"content":"a","recipe_id":"r"},{"recipe_id":"s","content":"b"}])", cache);
  EXPECT_EQ(p.columns.size(), 2u);
}

TEST(Planner, PicksTheFunctionByArgumentNames) {
  auto cache = fixture();
  auto p = planRpc(req({}), "create_recipe_with_related", R"({"p_title":"T","p_servings":2})", cache);
  ASSERT_EQ(p.args.size(), 2u);  // left-out arguments keep their defaults
  // p_servings has no default, so leaving it out means that no function matches; the unknown
  // argument x below leads to the same error.
  EXPECT_EQ(errorCode([&] { planRpc(req({}), "create_recipe_with_related", R"({"p_title":"T"})", cache); }),
            "PGRST202/404");
  EXPECT_EQ(errorCode([&] { planRpc(req({}), "create_recipe_with_related", R"({"p_title":"T","p_servings":1,"x":1})", cache); }),
            "PGRST202/404");
  EXPECT_EQ(errorCode([&] { planRpc(req({}), "nope", "{}", cache); }), "PGRST202/404");
  EXPECT_EQ(planRpc(req({}), "delete_account", "{}", cache).args.size(), 0u);
}

TEST(Render, ValuesAreParametersNeverText) {
  auto cache = fixture();
  // Holds a quote, a closing bracket, a statement, a comment sign and a double quote, so it would
  // break out of a literal if it were pasted into the SQL.
  const std::string evil = "x'); drop table recipes; --\"";
  auto plan = planRead(req({{"select", "id,\"we\\\"ird\":title"},
                            {"title", "eq." + evil},
                            {"id", "in.(a,\"" + std::string("b\\\"); drop") + "\")"},
                            {"category_id", "like.*" + evil + "*"}}),
                       "recipes", cache);
  auto q = renderRead(plan);
  // The word occurs in the filter values alone, so finding it in the text would mean that a value
  // had leaked in.
  EXPECT_EQ(q.text.find("drop"), std::string::npos) << q.text;
  // One parameter per filter, in the order of the filters; the list of the in filter is a single
  // parameter.
  ASSERT_EQ(q.params.size(), 3u);
  EXPECT_EQ(q.params[0], evil);
  // The list arrives as a PostgreSQL array literal, each element in double quotes and the inner
  // quote escaped with a backslash.
  EXPECT_EQ(q.params[1], "{\"a\",\"b\\\"); drop\"}");
  // The outer '*' signs become '%'; the rest of the pattern is passed on unchanged.
  EXPECT_EQ(q.params[2], "%" + evil + "%");
  // The alias is quoted with its quote doubled.
  EXPECT_NE(q.text.find("AS \"we\"\"ird\""), std::string::npos) << q.text;
}

TEST(Render, EveryFilterOperatorAsItsCondition) {
  auto cache = fixture();
  // Each filter is put on title and its condition looked for in the SQL. The is forms are written
  // out as keywords and need no parameter. An empty in list matches no row and becomes false, so
  // its negation, NOT (false), lets each row through.
  const std::pair<const char*, const char*> cases[] = {
      {"eq.1", "\"_t0\".\"title\" = $1"},
      {"neq.1", "\"_t0\".\"title\" <> $1"},
      {"gt.1", "\"_t0\".\"title\" > $1"},
      {"gte.1", "\"_t0\".\"title\" >= $1"},
      {"lt.1", "\"_t0\".\"title\" < $1"},
      {"lte.1", "\"_t0\".\"title\" <= $1"},
      {"like.a*", "\"_t0\".\"title\" LIKE $1"},
      {"ilike.a*", "\"_t0\".\"title\" ILIKE $1"},
      {"is.null", "\"_t0\".\"title\" IS NULL"},
      {"is.not_null", "\"_t0\".\"title\" IS NOT NULL"},
      {"is.true", "\"_t0\".\"title\" IS TRUE"},
      {"is.false", "\"_t0\".\"title\" IS FALSE"},
      {"is.unknown", "\"_t0\".\"title\" IS UNKNOWN"},
      {"in.(a,b)", "\"_t0\".\"title\" = ANY($1)"},
      {"in.()", "WHERE false"},
      {"not.eq.1", "NOT (\"_t0\".\"title\" = $1)"},
      {"not.is.null", "NOT (\"_t0\".\"title\" IS NULL)"},
      {"not.in.()", "NOT (false)"},
  };
  for (auto [filter, condition] : cases) {
    auto q = renderRead(planRead(req({{"select", "id"}, {"title", filter}}), "recipes", cache));
    EXPECT_NE(q.text.find(condition), std::string::npos) << filter << ": " << q.text;
  }
}

TEST(Render, ReadShape) {
  auto cache = fixture();
  auto plan = planRead(req({{"select", "id,category:categories(name),ingredients(name)"},
                            {"order", "created_at.desc.nullslast"},
                            {"offset", "10"},
                            {"limit", "5"}}),
                       "recipes", cache);
  auto q = renderRead(plan);
  EXPECT_NE(q.text.find("FROM \"public\".\"recipes\" AS \"_t0\""), std::string::npos);
  // The clauses follow SQL's order, although offset was given before limit.
  EXPECT_NE(q.text.find("ORDER BY \"_t0\".\"created_at\" DESC NULLS LAST LIMIT 5 OFFSET 10"), std::string::npos)
      << q.text;
  EXPECT_NE(q.text.find("row_to_json"), std::string::npos);        // to-one as object
  EXPECT_NE(q.text.find("'[]'::json)"), std::string::npos);        // to-many as array
  // Aliases count up from the root: _t0 is recipes, _t1 the category and _t2 the ingredients,
  // joined back to their recipe.
  EXPECT_NE(q.text.find("\"_t2\".\"recipe_id\" = \"_t0\".\"id\""), std::string::npos) << q.text;
}

TEST(Render, Writes) {
  auto cache = fixture();
  auto ins = renderMutation(planInsert(req({{"select", "*,author:profiles!comments_author_profile_fk(display_name)"}},
                                           "return=representation", "application/vnd.pgrst.object+json"),
                                       "comments", R"({"recipe_id":"r","content":"c"})", cache));
  // The insert sits in a WITH part named _w, so that the returned rows can be read again with the
  // author embedded.
  EXPECT_EQ(ins.text.rfind("WITH \"_w\" AS (INSERT INTO \"public\".\"comments\"", 0), 0u) << ins.text;
  // The JSON body is passed whole as one parameter, not split into one per column.
  EXPECT_EQ(ins.params.size(), 1u);

  auto plain = renderMutation(planInsert(req({}), "comments", R"({"recipe_id":"r","content":"c"})", cache));
  // Without return=representation no rows are asked for, so the statement returns none.
  EXPECT_EQ(plain.text.find("RETURNING"), std::string::npos);

  auto del = renderMutation(planDelete(req({{"id", "eq.1"}}), "comments", cache));
  EXPECT_EQ(del.text, "DELETE FROM \"public\".\"comments\" AS \"_t0\" WHERE \"_t0\".\"id\" = $1");

  auto upd = renderMutation(planUpdate(req({{"id", "eq.1"}}), "recipes", R"({"title":"t"})", cache));
  EXPECT_NE(upd.text.find("SET \"title\" = \"_p\".\"title\""), std::string::npos) << upd.text;
  // The body comes first, as $1, and the filter value follows as $2; the two must stay in step
  // with the numbers in the text.
  EXPECT_EQ(upd.params, (std::vector<std::string>{R"({"title":"t"})", "1"}));
}

TEST(Render, FunctionCalls) {
  auto cache = fixture();
  // The body gives p_servings first, yet the call below lists the arguments in the order in which
  // the function declares them.
  auto q = renderRpc(planRpc(req({}), "create_recipe_with_related", R"({"p_servings":2,"p_title":"T"})", cache));
  EXPECT_NE(q.text.find("\"p_title\" := \"_a\".\"p_title\", \"p_servings\" := \"_a\".\"p_servings\""),
            std::string::npos)
      << q.text;
  // The column types come from the function's declaration, so the JSON number for p_servings is
  // read as an integer.
  EXPECT_NE(q.text.find("AS \"_a\"(\"p_title\" text, \"p_servings\" integer)"), std::string::npos) << q.text;
  auto v = renderRpc(planRpc(req({}), "delete_account", "{}", cache));
  // A function without arguments takes no body parameter.
  EXPECT_TRUE(v.params.empty());
}

TEST(Render, QuoteIdentAndNul) {
  EXPECT_EQ(quoteIdent("a\"b"), "\"a\"\"b\"");
  // The explicit length 3 keeps the NUL inside the string. PostgreSQL text cannot hold one, so the
  // name is refused and not cut short.
  EXPECT_THROW(quoteIdent(std::string("a\0b", 3)), kg::ApiError);
  // Backslashes and double quotes inside an element each get a backslash in front; both mean
  // something in an array literal.
  EXPECT_EQ(arrayLiteral({"a", "b\\c", "\"q\""}), "{\"a\",\"b\\\\c\",\"\\\"q\\\"\"}");
  EXPECT_EQ(likePattern("*salz*"), "%salz%");
}
