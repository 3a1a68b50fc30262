#pragma once
// Second stage: a parsed request checked against the schema cache. Every
// table, column, relationship and function named by the request is looked
// up here; what leaves this stage names only things that exist. A plan
// points into the cache it was made with and holds a reference to it, so a
// reload of the cache while the request runs frees nothing the plan uses.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rest/query_parser.hpp"
#include "rest/schema_cache.hpp"

namespace kg::rest {

struct PlanNode;

struct PlanEmbed {
  std::shared_ptr<PlanNode> node;
  Relationship rel;
  std::string output;
  bool inner = false;
};

struct PlanItem {
  enum class Kind { Column, Star, Embed } kind;
  std::string column;  // Column
  std::string output;  // Column, Embed
  size_t embed = 0;    // index into embeds
};

struct PlanNode {
  const Table* table = nullptr;
  std::string alias;  // SQL alias of this node's table
  std::vector<PlanItem> items;
  std::vector<PlanEmbed> embeds;
  std::vector<Filter> filters;
  std::vector<OrderTerm> order;
  std::optional<long long> limit, offset;
};

using SchemaRef = std::shared_ptr<const SchemaCache>;

struct ReadPlan {
  SchemaRef schema;  // owns every Table the nodes point at
  PlanNode root;
  bool singleObject = false;
  bool countExact = false;
};

struct MutationPlan {
  enum class Kind { Insert, Update, Delete } kind;
  SchemaRef schema;  // owns `table` and the returning nodes' tables
  const Table* table = nullptr;
  std::vector<std::string> columns;  // columns taken from the body
  std::string body;                  // JSON text (object or array)
  bool emptyInsert = false;          // "[]": nothing to do
  std::vector<Filter> filters;       // Update, Delete
  std::vector<std::string> conflictColumns;  // upsert target
  bool mergeDuplicates = false, ignoreDuplicates = false;
  bool returnRepresentation = false;
  bool singleObject = false;
  PlanNode returning;  // select tree over the written rows
};

struct RpcPlan {
  SchemaRef schema;  // owns `function`
  const Function* function = nullptr;
  std::vector<FunctionArg> args;  // the arguments given, in declaration order
  std::string body;               // JSON object text
  bool singleObject = false;
};

ReadPlan planRead(const Request& req, const std::string& table, SchemaRef cache);
// Caps the rows of `node` and of every embedded list below it at maxRows,
// keeping a smaller limit the request gave; embedded single rows are left.
void capRows(PlanNode& node, long long maxRows);
MutationPlan planInsert(const Request& req, const std::string& table, const std::string& body,
                        SchemaRef cache);
MutationPlan planUpdate(const Request& req, const std::string& table, const std::string& body,
                        SchemaRef cache);
MutationPlan planDelete(const Request& req, const std::string& table, SchemaRef cache);
RpcPlan planRpc(const Request& req, const std::string& function, const std::string& body,
                SchemaRef cache);

}  // namespace kg::rest
