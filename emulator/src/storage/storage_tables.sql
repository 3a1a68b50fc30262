-- The storage API's own tables, in the emulator's schema _emulator: the
-- bytes of each stored object, beside the object's row in storage.objects so
-- both commit together. Run on every start, after the platform stand-in;
-- every statement tolerates what already exists.

create table if not exists _emulator.object_data (
  object_id uuid primary key references storage.objects(id) on delete cascade,
  data bytea not null);

-- The storage API connects as supabase_storage_admin.
grant usage on schema _emulator to supabase_storage_admin;
grant select, insert, update, delete on _emulator.object_data to supabase_storage_admin;
