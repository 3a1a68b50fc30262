-- The shape the app relies on: fields, relations for embedding, indexes for
-- every relation, row-level security everywhere, and the constraints that
-- keep data sound.
begin;

select plan(35);

-- Fields the app reads and writes, per table or view.
create temporary table expected_columns (tbl text, cols text[]);
insert into expected_columns values
  ('profiles', '{id,display_name,morvent_family_id,avatar_path,created_at,updated_at}'),
  ('morvent_families', '{id,name}'),
  ('invitation_codes', '{id,code,is_active}'),
  ('categories', '{id,name,sort_order}'),
  ('recipes', '{id,title,description,image_path,prep_time_minutes,servings,category_id,author_id,created_at,updated_at,allergens,is_vegan}'),
  ('ingredients', '{id,recipe_id,amount,unit,name,sort_order}'),
  ('steps', '{id,recipe_id,instruction,sort_order}'),
  ('recipe_tags', '{id,recipe_id,tag}'),
  ('recipe_utensils', '{id,recipe_id,name}'),
  ('favorites', '{id,user_id,recipe_id}'),
  ('comments', '{id,recipe_id,author_id,content,created_at}'),
  ('recipe_favorite_counts', '{recipe_id,count}');

select is(
  array(select c from unnest(e.cols) c
        where not exists (select from information_schema.columns i
                          where i.table_schema = 'public' and i.table_name = e.tbl
                            and i.column_name = c)),
  '{}'::text[], e.tbl || ' has every field')
from expected_columns e;

-- Relations, with what deleting the referenced row does. recipes.author_id
-- has exactly one relation (to profiles), so the author embeds unambiguously.
select results_eq(
  $$select format('%s.%s -> %s.%s on delete %s%s',
                  c.conrelid::regclass, a.attname, c.confrelid::regclass, fa.attname,
                  case c.confdeltype when 'c' then 'cascade' when 'n' then 'set null'
                       when 'a' then 'no action' when 'r' then 'restrict' else 'default' end,
                  case when c.conname = 'comments_author_profile_fk' then ' (' || c.conname || ')' else '' end)
           collate "C"
    from pg_constraint c
    join pg_attribute a on a.attrelid = c.conrelid and a.attnum = c.conkey[1]
    join pg_attribute fa on fa.attrelid = c.confrelid and fa.attnum = c.confkey[1]
    where c.contype = 'f' and c.connamespace = 'public'::regnamespace
    order by 1$$,
  $$values
    ('comments.author_id -> profiles.id on delete set null (comments_author_profile_fk)' collate "C"),
    ('comments.recipe_id -> recipes.id on delete cascade'),
    ('favorites.recipe_id -> recipes.id on delete cascade'),
    ('favorites.user_id -> auth.users.id on delete cascade'),
    ('ingredients.recipe_id -> recipes.id on delete cascade'),
    ('profiles.id -> auth.users.id on delete cascade'),
    ('profiles.morvent_family_id -> morvent_families.id on delete set null'),
    ('recipe_tags.recipe_id -> recipes.id on delete cascade'),
    ('recipe_utensils.recipe_id -> recipes.id on delete cascade'),
    ('recipes.author_id -> profiles.id on delete set null'),
    ('recipes.category_id -> categories.id on delete set null'),
    ('steps.recipe_id -> recipes.id on delete cascade')$$,
  'relations for embedding, and what deletion does to them');

select is(
  array(select format('%s.%s', c.conrelid::regclass, a.attname)
        from pg_constraint c
        join pg_attribute a on a.attrelid = c.conrelid and a.attnum = c.conkey[1]
        where c.contype = 'f' and c.connamespace = 'public'::regnamespace
          and not exists (select from pg_index i
                          where i.indrelid = c.conrelid and i.indkey[0] = c.conkey[1])
        order by 1),
  '{}'::text[], 'every relation has an index led by its column');

select ok(exists (select from pg_index i
                  join pg_attribute a on a.attrelid = i.indrelid and a.attnum = i.indkey[0]
                  where i.indrelid = 'public.recipes'::regclass and a.attname = 'created_at'),
          'recipes are indexed by creation time');

select is(
  array(select c.relname::text from pg_class c
        where c.relnamespace = 'public'::regnamespace and c.relkind = 'r'
          and not c.relrowsecurity
        order by 1),
  '{}'::text[], 'row-level security is on for every table');

