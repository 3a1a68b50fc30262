#include "rest/planner.hpp"

#include <algorithm>
#include <set>

#include "common/json_input.hpp"

namespace kg::rest {
namespace {

ApiError tableNotFound(const SchemaCache& cache, const std::string& name) {
  return ApiError(404, "PGRST205",
                  "Could not find the table '" + cache.schema + "." + name + "' in the schema cache");
}

ApiError columnNotFound(const std::string& table, const std::string& column) {
  return ApiError(400, "42703", "column " + table + "." + column + " does not exist");
}

std::string cardinalityName(Relationship::Cardinality c) {
  switch (c) {
    case Relationship::Cardinality::ManyToOne: return "many-to-one";
    case Relationship::Cardinality::OneToMany: return "one-to-many";
    default: return "one-to-one";
  }
}

Relationship resolveRelationship(const SchemaCache& cache, const Table& parent,
                                 const SelectItem& item) {
  std::vector<Relationship> found;
  if (cache.table(item.name)) found = cache.relationships(parent.name, item.name);
  if (!item.hint.empty()) {
    std::vector<Relationship> hinted;
    for (const auto& r : found) {
      bool match = r.constraint == item.hint ||
                   (r.fkColumns.size() == 1 && r.fkColumns[0] == item.hint);
      if (match) hinted.push_back(r);
    }
    found = hinted;
  }
  if (found.empty()) {
    std::string msg = "Could not find a relationship between '" + parent.name + "' and '" +
                      item.name + "' in the schema cache";
    std::string details = "Searched for a foreign key relationship between '" + parent.name +
                          "' and '" + item.name + "'" +
                          (item.hint.empty() ? "" : " using the hint '" + item.hint + "'") +
                          " in the schema '" + cache.schema + "', but no matches were found.";
    throw ApiError(400, "PGRST200", msg, details);
  }
  if (found.size() > 1) {
    json details = json::array();
    std::string options;
    for (const auto& r : found) {
      details.push_back({{"cardinality", cardinalityName(r.cardinality)},
                         {"embedding", parent.name + " with " + item.name},
                         {"relationship", r.constraint + " using " + parent.name + "(" +
                                              r.join[0].first + ") and " + item.name + "(" +
                                              r.join[0].second + ")"}});
      if (!options.empty()) options += ", ";
      options += "'" + item.name + "!" + r.constraint + "'";
    }
    throw ApiError(300, "PGRST201",
                   "Could not embed because more than one relationship was found for '" +
                       parent.name + "' and '" + item.name + "'",
                   details,
                   "Try changing '" + item.name + "' to one of the following: " + options +
                       ". Find the desired relationship in the 'details' key.");
  }
  return found[0];
}

struct Builder {
  const SchemaCache& cache;
  int next = 0;

