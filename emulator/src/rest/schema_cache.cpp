/*
 * Builds a picture of one database schema and answers lookups on it. introspectionSql supplies a
 * query whose JSON result fromIntrospection reads, so the key names on both sides have to match.
 * Loading goes in stages that build on each other: tables and views, foreign keys between exposed
 * tables, further foreign keys derived for views, and last the functions. relationships then turns
 * the stored foreign keys into joins as seen from one parent.
 */
#include "rest/schema_cache.hpp"

#include <algorithm>
#include <set>

namespace kg::rest {

// The pointer leads into this table's own column list, so it must not outlive the table.
const Column* Table::column(const std::string& n) const {
  for (const auto& c : columns)
    if (c.name == n) return &c;
  return nullptr;
}

// True when cols contains all columns of some key; extra columns do no harm. With the key {id},
// the columns {name, id} are unique. The sets make order irrelevant and give std::includes the
// sorted ranges it requires.
bool Table::isUnique(const std::vector<std::string>& cols) const {
  std::set<std::string> want(cols.begin(), cols.end());
  for (const auto& key : uniqueKeys) {
    std::set<std::string> have(key.begin(), key.end());
    // An empty key is included in every set, so without the first test it would make any column
    // list unique.
    if (!have.empty() && std::includes(want.begin(), want.end(), have.begin(), have.end())) return true;
  }
  return false;
}

const Table* SchemaCache::table(const std::string& name) const {
  auto it = tables.find(name);
  return it == tables.end() ? nullptr : &it->second;
}

std::vector<Relationship> SchemaCache::relationships(const std::string& parent,
                                                     const std::string& child) const {
  std::vector<Relationship> out;
  const Table* childTable = table(child);
  // join pairs put the parent's column first, whichever side holds the foreign key. With
  // orders.user_id referencing users.id, the parent users gets the pair (id, user_id), while
  // fkColumns still names user_id.
  auto add = [&](const ForeignKey& fk, Relationship::Cardinality cardinality,
                 const std::vector<std::string>& parentColumns,
                 const std::vector<std::string>& childColumns) {
    Relationship r;
    r.cardinality = cardinality;
    r.constraint = fk.name;
    r.parent = parent;
    r.child = child;
    r.fkColumns = fk.fromColumns;
    for (size_t i = 0; i < parentColumns.size(); ++i) r.join.emplace_back(parentColumns[i], childColumns[i]);
    out.push_back(std::move(r));
  };
  for (const auto& fk : foreignKeys) {
    // Two separate tests and no else: a table that references itself passes both and yields one
    // entry for each direction.
    if (fk.fromTable == parent && fk.toTable == child)
      add(fk, Relationship::Cardinality::ManyToOne, fk.fromColumns, fk.toColumns);
    // Seen from the referenced side, a parent has at most one child only if the referencing
    // columns are unique in the child. Views have no key constraints in PostgreSQL, so a view as
    // child counts as one-to-many.
    if (fk.toTable == parent && fk.fromTable == child)
      add(fk,
          childTable && childTable->isUnique(fk.fromColumns) ? Relationship::Cardinality::OneToOne
                                                             : Relationship::Cardinality::OneToMany,
          fk.toColumns, fk.fromColumns);
  }
  return out;
}

namespace {

std::vector<std::string> stringList(const json& j) {
  std::vector<std::string> out;
  // Anything but an array, null included, gives an empty list.
  if (j.is_array())
    for (const auto& v : j) out.push_back(v.get<std::string>());
  return out;
}

std::string str(const json& j, const char* key) {
  auto it = j.find(key);
  return it == j.end() || it->is_null() ? std::string() : it->get<std::string>();
}

}  // namespace

SchemaCache SchemaCache::fromIntrospection(const json& data, const std::string& schema) {
  SchemaCache cache;
  cache.schema = schema;
  for (const auto& t : data.value("tables", json::array())) {
    Table table;
    table.schema = schema;
    table.name = str(t, "name");
    table.isView = t.value("is_view", false);
    for (const auto& c : t.value("columns", json::array())) {
      Column col;
      col.name = str(c, "name");
      col.type = str(c, "type");
      col.nullable = c.value("nullable", true);
      col.hasDefault = c.value("has_default", false);
      col.generated = c.value("generated", false);
      table.columns.push_back(col);
    }
    for (const auto& k : t.value("keys", json::array())) {
      if (k.is_null()) continue;
      auto cols = stringList(k["columns"]);
      // The primary key is stored among uniqueKeys as well, so isUnique needs to search only that
      // list.
      if (str(k, "type") == "p") table.primaryKey = cols;
      table.uniqueKeys.push_back(cols);
    }
    cache.tables.emplace(table.name, std::move(table));
  }

  // Foreign keys whose both ends are exposed tables.
  std::vector<ForeignKey> all;
  // The query returns foreign keys of all schemas, and they are all kept at first, because an
  // exposed view may be built on tables of another schema.
  for (const auto& f : data.value("foreign_keys", json::array())) {
    ForeignKey fk;
    fk.name = str(f, "name");
    fk.fromSchema = str(f, "from_schema");
    fk.fromTable = str(f, "from_table");
    fk.fromColumns = stringList(f["from_columns"]);
    fk.toSchema = str(f, "to_schema");
    fk.toTable = str(f, "to_table");
    fk.toColumns = stringList(f["to_columns"]);
    // Ensures that both column lists have the same length, which relationships relies on when it
    // walks them with one index.
    if (fk.fromColumns.size() != fk.toColumns.size() || fk.fromColumns.empty()) continue;
    all.push_back(fk);
  }
  auto exposed = [&](const std::string& s, const std::string& t) {
    // Views are left out because they get derived keys further down. count comes before at, which
    // would throw for an unknown name.
    return s == schema && cache.tables.count(t) && !cache.tables.at(t).isView;
  };
  for (const auto& fk : all)
    if (exposed(fk.fromSchema, fk.fromTable) && exposed(fk.toSchema, fk.toTable))
      cache.foreignKeys.push_back(fk);

  // Simple views: a view column that is a base table column unchanged.
  std::vector<ViewColumnSource> sources;
  for (const auto& v : data.value("view_sources", json::array())) {
    if (v.is_null()) continue;
    // Filled by position, so the values must follow the field order of ViewColumnSource.
    sources.push_back({str(v, "view"), str(v, "column"), str(v, "base_schema"),
                       str(v, "base_table"), str(v, "base_column")});
  }
  // For a view and a base table, the view columns that show each base column.
  auto viewColumnsFor = [&](const std::string& view, const std::string& baseSchema,
                            const std::string& baseTable,
                            const std::vector<std::string>& baseCols)
      -> std::optional<std::vector<std::string>> {
    // The result keeps the order of baseCols, so it still pairs up with the columns at the other
    // end of the key. One column the view does not show gives nullopt, since joining on part of a
    // composite key would match wrong rows. If the view shows a column twice, the first source
    // counts.
    std::vector<std::string> out;
    for (const auto& bc : baseCols) {
      std::optional<std::string> found;
      for (const auto& s : sources)
        if (s.view == view && s.baseSchema == baseSchema && s.baseTable == baseTable && s.baseColumn == bc) {
          found = s.column;
          break;
        }
      if (!found) return std::nullopt;
      out.push_back(*found);
    }
    return out;
  };
  // A view has one source per column; the set makes sure the loops below visit it once.
  std::set<std::string> views;
  for (const auto& s : sources)
    if (cache.tables.count(s.view) && cache.tables.at(s.view).isView) views.insert(s.view);
  // Walks all and not cache.foreignKeys: that list lacks keys between unexposed tables, and the
  // derived keys are appended to it.
  for (const auto& fk : all) {
    bool fromExposed = exposed(fk.fromSchema, fk.fromTable);
    bool toExposed = exposed(fk.toSchema, fk.toTable);
    for (const auto& view : views) {
      // view over the referencing table
      if (auto cols = viewColumnsFor(view, fk.fromSchema, fk.fromTable, fk.fromColumns)) {
        if (toExposed) {
          // Only the referencing end is replaced, and the constraint name stays that of the base
          // key. If view v shows orders.user_id as uid, then orders.user_id to users.id becomes
          // v.uid to users.id.
          ForeignKey v = fk;
          v.fromSchema = schema;
          v.fromTable = view;
          v.fromColumns = *cols;
          cache.foreignKeys.push_back(v);
        }
        // Does not depend on toExposed: two views can be related even when both base tables are
        // hidden. other may be the same view, which covers a view over a table that references
        // itself.
        for (const auto& other : views) {
          if (auto tcols = viewColumnsFor(other, fk.toSchema, fk.toTable, fk.toColumns)) {
            ForeignKey v = fk;
            v.fromSchema = v.toSchema = schema;
            v.fromTable = view;
            v.fromColumns = *cols;
            v.toTable = other;
            v.toColumns = *tcols;
            cache.foreignKeys.push_back(v);
          }
        }
      }
      // view over the referenced table
      if (fromExposed) {
        // Only base tables are left as the referencing end here, as pairs of views were added
        // above.
        if (auto cols = viewColumnsFor(view, fk.toSchema, fk.toTable, fk.toColumns)) {
          ForeignKey v = fk;
          v.toSchema = schema;
          v.toTable = view;
          v.toColumns = *cols;
          cache.foreignKeys.push_back(v);
        }
      }
    }
  }

  for (const auto& f : data.value("functions", json::array())) {
    Function fn;
    fn.schema = schema;
    fn.name = str(f, "name");
    fn.returnType = str(f, "return_type");
    fn.returnsSet = f.value("returns_set", false);
    std::string kind = str(f, "return_kind");
    // A kind other than "void" and "composite" counts as scalar.
    fn.returns = kind == "void" ? Function::Returns::Void
                 : kind == "composite" ? Function::Returns::Composite
                                       : Function::Returns::Scalar;
    int defaults = f.value("n_defaults", 0);
    for (const auto& a : f.value("args", json::array())) {
      std::string mode = str(a, "mode");
      // Keeps what a caller passes: in, in-out and variadic arguments. Output columns belong to
      // the result and would shift the positions counted for the defaults below.
      if (mode != "i" && mode != "b" && mode != "v") continue;
      fn.args.push_back({str(a, "name"), str(a, "type"), false});
    }
    // PostgreSQL allows defaults only on the last input arguments, so their number is enough: with
    // 3 arguments and 2 defaults, indexes 2 and 1 are marked. The second bound keeps the index
    // from going below zero.
    for (int i = 0; i < defaults && i < static_cast<int>(fn.args.size()); ++i)
      fn.args[fn.args.size() - 1 - i].hasDefault = true;
    cache.functions.emplace(fn.name, fn);
  }
  return cache;
}

// Takes the schema name as $1 and returns one row with one text column. Key columns are aggregated
// by their position in the constraint, so from_columns and to_columns pair up by index. View
// sources are matched out of the stored rule text in pg_rewrite, which ties that part to
// PostgreSQL's internal layout; columns without an origin table, such as expressions, have 0 there
// and are left out.
const char* introspectionSql() {
  return R"SQL(
with tabs as (
  select c.oid, c.relname as name, c.relkind in ('v', 'm') as is_view
  from pg_class c join pg_namespace n on n.oid = c.relnamespace
  where n.nspname = $1 and c.relkind in ('r', 'v', 'm', 'f', 'p')
),
tables_json as (
  select coalesce(json_agg(json_build_object(
    'name', t.name,
    'is_view', t.is_view,
    'columns', (
      select coalesce(json_agg(json_build_object(
        'name', a.attname,
        'type', format_type(a.atttypid, a.atttypmod),
        'nullable', not a.attnotnull,
        'has_default', a.atthasdef,
        'generated', a.attgenerated <> '') order by a.attnum), '[]'::json)
      from pg_attribute a where a.attrelid = t.oid and a.attnum > 0 and not a.attisdropped),
    'keys', (
      select coalesce(json_agg(json_build_object(
        'type', con.contype,
        'columns', (select json_agg(a.attname order by k.ord)
                    from unnest(con.conkey) with ordinality k(attnum, ord)
                    join pg_attribute a on a.attrelid = con.conrelid and a.attnum = k.attnum))), '[]'::json)
      from pg_constraint con where con.conrelid = t.oid and con.contype in ('p', 'u'))
  )), '[]'::json) as j
  from tabs t
),
fks_json as (
  select coalesce(json_agg(json_build_object(
    'name', con.conname,
    'from_schema', fn.nspname, 'from_table', fc.relname,
    'from_columns', (select json_agg(a.attname order by k.ord)
                     from unnest(con.conkey) with ordinality k(attnum, ord)
                     join pg_attribute a on a.attrelid = con.conrelid and a.attnum = k.attnum),
    'to_schema', tn.nspname, 'to_table', tc.relname,
    'to_columns', (select json_agg(a.attname order by k.ord)
                   from unnest(con.confkey) with ordinality k(attnum, ord)
                   join pg_attribute a on a.attrelid = con.confrelid and a.attnum = k.attnum)
  )), '[]'::json) as j
  from pg_constraint con
  join pg_class fc on fc.oid = con.conrelid join pg_namespace fn on fn.oid = fc.relnamespace
  join pg_class tc on tc.oid = con.confrelid join pg_namespace tn on tn.oid = tc.relnamespace
  where con.contype = 'f'
),
view_json as (
  select coalesce(json_agg(json_build_object(
    'view', v.relname, 'column', va.attname,
    'base_schema', bn.nspname, 'base_table', bc.relname, 'base_column', ba.attname)), '[]'::json) as j
  from pg_class v
  join pg_namespace vn on vn.oid = v.relnamespace and vn.nspname = $1
  join pg_rewrite r on r.ev_class = v.oid
  cross join lateral regexp_matches(r.ev_action::text,
    ':resno (\d+) :resname (\S+) :ressortgroupref \d+ :resorigtbl (\d+) :resorigcol (\d+)', 'g') m
  join pg_attribute va on va.attrelid = v.oid and va.attnum = m[1]::int and va.attname = m[2]
  join pg_class bc on bc.oid = m[3]::oid
  join pg_namespace bn on bn.oid = bc.relnamespace
  join pg_attribute ba on ba.attrelid = bc.oid and ba.attnum = m[4]::int
  where v.relkind in ('v', 'm') and m[3]::oid <> 0
),
funcs_json as (
  select coalesce(json_agg(json_build_object(
    'name', p.proname,
    'return_type', format_type(p.prorettype, null),
    'returns_set', p.proretset,
    'return_kind', case when p.prorettype = 'void'::regtype then 'void'
                        when rt.typtype = 'c' or p.prorettype = 'record'::regtype then 'composite'
                        else 'scalar' end,
    'n_defaults', p.pronargdefaults,
    'args', (
      select coalesce(json_agg(json_build_object(
        'name', coalesce(a.name, ''), 'type', format_type(a.typ, null), 'mode', a.mode) order by a.ord), '[]'::json)
      from unnest(
        coalesce(p.proallargtypes, p.proargtypes::oid[]),
        coalesce(p.proargmodes, array_fill('i'::"char", array[cardinality(p.proargtypes::oid[])])),
        coalesce(p.proargnames, array_fill(''::text, array[cardinality(coalesce(p.proallargtypes, p.proargtypes::oid[]))]))
      ) with ordinality as a(typ, mode, name, ord))
  )), '[]'::json) as j
  from pg_proc p
  join pg_namespace n on n.oid = p.pronamespace and n.nspname = $1
  join pg_type rt on rt.oid = p.prorettype
  where p.prokind = 'f'
)
select json_build_object(
  'tables', (select j from tables_json),
  'foreign_keys', (select j from fks_json),
  'view_sources', (select j from view_json),
  'functions', (select j from funcs_json))::text
)SQL";
}

}  // namespace kg::rest