-- Constraints: each statement must be refused with the given SQLSTATE.
insert into auth.users (id, email) values ('11111111-1111-4111-8111-111111111111', 'c@test.invalid');
insert into profiles (id, display_name) values ('11111111-1111-4111-8111-111111111111', 'Prüfer');
insert into recipes (id, title, author_id) values
  ('3a000000-0000-4000-8000-00000000000a', 'Prüfrezept', '11111111-1111-4111-8111-111111111111');
insert into recipe_tags (recipe_id, tag) values ('3a000000-0000-4000-8000-00000000000a', 'vegan');
insert into recipe_utensils (recipe_id, name) values ('3a000000-0000-4000-8000-00000000000a', 'Topf');
insert into favorites (user_id, recipe_id) values
  ('11111111-1111-4111-8111-111111111111', '3a000000-0000-4000-8000-00000000000a');

create temporary table refused (what text, stmt text, sqlstate text);
insert into refused values
  ('an empty title', $$insert into recipes (title) values ('')$$, '23514'),
  ('a title of blanks', $$insert into recipes (title) values ('   ')$$, '23514'),
  ('0 servings', $$insert into recipes (title, servings) values ('X', 0)$$, '23514'),
  ('a preparation time of 0', $$insert into recipes (title, prep_time_minutes) values ('X', 0)$$, '23514'),
  ('an empty ingredient name', $$insert into ingredients (recipe_id, name) values ('3a000000-0000-4000-8000-00000000000a', '')$$, '23514'),
  ('a negative ingredient position', $$insert into ingredients (recipe_id, name, sort_order) values ('3a000000-0000-4000-8000-00000000000a', 'Salz', -1)$$, '23514'),
  ('an empty instruction', $$insert into steps (recipe_id, instruction) values ('3a000000-0000-4000-8000-00000000000a', ' ')$$, '23514'),
  ('a negative step position', $$insert into steps (recipe_id, instruction, sort_order) values ('3a000000-0000-4000-8000-00000000000a', 'Rühren.', -1)$$, '23514'),
  ('an empty comment', $$insert into comments (recipe_id, author_id, content) values ('3a000000-0000-4000-8000-00000000000a', '11111111-1111-4111-8111-111111111111', '  ')$$, '23514'),
  ('an empty display name', $$update profiles set display_name = '' where id = '11111111-1111-4111-8111-111111111111'$$, '23514'),
  ('a second favourite of the same recipe', $$insert into favorites (user_id, recipe_id) values ('11111111-1111-4111-8111-111111111111', '3a000000-0000-4000-8000-00000000000a')$$, '23505'),
  ('a repeated tag', $$insert into recipe_tags (recipe_id, tag) values ('3a000000-0000-4000-8000-00000000000a', 'vegan')$$, '23505'),
  ('a repeated utensil', $$insert into recipe_utensils (recipe_id, name) values ('3a000000-0000-4000-8000-00000000000a', 'Topf')$$, '23505'),
  ('a profile without user', $$insert into profiles (id, display_name) values (gen_random_uuid(), 'Niemand')$$, '23503'),
  ('a comment on a recipe that does not exist', $$insert into comments (recipe_id, author_id, content) values (gen_random_uuid(), '11111111-1111-4111-8111-111111111111', 'Hallo')$$, '23503'),
  ('a second invitation code of the same text', $$insert into invitation_codes (code) values ('DOPPELT'), ('DOPPELT')$$, '23505');

select throws_ok(stmt, sqlstate, null, 'refuses ' || what) from refused;

select is(
  (select format('%s %s %s', r.created_at = now(), r.updated_at = now(), r.servings)
   from recipes r where r.id = '3a000000-0000-4000-8000-00000000000a'),
  't t 4', 'timestamps default to now, servings to 4');
select is(
  (select format('%s %s', r.allergens, r.is_vegan)
   from recipes r where r.id = '3a000000-0000-4000-8000-00000000000a'),
  '{} f', 'a recipe has no allergens and is not vegan unless marked');
select ok((select created_at = now() from favorites
           where recipe_id = '3a000000-0000-4000-8000-00000000000a'),
          'favourites get their time');

select * from finish();
rollback;