  void fill(PlanNode& node, const Table& table, const std::vector<SelectItem>& select) {
    node.table = &table;
    node.alias = "_t" + std::to_string(next++);
    for (const auto& item : select) {
      switch (item.kind) {
        case SelectItem::Kind::Star:
          node.items.push_back({PlanItem::Kind::Star, "", "", 0});
          break;
        case SelectItem::Kind::Column:
          if (!table.column(item.name)) throw columnNotFound(table.name, item.name);
          node.items.push_back({PlanItem::Kind::Column, item.name, item.outputName(), 0});
          break;
        case SelectItem::Kind::Embed: {
          Relationship rel = resolveRelationship(cache, table, item);
          PlanEmbed e;
          e.rel = rel;
          e.output = item.outputName();
          e.inner = item.inner;
          e.node = std::make_shared<PlanNode>();
          fill(*e.node, *cache.table(rel.child), item.children);
          node.embeds.push_back(e);
          node.items.push_back({PlanItem::Kind::Embed, "", e.output, node.embeds.size() - 1});
          break;
        }
      }
    }
  }
};

PlanNode* findNode(PlanNode& root, const std::vector<std::string>& path) {
  PlanNode* node = &root;
  for (const auto& step : path) {
    PlanNode* next = nullptr;
    for (auto& e : node->embeds)
      if (e.output == step) next = e.node.get();
    if (!next)
      throw ApiError(400, "PGRST108",
                     "'" + step + "' is not an embedded resource in this request",
                     nullptr,
                     "Verify that '" + step + "' is included in the 'select' query parameter.");
    node = next;
  }
  return node;
}

void attachFiltersAndOptions(PlanNode& root, const Request& req) {
  for (const auto& f : req.filters) {
    PlanNode* node = findNode(root, f.path);
    if (!node->table->column(f.column)) throw columnNotFound(node->table->name, f.column);
    node->filters.push_back(f);
  }
  for (const auto& o : req.nodeOptions) {
    PlanNode* node = findNode(root, o.path);
    for (const auto& term : o.order)
      if (!node->table->column(term.column)) throw columnNotFound(node->table->name, term.column);
    node->order = o.order;
    node->limit = o.limit;
    node->offset = o.offset;
  }
}

const Table& requireTable(const SchemaCache& cache, const std::string& name) {
  const Table* t = cache.table(name);
  if (!t) throw tableNotFound(cache, name);
  return *t;
}

json parseBody(const std::string& body) {
  if (body.empty()) return json::object();
  try {
    return parseInput(body);
  } catch (const InputTooDeep&) {
    throw ApiError(400, "PGRST102", "Empty or invalid json", "JSON nested more than " +
                                                                   std::to_string(kMaxInputDepth) + " levels deep");
  } catch (const std::exception&) {
    throw ApiError(400, "PGRST102", "Empty or invalid json");
  }
}

void checkColumns(const Table& t, const std::vector<std::string>& cols) {
  for (const auto& c : cols)
    if (!t.column(c))
      throw ApiError(400, "PGRST204",
                     "Could not find the '" + c + "' column of '" + t.name + "' in the schema cache");
}

PlanNode returningNode(const Request& req, const Table& t, const SchemaCache& cache) {
  PlanNode node;
  Builder b{cache};
  b.fill(node, t, req.select);
  node.alias = "_t0";
  return node;
}

MutationPlan newMutation(MutationPlan::Kind kind, const SchemaRef& cache, const std::string& table) {
  MutationPlan plan;
  plan.kind = kind;
  plan.schema = cache;
  plan.table = &requireTable(*cache, table);
  return plan;
}

// Updates and deletes filter on the table's own columns only.
std::vector<Filter> rowFilters(const Request& req, const Table& t) {
  for (const auto& f : req.filters) {
    if (!f.path.empty()) throw ApiError(400, "PGRST108", "Filters on embedded resources are not allowed here");
    if (!t.column(f.column)) throw columnNotFound(t.name, f.column);
  }
  return req.filters;
}

// What every write takes from the request after its own checks.
MutationPlan finishMutation(MutationPlan plan, const Request& req) {
  plan.returnRepresentation = req.prefs.ret == ReturnPref::Representation;
  plan.singleObject = req.singleObject;
  plan.returning = returningNode(req, *plan.table, *plan.schema);
  return plan;
}

void capRowsBelow(PlanNode& node, long long maxRows, bool list) {
  if (list && (!node.limit || *node.limit > maxRows)) node.limit = maxRows;
  for (auto& e : node.embeds) capRowsBelow(*e.node, maxRows, !e.rel.toOne());
}

}  // namespace

void capRows(PlanNode& node, long long maxRows) { capRowsBelow(node, maxRows, true); }

ReadPlan planRead(const Request& req, const std::string& table, SchemaRef cache) {
  const Table& t = requireTable(*cache, table);
  ReadPlan plan;
  plan.schema = cache;
  Builder b{*cache};
  b.fill(plan.root, t, req.select);
  attachFiltersAndOptions(plan.root, req);
  plan.singleObject = req.singleObject;
  plan.countExact = req.prefs.countExact;
  return plan;
}

MutationPlan planInsert(const Request& req, const std::string& table, const std::string& body,
                        SchemaRef cache) {
  MutationPlan plan = newMutation(MutationPlan::Kind::Insert, cache, table);
  const Table& t = *plan.table;
  json j = parseBody(body);
  if (!j.is_object() && !j.is_array()) throw ApiError(400, "PGRST102", "Empty or invalid json");
  if (j.is_array()) {
    for (const auto& el : j)
      if (!el.is_object()) throw ApiError(400, "PGRST102", "All object keys must match");
  }
  if (!req.columns.empty()) {
    plan.columns = req.columns;
  } else if (j.is_array()) {
    if (j.empty()) {
      plan.emptyInsert = true;
    } else {
      std::set<std::string> first;
      for (auto it = j[0].begin(); it != j[0].end(); ++it) first.insert(it.key());
      for (const auto& el : j) {
        std::set<std::string> keys;
        for (auto it = el.begin(); it != el.end(); ++it) keys.insert(it.key());
        if (keys != first) throw ApiError(400, "PGRST102", "All object keys must match");
      }
      for (auto it = j[0].begin(); it != j[0].end(); ++it) plan.columns.push_back(it.key());
    }
  } else {
    for (auto it = j.begin(); it != j.end(); ++it) plan.columns.push_back(it.key());
  }
  checkColumns(t, plan.columns);
  plan.body = body.empty() ? "{}" : body;
  plan.mergeDuplicates = req.prefs.mergeDuplicates;
  plan.ignoreDuplicates = req.prefs.ignoreDuplicates;
  if (plan.mergeDuplicates || plan.ignoreDuplicates) {
    plan.conflictColumns = req.onConflict.empty() ? t.primaryKey : req.onConflict;
    if (plan.conflictColumns.empty())
      throw ApiError(400, "PGRST103", "An upsert needs a primary key or on_conflict columns");
    checkColumns(t, plan.conflictColumns);
  }
  if (!req.filters.empty())
    throw ApiError(400, "PGRST100", "Filters are not allowed on an insert");
  return finishMutation(std::move(plan), req);
}

MutationPlan planUpdate(const Request& req, const std::string& table, const std::string& body,
                        SchemaRef cache) {
  MutationPlan plan = newMutation(MutationPlan::Kind::Update, cache, table);
  const Table& t = *plan.table;
  json j = parseBody(body);
  if (!j.is_object()) throw ApiError(400, "PGRST102", "Empty or invalid json");
  for (auto it = j.begin(); it != j.end(); ++it) plan.columns.push_back(it.key());
  checkColumns(t, plan.columns);
  plan.body = body.empty() ? "{}" : body;
  plan.filters = rowFilters(req, t);
  return finishMutation(std::move(plan), req);
}

MutationPlan planDelete(const Request& req, const std::string& table, SchemaRef cache) {
  MutationPlan plan = newMutation(MutationPlan::Kind::Delete, cache, table);
  plan.filters = rowFilters(req, *plan.table);
  return finishMutation(std::move(plan), req);
}

RpcPlan planRpc(const Request& req, const std::string& function, const std::string& body,
                SchemaRef cache) {
  json j = parseBody(body);
  if (!j.is_object()) throw ApiError(400, "PGRST102", "Empty or invalid json");
  std::set<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.insert(it.key());

  std::string keyList;
  for (const auto& k : keys) keyList += (keyList.empty() ? "" : ", ") + k;
  auto range = cache->functions.equal_range(function);
  const Function* chosen = nullptr;
  for (auto it = range.first; it != range.second; ++it) {
    const Function& fn = it->second;
    bool ok = true;
    std::set<std::string> names;
    for (const auto& a : fn.args) {
      if (a.name.empty()) { ok = false; break; }
      names.insert(a.name);
      if (!a.hasDefault && !keys.count(a.name)) ok = false;
    }
    for (const auto& k : keys)
      if (!names.count(k)) ok = false;
    if (ok) {
      chosen = &fn;
      break;
    }
  }
  if (!chosen) {
    std::string sig = cache->schema + "." + function + (keys.empty() ? " without parameters" : "(" + keyList + ")");
    throw ApiError(404, "PGRST202", "Could not find the function " + sig + " in the schema cache",
                   "Searched for the function " + cache->schema + "." + function +
                       (keys.empty() ? " without parameters" : " with parameters " + keyList) +
                       ", but no matches were found in the schema cache.",
                   nullptr);
  }
  RpcPlan plan;
  plan.schema = cache;
  plan.function = chosen;
  for (const auto& a : chosen->args)
    if (keys.count(a.name)) plan.args.push_back(a);
  plan.body = body.empty() ? "{}" : body;
  plan.singleObject = req.singleObject;
  return plan;
}

}  // namespace kg::rest
