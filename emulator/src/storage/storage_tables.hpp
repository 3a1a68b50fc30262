#pragma once
// The SQL of the storage API's own tables (storage_tables.sql beside this
// header, built into the emulator), which the schema set-up runs.

namespace kg::storage {

const char* tablesSql();

}  // namespace kg::storage
