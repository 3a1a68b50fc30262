#pragma once
// Third stage: a checked plan becomes one SQL statement. Identifiers are
// always quoted; every value from the request travels as a bound parameter
// ($1, $2, ...), never inside the statement text.
#include <string>
#include <vector>

#include "rest/planner.hpp"

namespace kg::rest {

struct SqlQuery {
  std::string text;
  std::vector<std::string> params;
};

std::string quoteIdent(const std::string& name);
// A PostgreSQL array literal of text elements: {"a","b\"c"}.
std::string arrayLiteral(const std::vector<std::string>& values);
// LIKE pattern of the request form: "*" stands for "%".
std::string likePattern(const std::string& value);

// Reads answer one row: (body text, rows in body, total rows or null).
SqlQuery renderRead(const ReadPlan& plan);
// Writes with a representation answer like reads; without, they return no
// rows and the affected count comes from the command status.
SqlQuery renderMutation(const MutationPlan& plan);
// Function calls answer one row: (body text, rows).
SqlQuery renderRpc(const RpcPlan& plan);

}  // namespace kg::rest
