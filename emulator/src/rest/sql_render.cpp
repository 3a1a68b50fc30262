/*
 * Turns a read, mutation or function-call plan into PostgreSQL statement text plus the list of
 * values it binds. Each render function creates one Renderer, whose params list grows while
 * clauses are written, so a placeholder's number is fixed the moment its value is added. Reads,
 * embeds and the returned rows of writes share select(), which recurses through embedExpr() for
 * nested output and whereOf() for nested conditions. PostgreSQL builds the JSON itself: rows named
 * "_r" are aggregated by an outer query into one body text with a row count.
 */
#include "rest/sql_render.hpp"

namespace kg::rest {
namespace {

// One instance serves one statement, since $n is a position in its params. A fragment that is
// rendered but then dropped would leave a bound value without a placeholder.
class Renderer {
 public:
  std::vector<std::string> params;

  std::string param(const std::string& value) {
    if (value.find('\0') != std::string::npos)
      throw ApiError(400, "22021", "invalid byte sequence for encoding \"UTF8\": 0x00");
    params.push_back(value);
    return "$" + std::to_string(params.size());
  }

  std::string column(const PlanNode& node, const std::string& col) {
    return quoteIdent(node.alias) + "." + quoteIdent(col);
  }

  // Negation wraps the finished test, so SQL's three-valued logic still applies: for a null column
  // both "= $1" and "NOT (... = $1)" are null, and the row is left out either way.
  std::string condition(const PlanNode& node, const Filter& f) {
    std::string col = column(node, f.column);
    std::string c;
    switch (f.op) {
      case FilterOp::Eq: c = col + " = " + param(f.value); break;
      case FilterOp::Neq: c = col + " <> " + param(f.value); break;
      case FilterOp::Gt: c = col + " > " + param(f.value); break;
      case FilterOp::Gte: c = col + " >= " + param(f.value); break;
      case FilterOp::Lt: c = col + " < " + param(f.value); break;
      case FilterOp::Lte: c = col + " <= " + param(f.value); break;
      case FilterOp::Like: c = col + " LIKE " + param(likePattern(f.value)); break;
      case FilterOp::Ilike: c = col + " ILIKE " + param(likePattern(f.value)); break;
      case FilterOp::Is:
        if (f.value == "null") c = col + " IS NULL";
        else if (f.value == "not_null") c = col + " IS NOT NULL";
        else if (f.value == "true") c = col + " IS TRUE";
        else if (f.value == "false") c = col + " IS FALSE";
        else c = col + " IS UNKNOWN";
        break;
      case FilterOp::In:
        // The whole list is bound as a single array parameter. An empty list matches nothing, and
        // negated it becomes NOT (false), which matches each row.
        c = f.values.empty() ? std::string("false") : col + " = ANY(" + param(arrayLiteral(f.values)) + ")";
        break;
    }
    return f.negate ? "NOT (" + c + ")" : c;
  }

  std::vector<std::string> joinConditions(const PlanNode& parent, const PlanEmbed& e) {
    std::vector<std::string> out;
    for (const auto& [parentCol, childCol] : e.rel.join)
      out.push_back(column(*e.node, childCol) + " = " + column(parent, parentCol));
    return out;
  }

  std::string tableRef(const PlanNode& node) {
    return quoteIdent(node.table->schema) + "." + quoteIdent(node.table->name);
  }

  // Conditions of a node's WHERE clause: its filters and the !inner embeds.
  std::vector<std::string> whereOf(const PlanNode& node) {
    std::vector<std::string> conds;
    for (const auto& f : node.filters) conds.push_back(condition(node, f));
    for (const auto& e : node.embeds) {
      if (!e.inner) continue;
      // The join conditions tie the EXISTS subquery to the outer row, and the recursion adds the
      // embed's own filters and its nested !inner embeds. Filters of an embed that is not !inner
      // leave the parent rows alone and only shape the embedded output.
      auto inner = joinConditions(node, e);
      auto more = whereOf(*e.node);
      inner.insert(inner.end(), more.begin(), more.end());
      conds.push_back("EXISTS (SELECT 1 FROM " + tableRef(*e.node) + " AS " +
                      quoteIdent(e.node->alias) + " WHERE " + joinAnd(inner) + ")");
    }
    return conds;
  }

