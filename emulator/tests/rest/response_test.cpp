/*
 * Checks how database outcomes become HTTP answers: error states to statuses and JSON bodies, row
 * counts to Content-Range values, reads and writes to their status and body. The last case covers
 * the JSON input guard, which measures nesting in the raw text and refuses input that is too deep.
 */
#include <gtest/gtest.h>

#include "common/json_input.hpp"
#include "rest/response.hpp"

using namespace kg::rest;

TEST(Response, StatusForDatabaseErrors) {
  struct Case {
    const char* state;
    bool visitor;
    int status;
  } cases[] = {
      {"23505", false, 409}, {"23503", false, 409}, {"42501", true, 401}, {"42501", false, 403},
      {"P0001", false, 400}, {"42883", false, 404}, {"42P01", false, 404}, {"22P02", false, 400},
      {"23502", false, 400}, {"23514", false, 400}, {"08006", false, 503}, {"40001", false, 500},
      {"25006", false, 405}, {"XX000", false, 500}, {"53300", false, 503}, {"53400", false, 500},
      {"55000", false, 500}, {"57014", false, 500}, {"P0002", false, 500}, {"54001", false, 500},
  };
  for (const auto& c : cases) EXPECT_EQ(statusForSqlState(c.state, c.visitor), c.status) << c.state;
}

TEST(Response, ErrorBodyHasTheFourFields) {
  auto e = databaseError("23505", "duplicate key value violates unique constraint \"x\"", "Key (id)=(1) already exists.", "", false);
  auto a = shapeError(e);
  EXPECT_EQ(a.status, 409);
  auto j = kg::json::parse(a.body);
  EXPECT_EQ(j["code"], "23505");
  EXPECT_EQ(j["details"], "Key (id)=(1) already exists.");
  // The empty hint passed in comes out as JSON null, not as an empty string.
  EXPECT_TRUE(j["hint"].is_null());
  EXPECT_EQ(j["message"], "duplicate key value violates unique constraint \"x\"");
}

TEST(Response, ContentRange) {
  EXPECT_EQ(contentRange(0, 12, std::nullopt), "0-11/*");
  // The last index is offset + count - 1, here 1000 + 3 - 1 = 1002. With no rows there is no last
  // index, so a star replaces the range; a star after the slash means an unknown total, which
  // differs from a total of 0.
  EXPECT_EQ(contentRange(1000, 3, std::nullopt), "1000-1002/*");
  EXPECT_EQ(contentRange(0, 0, std::nullopt), "*/*");
  EXPECT_EQ(contentRange(0, 0, 0), "*/0");
  EXPECT_EQ(contentRange(0, 5, 40), "0-4/40");
}

TEST(Response, SingleObjectNeedsExactlyOneRow) {
  auto none = shapeRead(std::nullopt, 0, std::nullopt, 0, true, false);
  EXPECT_EQ(none.status, 406);
  auto j = kg::json::parse(none.body);
  EXPECT_EQ(j["code"], "PGRST116");
  EXPECT_EQ(j["details"], "The result contains 0 rows");
  // Two rows are refused just like none when a single object was asked for.
  EXPECT_EQ(shapeRead(std::string("[]"), 2, std::nullopt, 0, true, false).status, 406);
  auto one = shapeRead(std::string("{\"id\":1}"), 1, std::nullopt, 0, true, false);
  EXPECT_EQ(one.status, 200);
  EXPECT_EQ(one.body, "{\"id\":1}");
  EXPECT_NE(one.contentType.find("vnd.pgrst.object+json"), std::string::npos);
}

TEST(Response, WriteStatuses) {
  // Without a returned representation POST answers 201 and PATCH or DELETE 204, even when no row
  // was touched. With one, POST keeps 201 and PATCH gives 200, unless a single object was wanted
  // and the count is not one.
  EXPECT_EQ(shapeWrite(Method::Post, false, std::nullopt, 1, false).status, 201);
  EXPECT_EQ(shapeWrite(Method::Post, false, std::nullopt, 1, false).body, "");
  EXPECT_EQ(shapeWrite(Method::Patch, false, std::nullopt, 3, false).status, 204);
  EXPECT_EQ(shapeWrite(Method::Delete, false, std::nullopt, 0, false).status, 204);
  EXPECT_EQ(shapeWrite(Method::Post, true, std::string("[{}]"), 1, false).status, 201);
  EXPECT_EQ(shapeWrite(Method::Patch, true, std::string("[]"), 0, false).status, 200);
  EXPECT_EQ(shapeWrite(Method::Patch, true, std::string("[]"), 0, true).status, 406);
}

TEST(Response, ErrorBodyReplacesBytesThatAreNotUtf8) {
  auto a = shapeError(databaseError("42703", "column categories.\xff\xfe does not exist", "", "", true));
  EXPECT_EQ(a.status, 400);
  // Each stray byte gets its own replacement character, so two bytes give two, and the body
  // remains parseable JSON.
  EXPECT_EQ(kg::json::parse(a.body)["message"], "column categories.\uFFFD\uFFFD does not exist");
}

TEST(JsonInput, NestingDepthIgnoresBracketsInStrings) {
  struct Case {
    const char* text;
    int limit;
    bool deeper;
  } cases[] = {
      {"[[]]", 2, false},
      {"[[[]]]", 2, true},
      {R"({"a":{"b":[1]}})", 3, false},
      {R"({"a":{"b":[{}]}})", 3, true},
      {R"(["[[[[", "{{{{"])", 1, false},
      {R"(["\"[[[["])", 1, false},
      {R"(["\\", [[]]])", 2, true},
      {"[][][][]", 1, false},
  };
  for (const auto& c : cases) EXPECT_EQ(kg::nestsDeeperThan(c.text, c.limit), c.deeper) << c.text;
  // Balanced text on purpose: the depth alone has to cause the refusal.
  EXPECT_THROW(kg::parseInput(std::string(100000, '[') + std::string(100000, ']')), kg::InputTooDeep);
  EXPECT_EQ(kg::parseInput(R"({"a":[[1]]})")["a"][0][0], 1);
}
