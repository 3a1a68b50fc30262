/*
 * Brings a database up to the project's schema and records what was applied. applySchema() works
 * in a fixed order: bookkeeping table, platform file, storage tables, migrations, seed, demo
 * images. applyFile() runs a file and inserts its record in one transaction, so a failed step
 * leaves no mark and is tried again next time. Platform and seed are tracked by name in
 * _emulator.setup_steps, migrations by version in supabase_migrations.schema_migrations.
 */
#include "db/migrations.hpp"

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "common/log.hpp"
#include "storage/demo_images.hpp"
#include "storage/storage_tables.hpp"

namespace fs = std::filesystem;

namespace kg {
namespace {

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool stepApplied(pg::Connection& c, const std::string& name) {
  return c.exec("select 1 from _emulator.setup_steps where name = $1", {name}).rows() > 0;
}

// Runs the file and record(its text) in one transaction.
void applyFile(pg::Connection& c, const fs::path& file, const std::string& what,
               const std::function<void(const std::string&)>& record) {
  std::string sql = readFile(file);
  try {
    pg::transaction(c, [&] {
      // The form of exec without parameters goes through PQexec, which accepts many statements in
      // one string.
      c.exec(sql);
      record(sql);
    });
  } catch (const pg::Error& e) {
    std::string msg = what + " " + file.string() + " failed: " + e.what();
    if (!e.detail.empty()) msg += " (" + e.detail + ")";
    throw std::runtime_error(msg + "; nothing of it was applied");
  }
  logLine("emulator: applied " + file.string());
}

}  // namespace

void applySchema(pg::Connection& c, const fs::path& projectDir) {
  c.exec("set client_min_messages = warning");
  c.exec(
      "create schema if not exists _emulator;"
      "revoke all on schema _emulator from public;"
      "create table if not exists _emulator.setup_steps ("
      "  name text primary key, applied_at timestamptz not null default now())");

  fs::path platform = projectDir / "emulator" / "platform" / "platform.sql";
  if (!stepApplied(c, "platform")) {
    if (!fs::exists(platform)) throw std::runtime_error("the platform stand-in " + platform.string() + " is missing");
    applyFile(c, platform, "platform stand-in", [&](const std::string&) {
      c.exec("insert into _emulator.setup_steps(name) values ('platform')");
    });
  }
  c.exec(storage::tablesSql());

  c.exec(
      "create schema if not exists supabase_migrations;"
      "create table if not exists supabase_migrations.schema_migrations ("
      "  version text primary key, statements text[], name text)");
  fs::path migrations = projectDir / "supabase" / "migrations";
  std::vector<fs::path> files;
  if (fs::exists(migrations))
    for (auto& e : fs::directory_iterator(migrations))
      if (e.is_regular_file() && e.path().extension() == ".sql") files.push_back(e.path());
  // Paths sort as text, so 10_x.sql would run before 9_x.sql; version prefixes need equal width.
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    std::string stem = f.stem().string();
    auto underscore = stem.find('_');
    // 20240101_add_users gives version 20240101 and name add_users. Without an underscore the
    // whole stem is the version and the name is empty.
    std::string version = stem.substr(0, underscore);
    std::string name = underscore == std::string::npos ? std::string() : stem.substr(underscore + 1);
    // Only the version is compared: editing a migration that is already recorded has no effect.
    if (c.exec("select 1 from supabase_migrations.schema_migrations where version = $1", {version}).rows() > 0)
      continue;
    applyFile(c, f, "migration", [&](const std::string& content) {
      // The whole file text is stored as a single array element, not split into statements.
      c.exec("insert into supabase_migrations.schema_migrations(version, name, statements) "
             "values ($1, $2, array[$3])",
             {version, name, content});
    });
  }

  fs::path seed = projectDir / "supabase" / "seed.sql";
  // The seed runs after the migrations because it fills their tables, and once per database.
  if (fs::exists(seed) && !stepApplied(c, "seed")) {
    applyFile(c, seed, "seed", [&](const std::string&) {
      c.exec("insert into _emulator.setup_steps(name) values ('seed')");
    });
  }
  storeDemoImages(c);
}

}  // namespace kg