  // An empty list yields "true", so callers can write WHERE in front of the result without
  // checking; an update or delete without filters therefore reaches all rows.
  static std::string joinAnd(const std::vector<std::string>& conds) {
    std::string out;
    for (const auto& c : conds) out += (out.empty() ? "" : " AND ") + c;
    return out.empty() ? "true" : out;
  }

  // Builds a correlated subquery, so the child's order, limit and offset apply per parent row.
  // Parent and child need different aliases, or the join condition would compare the child with
  // itself. A to-one embed without a match is null, and more than one match makes PostgreSQL raise
  // an error.
  std::string embedExpr(const PlanNode& parent, const PlanEmbed& e) {
    std::string rowAlias = quoteIdent(e.node->alias + "_r");
    std::string sub = select(*e.node, tableRef(*e.node), joinConditions(parent, e));
    if (e.rel.toOne())
      return "(SELECT row_to_json(" + rowAlias + ") FROM (" + sub + ") AS " + rowAlias + ")";
    // json_agg over no rows gives null, so COALESCE turns a to-many embed without children into an
    // empty array.
    return "COALESCE((SELECT json_agg(" + rowAlias + ") FROM (" + sub + ") AS " + rowAlias +
           "), '[]'::json)";
  }

  // The source is either a quoted table or the name of a WITH query; it is given the node's alias,
  // so column references work the same for both.
  std::string select(const PlanNode& node, const std::string& source,
                     std::vector<std::string> extraConds) {
    std::string items;
    for (const auto& item : node.items) {
      if (!items.empty()) items += ", ";
      switch (item.kind) {
        case PlanItem::Kind::Star: items += quoteIdent(node.alias) + ".*"; break;
        case PlanItem::Kind::Column:
          items += column(node, item.column) + " AS " + quoteIdent(item.output);
          break;
        case PlanItem::Kind::Embed:
          items += embedExpr(node, node.embeds[item.embed]) + " AS " + quoteIdent(item.output);
          break;
      }
    }
    std::string sql = "SELECT " + items + " FROM " + source + " AS " + quoteIdent(node.alias);
    auto conds = whereOf(node);
    extraConds.insert(extraConds.end(), conds.begin(), conds.end());
    if (!extraConds.empty()) sql += " WHERE " + joinAnd(extraConds);
    sql += orderLimit(node);
    return sql;
  }

  std::string orderLimit(const PlanNode& node) {
    std::string sql;
    if (!node.order.empty()) {
      sql += " ORDER BY ";
      bool first = true;
      for (const auto& t : node.order) {
        if (!first) sql += ", ";
        first = false;
        sql += column(node, t.column) + (t.desc ? " DESC" : " ASC");
        // When the request leaves this unset, PostgreSQL's default holds: nulls last for ASC,
        // first for DESC.
        if (t.nullsFirst) sql += *t.nullsFirst ? " NULLS FIRST" : " NULLS LAST";
      }
    }
    // Limit and offset are integers parsed from the request, printed here.
    if (node.limit) sql += " LIMIT " + std::to_string(*node.limit);
    if (node.offset) sql += " OFFSET " + std::to_string(*node.offset);
    return sql;
  }

  // Expects the rows under the alias "_r". For a single object the body is null unless exactly one
  // row came back, while the count still tells zero rows from several.
  static std::string bodyColumns(bool single) {
    return single ? "CASE WHEN count(*) = 1 THEN (json_agg(\"_r\") -> 0)::text END, count(*)"
                  : "coalesce(json_agg(\"_r\"), '[]'::json)::text, count(*)";
  }
};

}  // namespace

std::string quoteIdent(const std::string& name) {
  if (name.find('\0') != std::string::npos)
    throw ApiError(400, "22021", "invalid byte sequence for encoding \"UTF8\": 0x00");
  // Doubling inner quotes keeps the name one identifier: a"b becomes "a""b".
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += "\"\"";
    else out += c;
  }
  return out + "\"";
}

