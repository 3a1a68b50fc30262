#pragma once
// Bringing a database's schema up to date, each step applied once and
// recorded, so a start after the first applies only what is new.
#include <filesystem>

#include "db/pg.hpp"

namespace kg {

// Applies what is not applied yet, each in its own transaction: the
// platform stand-in, the migrations in name order, the seed (the storage
// API's own tables are brought up to date on every run); then stores
// generated pictures for seeded objects that have no bytes.
void applySchema(pg::Connection& conn, const std::filesystem::path& projectDir);

}  // namespace kg
