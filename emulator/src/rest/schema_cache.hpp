#pragma once
// What the REST interface knows about the exposed schema: tables and views
// with their columns and keys, foreign keys (also through simple views) and
// functions. Built once from one introspection query; the building from its
// JSON answer is pure so it can be tested without a database.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "rest/api_error.hpp"

namespace kg::rest {

struct Column {
  std::string name;
  std::string type;
  bool nullable = true;
  bool hasDefault = false;
  bool generated = false;
};

struct Table {
  std::string schema;
  std::string name;
  bool isView = false;
  std::vector<Column> columns;
  std::vector<std::string> primaryKey;
  std::vector<std::vector<std::string>> uniqueKeys;  // including the primary key

  const Column* column(const std::string& n) const;
  bool isUnique(const std::vector<std::string>& cols) const;
};

struct ForeignKey {
  std::string name;
  std::string fromSchema, fromTable;
  std::vector<std::string> fromColumns;
  std::string toSchema, toTable;
  std::vector<std::string> toColumns;
};

struct FunctionArg {
  std::string name;
  std::string type;
  bool hasDefault = false;
};

struct Function {
  std::string schema;
  std::string name;
  std::vector<FunctionArg> args;  // input arguments only
  std::string returnType;
  bool returnsSet = false;
  enum class Returns { Scalar, Composite, Void } returns = Returns::Scalar;
};

// One way a table reaches another for embedding.
struct Relationship {
  enum class Cardinality { ManyToOne, OneToMany, OneToOne };
  Cardinality cardinality;
  std::string constraint;                                // foreign key name
  std::vector<std::pair<std::string, std::string>> join; // (parent column, child column)
  std::vector<std::string> fkColumns;                    // the referencing side's columns
  std::string parent, child;
  bool toOne() const { return cardinality != Cardinality::OneToMany; }
};

struct ViewColumnSource {
  std::string view, column;
  std::string baseSchema, baseTable, baseColumn;
};

class SchemaCache {
 public:
  std::string schema = "public";
  std::map<std::string, Table> tables;
  std::vector<ForeignKey> foreignKeys;  // between exposed tables/views only
  std::multimap<std::string, Function> functions;

  const Table* table(const std::string& name) const;
  std::vector<Relationship> relationships(const std::string& parent,
                                          const std::string& child) const;

  // Builds the cache from the introspection answer. Foreign keys between
  // base tables are carried over to the simple views whose columns come
  // straight from the key's columns.
  static SchemaCache fromIntrospection(const json& data, const std::string& schema = "public");
};

// The introspection query: one row, one JSON column; $1 is the schema.
const char* introspectionSql();

}  // namespace kg::rest