std::string arrayLiteral(const std::vector<std::string>& values) {
  std::string out = "{";
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) out += ",";
    out += "\"";
    for (char c : values[i]) {
      // Quoting each element keeps commas, braces, empty strings and the word NULL as plain text;
      // only the quote and the backslash need escaping inside.
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += "\"";
  }
  return out + "}";
}

std::string likePattern(const std::string& value) {
  // Only "*" is replaced, so "ab*" becomes "ab%"; a "%" or "_" already in the value keeps its LIKE
  // meaning.
  std::string out = value;
  for (auto& c : out)
    if (c == '*') c = '%';
  return out;
}

SqlQuery renderRead(const ReadPlan& plan) {
  Renderer r;
  std::string inner = r.select(plan.root, r.tableRef(plan.root), {});
  std::string total = "NULL::bigint";
  if (plan.countExact) {
    // Counts without limit or offset. Rendering the conditions again binds their values a second
    // time: a lone filter is $1 in the inner query and $2 here.
    total = "(SELECT count(*) FROM " + r.tableRef(plan.root) + " AS " +
            quoteIdent(plan.root.alias) + " WHERE " + Renderer::joinAnd(r.whereOf(plan.root)) + ")";
  }
  std::string sql = "SELECT " + Renderer::bodyColumns(plan.singleObject) + ", " + total +
                    " FROM (" + inner + ") AS \"_r\"";
  return {sql, r.params};
}

SqlQuery renderMutation(const MutationPlan& plan) {
  Renderer r;
  const Table& t = *plan.table;
  std::string target = quoteIdent(t.schema) + "." + quoteIdent(t.name);
  std::string alias = quoteIdent("_t0");
  // A minimal node that lets condition() qualify filter columns with the target's alias.
  PlanNode self;
  self.table = plan.table;
  self.alias = "_t0";
  std::string dml;
  switch (plan.kind) {
    case MutationPlan::Kind::Insert: {
      if (plan.columns.empty()) {
        dml = "INSERT INTO " + target + " AS " + alias + " DEFAULT VALUES";
      } else {
        std::string cols;
        for (const auto& c : plan.columns) cols += (cols.empty() ? "" : ", ") + quoteIdent(c);
        // A lone object is wrapped into an array so one form serves both. The table's row type
        // converts the values, and a listed column that an object lacks is inserted as null, not
        // as its default.
        std::string body = r.param(plan.body);
        dml = "INSERT INTO " + target + " AS " + alias + " (" + cols + ") SELECT " + cols +
              " FROM json_populate_recordset(NULL::" + target +
              ", (SELECT CASE WHEN json_typeof(\"j\") = 'array' THEN \"j\" ELSE json_build_array(\"j\") END FROM (SELECT " +
              body + "::json AS \"j\") AS \"_b\")) AS \"_p\"";
      }
      if (plan.mergeDuplicates || plan.ignoreDuplicates) {
        // At least one conflict column is required here, because PostgreSQL rejects an empty ON
        // CONFLICT list.
        std::string conflict;
        for (const auto& c : plan.conflictColumns) conflict += (conflict.empty() ? "" : ", ") + quoteIdent(c);
        dml += " ON CONFLICT (" + conflict + ")";
        std::string sets;
        for (const auto& c : plan.columns)
          sets += (sets.empty() ? "" : ", ") + quoteIdent(c) + " = EXCLUDED." + quoteIdent(c);
        // Ignoring wins if both flags are set; without columns there is nothing to update either.
        if (plan.ignoreDuplicates || sets.empty()) dml += " DO NOTHING";
        else dml += " DO UPDATE SET " + sets;
      }
      break;
    }
    case MutationPlan::Kind::Update: {
      std::string sets;
      for (const auto& c : plan.columns)
        sets += (sets.empty() ? "" : ", ") + quoteIdent(c) + " = \"_p\"." + quoteIdent(c);
      std::string body = r.param(plan.body);
      std::vector<std::string> conds;
      for (const auto& f : plan.filters) conds.push_back(r.condition(self, f));
      // "_p" is one typed row made from the body and has the same column names as the target, so
      // the filters must stay qualified with "_t0". The body is $1 and filter values follow from
      // $2.
      dml = "UPDATE " + target + " AS " + alias + " SET " + sets +
            " FROM (SELECT * FROM json_populate_record(NULL::" + target + ", " + body +
            "::json)) AS \"_p\" WHERE " + Renderer::joinAnd(conds);
      break;
    }
    case MutationPlan::Kind::Delete: {
      std::vector<std::string> conds;
      for (const auto& f : plan.filters) conds.push_back(r.condition(self, f));
      dml = "DELETE FROM " + target + " AS " + alias + " WHERE " + Renderer::joinAnd(conds);
      break;
    }
  }
  if (!plan.returnRepresentation) return {dml, r.params};
  // The rows are read from RETURNING because the outer query runs on the statement's starting
  // snapshot and would not see the changes in the table; embeds likewise show other tables as they
  // were before the write.
  std::string sql = "WITH \"_w\" AS (" + dml + " RETURNING " + alias + ".*) SELECT " +
                    Renderer::bodyColumns(plan.singleObject) + ", NULL::bigint FROM (" +
                    r.select(plan.returning, "\"_w\"", {}) + ") AS \"_r\"";
  return {sql, r.params};
}

SqlQuery renderRpc(const RpcPlan& plan) {
  Renderer r;
  const Function& fn = *plan.function;
  std::string call = quoteIdent(fn.schema) + "." + quoteIdent(fn.name) + "(";
  std::string recordDef;
  for (size_t i = 0; i < plan.args.size(); ++i) {
    const auto& a = plan.args[i];
    if (i) {
      call += ", ";
      recordDef += ", ";
    }
    // Named notation makes the order irrelevant and lets arguments absent from the plan take their
    // defaults.
    call += quoteIdent(a.name) + " := \"_a\"." + quoteIdent(a.name);
    // Argument types come from the catalogue (format_type), not the request.
    recordDef += quoteIdent(a.name) + " " + a.type;
  }
  call += ")";
  // Arguments arrive as one JSON object; json_to_record turns it into typed
  // values, so the function sees what a direct call with those values would.
  std::string argSource;
  // Without arguments neither the FROM source nor the body parameter is added.
  if (!plan.args.empty())
    argSource = "json_to_record(" + r.param(plan.body) + "::json) AS \"_a\"(" + recordDef + ")";
  std::string from = argSource.empty() ? std::string() : " FROM " + argSource;
  std::string sql;
  if (fn.returns == Function::Returns::Void) {
    // The third column is there to run the function; the body is null and the row count 0.
    sql = "SELECT NULL::text, 0::bigint, " + call + from;
  } else if (fn.returnsSet || fn.returns == Function::Returns::Composite) {
    bool single = plan.singleObject || !fn.returnsSet;
    // LATERAL lets the call use the columns of "_a". A set of plain values is aggregated as such,
    // for example [1,2].
    std::string source = argSource.empty() ? call + " AS \"_r\""
                                           : argSource + ", LATERAL " + call + " AS \"_r\"";
    sql = "SELECT " + Renderer::bodyColumns(single) + " FROM " + source;
  } else {
    // A null result stays an SQL null here, as to_json does not turn it into the text "null".
    sql = "SELECT to_json(" + call + ")::text, 1::bigint" + from;
  }
  return {sql, r.params};
}

}  // namespace kg::rest
