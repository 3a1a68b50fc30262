-- Who may do what: every table, view, function and both picture buckets,
-- read, insert, update and delete, for a visitor and two members A and B;
-- then every column of every table read alone, and every bucket for each
-- operation the storage policies decide.
-- One row per statement, with the expected outcome for each caller
-- (tests.outcome in helpers/callers.psql). Statements are written from A's
-- side: "{A}" is member A, "{me}" the caller.
begin;
\ir helpers/callers.psql

create temporary table matrix (
  seq serial,
  what text not null,
  stmt text not null,
  visitor text not null,
  a text not null,
  b text not null,
  prep text
);

insert into matrix (what, stmt, visitor, a, b, prep) values
-- Reference data: read by all, written by none.
('read Morvent families', 'select * from morvent_families', 'rows', 'rows', 'rows', null),
('add a Morvent family', 'insert into morvent_families (name) values (''Testhain'')', 'denied', 'denied', 'denied', null),
('rename Morvent families', 'update morvent_families set name = name || ''x''', 'denied', 'denied', 'denied', null),
('delete Morvent families', 'delete from morvent_families', 'denied', 'denied', 'denied', null),
('read categories', 'select * from categories order by sort_order', 'rows', 'rows', 'rows', null),
('add a category', 'insert into categories (name) values (''Neu'')', 'denied', 'denied', 'denied', null),
('rename categories', 'update categories set name = name || ''x''', 'denied', 'denied', 'denied', null),
('delete categories', 'delete from categories', 'denied', 'denied', 'denied', null),

-- Invitation codes: nobody reads them; the check function answers for one
-- exact code, and only the auth service calls the sign-up hook.
('find an active invitation code', 'select id from invitation_codes where code = ''TESTCODE-ACTIVE'' and is_active = true', 'denied', 'denied', 'denied', null),
('list invitation codes', 'select code from invitation_codes', 'denied', 'denied', 'denied', null),
('read invitation codes beyond the checked columns', 'select * from invitation_codes', 'denied', 'denied', 'denied', null),
('check an active invitation code', 'select 1 where is_invitation_code_valid(''TESTCODE-ACTIVE'')', 'rows', 'rows', 'rows', null),
('check an inactive invitation code', 'select 1 where is_invitation_code_valid(''TESTCODE-OLD'')', 'none', 'none', 'none', null),
('call the sign-up hook', 'select before_user_created_hook(''{}'')', 'denied', 'denied', 'denied', null),
('add an invitation code', 'insert into invitation_codes (code) values (''NEU'')', 'denied', 'denied', 'denied', null),
('activate invitation codes', 'update invitation_codes set is_active = true', 'denied', 'denied', 'denied', null),
('delete invitation codes', 'delete from invitation_codes', 'denied', 'denied', 'denied', null),

-- Profiles.
('read name and picture of A', 'select display_name, avatar_path from profiles where id = ''{A}''', 'rows', 'rows', 'rows', null),
('read the whole profile of A', 'select * from profiles where id = ''{A}''', 'denied', 'rows', 'rows', null),
('create the own profile', 'insert into profiles (id, display_name, morvent_family_id) values (''{me}'', ''Neu'', null)', 'denied', 'rows', 'rows', 'delete from profiles where id = ''{me}'''),
('create the profile of A', 'insert into profiles (id, display_name) values (''{A}'', ''Fremd'')', 'denied', 'rows', 'denied', 'delete from profiles where id = ''{A}'''),
('change the own profile', 'update profiles set display_name = ''Neu'', morvent_family_id = null, avatar_path = null, updated_at = now() where id = ''{me}''', 'denied', 'rows', 'rows', null),
('change the profile of A', 'update profiles set display_name = ''Fremd'' where id = ''{A}''', 'denied', 'rows', 'none', null),
('move the own profile to another id', 'update profiles set id = ''{B}'' where id = ''{me}''', 'denied', 'denied', 'denied', null),
('delete the own profile', 'delete from profiles where id = ''{me}''', 'denied', 'denied', 'denied', null),

-- Recipes with what a list or detail read embeds.
('read recipes with author, category and counts',
 'select r.*, c.name, p.display_name, p.avatar_path, f.count from recipes r left join categories c on c.id = r.category_id left join profiles p on p.id = r.author_id left join recipe_favorite_counts f on f.recipe_id = r.id where r.id = ''{RA}''',
 'rows', 'rows', 'rows', null),
('insert a recipe directly', 'insert into recipes (title, servings, author_id) values (''Neu'', 2, ''{me}'')', 'denied', 'denied', 'denied', null),
('change the recipe of A', 'update recipes set title = ''Neu'', description = null, image_path = null, prep_time_minutes = 5, servings = 3, category_id = null, updated_at = now() where id = ''{RA}''', 'denied', 'rows', 'none', null),
('mark the allergens of the recipe of A', 'update recipes set allergens = ''{gluten,milk}'', is_vegan = false where id = ''{RA}''', 'denied', 'rows', 'none', null),
('hand the recipe of A to B', 'update recipes set author_id = ''{B}'' where id = ''{RA}''', 'denied', 'denied', 'denied', null),
('backdate the recipe of A', 'update recipes set created_at = now() - interval ''1 year'' where id = ''{RA}''', 'denied', 'denied', 'denied', null),
('delete the recipe of A', 'delete from recipes where id = ''{RA}''', 'denied', 'rows', 'none', null),

('read ingredients', 'select * from ingredients where recipe_id = ''{RA}''', 'rows', 'rows', 'rows', null),
('insert an ingredient', 'insert into ingredients (recipe_id, name) values (''{RA}'', ''Salz'')', 'denied', 'denied', 'denied', null),
('change an ingredient', 'update ingredients set name = ''Salz'' where recipe_id = ''{RA}''', 'denied', 'denied', 'denied', null),
('delete ingredients', 'delete from ingredients where recipe_id = ''{RA}''', 'denied', 'denied', 'denied', null),
('read steps', 'select * from steps where recipe_id = ''{RA}''', 'rows', 'rows', 'rows', null),
('insert a step', 'insert into steps (recipe_id, instruction) values (''{RA}'', ''Rühren.'')', 'denied', 'denied', 'denied', null),
('change a step', 'update steps set instruction = ''Rühren.'' where recipe_id = ''{RA}''', 'denied', 'denied', 'denied', null),
('delete steps', 'delete from steps where recipe_id = ''{RA}''', 'denied', 'denied', 'denied', null),
('read tags', 'select * from recipe_tags where recipe_id = ''{RA}''', 'rows', 'rows', 'rows', null),
('insert a tag', 'insert into recipe_tags (recipe_id, tag) values (''{RA}'', ''neu'')', 'denied', 'denied', 'denied', null),
('change a tag', 'update recipe_tags set tag = ''neu'' where recipe_id = ''{RA}''', 'denied', 'denied', 'denied', null),
('delete tags', 'delete from recipe_tags where recipe_id = ''{RA}''', 'denied', 'denied', 'denied', null),
('read utensils', 'select * from recipe_utensils where recipe_id = ''{RA}''', 'rows', 'rows', 'rows', null),
('insert a utensil', 'insert into recipe_utensils (recipe_id, name) values (''{RA}'', ''Topf'')', 'denied', 'denied', 'denied', null),
('change a utensil', 'update recipe_utensils set name = ''Topf'' where recipe_id = ''{RA}''', 'denied', 'denied', 'denied', null),
('delete utensils', 'delete from recipe_utensils where recipe_id = ''{RA}''', 'denied', 'denied', 'denied', null),

-- Favourite counts: readable by all, not writable.
('read favourite counts', 'select count from recipe_favorite_counts where recipe_id = ''{RA}''', 'rows', 'rows', 'rows', null),
('insert into favourite counts', 'insert into recipe_favorite_counts (recipe_id, count) values (''{RA}'', 99)', 'read-only', 'read-only', 'read-only', null),
('change favourite counts', 'update recipe_favorite_counts set count = 99', 'read-only', 'read-only', 'read-only', null),
('delete favourite counts', 'delete from recipe_favorite_counts', 'read-only', 'read-only', 'read-only', null),

-- Favourites: private to their member.
('read the favourites of A', 'select * from favorites where user_id = ''{A}''', 'denied', 'rows', 'none', null),
('mark a favourite for oneself', 'insert into favorites (user_id, recipe_id) values (''{me}'', ''{RX}'')', 'denied', 'rows', 'rows', null),
('mark a favourite for A', 'insert into favorites (user_id, recipe_id) values (''{A}'', ''{RX}'')', 'denied', 'rows', 'denied', null),
('move a favourite of A', 'update favorites set recipe_id = ''{RX}'' where user_id = ''{A}''', 'denied', 'denied', 'denied', null),
('unmark a favourite of A', 'delete from favorites where user_id = ''{A}'' and recipe_id = ''{RB}''', 'denied', 'rows', 'none', null),

-- Comments: members read all, write and delete their own.
('read comments', 'select * from comments where recipe_id = ''{RA}''', 'denied', 'rows', 'rows', null),
('read comments with their author', 'select c.*, p.display_name, p.avatar_path from comments c left join profiles p on p.id = c.author_id where c.id = ''{CA}''', 'denied', 'rows', 'rows', null),
('write a comment as oneself', 'insert into comments (recipe_id, author_id, content) values (''{RA}'', ''{me}'', ''Lecker'')', 'denied', 'rows', 'rows', null),
('write a comment as A', 'insert into comments (recipe_id, author_id, content) values (''{RA}'', ''{A}'', ''Lecker'')', 'denied', 'rows', 'denied', null),
('edit the comment of A', 'update comments set content = ''Anders'' where id = ''{CA}''', 'denied', 'denied', 'denied', null),
('delete the comment of A', 'delete from comments where id = ''{CA}''', 'denied', 'rows', 'none', null),

-- Remote functions.
('create a recipe', 'select create_recipe_with_related(p_title => ''Neu'', p_servings => 2, p_ingredients => ''[{"name": "Salz", "sort_order": 0}]'', p_steps => ''[{"instruction": "Kochen.", "sort_order": 0}]'', p_tags => ''[]'', p_utensils => ''[]'')', 'denied', 'rows', 'rows', null),
('replace the parts of the recipe of A', 'select update_recipe_related(p_recipe_id => ''{RA}'', p_ingredients => ''[{"name": "Salz"}]'', p_steps => ''[{"instruction": "Kochen."}]'', p_tags => ''[]'', p_utensils => ''[]'')', 'denied', 'rows', 'denied', null),
('delete the own account', 'select delete_account()', 'denied', 'rows', 'rows', null),
('write recipe parts directly', 'select private.write_recipe_parts(''{RA}'', ''[]'', null, null, null)', 'denied', 'denied', 'denied', null),
('call the signed-in check directly', 'select private.signed_in_user()', 'denied', 'denied', 'denied', null),

-- Recipe photos: members write only inside their own folder.
('see the photo row of A', 'select * from storage.objects where bucket_id = ''recipe-images'' and name = ''{A}/photo.png''', 'none', 'rows', 'none', null),
('upload a photo into the own folder', 'insert into storage.objects (bucket_id, name, owner) values (''recipe-images'', ''{me}/neu.png'', ''{me}'')', 'denied', 'rows', 'rows', null),
('upload a photo into the folder of A', 'insert into storage.objects (bucket_id, name, owner) values (''recipe-images'', ''{A}/neu.png'', ''{me}'')', 'denied', 'rows', 'denied', null),
('upload a photo outside any folder', 'insert into storage.objects (bucket_id, name, owner) values (''recipe-images'', ''neu.png'', ''{me}'')', 'denied', 'denied', 'denied', null),
('overwrite the photo of A', 'update storage.objects set metadata = ''{}'' where bucket_id = ''recipe-images'' and name = ''{A}/photo.png''', 'none', 'none', 'none', null),
('remove the photo of A', 'delete from storage.objects where bucket_id = ''recipe-images'' and name = ''{A}/photo.png''', 'none', 'rows', 'none', null),

-- Profile pictures.
('see the picture row of A', 'select * from storage.objects where bucket_id = ''avatars'' and name = ''{A}/avatar.png''', 'none', 'rows', 'none', null),
('upload a picture into the own folder', 'insert into storage.objects (bucket_id, name, owner) values (''avatars'', ''{me}/avatar.webp'', ''{me}'')', 'denied', 'rows', 'rows', null),
('upload a picture into the folder of A', 'insert into storage.objects (bucket_id, name, owner) values (''avatars'', ''{A}/avatar.webp'', ''{me}'')', 'denied', 'rows', 'denied', null),
('overwrite the picture of A', 'update storage.objects set metadata = ''{}'', updated_at = now() where bucket_id = ''avatars'' and name = ''{A}/avatar.png''', 'none', 'rows', 'none', null),
('rename the picture of A into the folder of B', 'update storage.objects set name = ''{B}/avatar.png'' where bucket_id = ''avatars'' and name = ''{A}/avatar.png''', 'none', 'denied', 'none', 'delete from storage.objects where bucket_id = ''avatars'' and name = ''{B}/avatar.png'''),
('remove the picture of A', 'delete from storage.objects where bucket_id = ''avatars'' and name = ''{A}/avatar.png''', 'none', 'rows', 'none', null),

-- Other buckets and the buckets themselves.
('upload into the own folder of another bucket', 'insert into storage.objects (bucket_id, name, owner) values (''private-test'', ''{me}/x.png'', ''{me}'')', 'denied', 'denied', 'denied', null),
('read buckets', 'select * from storage.buckets', 'none', 'none', 'none', null),
('create a bucket', 'insert into storage.buckets (id, name, public) values (''neu'', ''neu'', true)', 'denied', 'denied', 'denied', null),
('change a bucket', 'update storage.buckets set file_size_limit = null', 'none', 'none', 'none', null),
('delete a bucket', 'delete from storage.buckets where id = ''private-test''', 'none', 'none', 'none', null),

-- The platform's user table stays out of reach.
('read users', 'select * from auth.users', 'denied', 'denied', 'denied', null),
('change users', 'update auth.users set email = ''x@test.invalid''', 'denied', 'denied', 'denied', null),
('delete users', 'delete from auth.users', 'denied', 'denied', 'denied', null);

-- Columns: which columns of each table a visitor and a member may read at
-- all ('{*}': every column, '{}': none); rows are the policies' business.
-- Every column of every table and view of these schemas is probed by
-- itself, so a grant of one more column shows up as well as a lost one.
create temporary table readable_columns (tbl text primary key, visitor text[] not null, member text[] not null);
insert into readable_columns values
  ('public.morvent_families', '{*}', '{*}'),
  ('public.categories', '{*}', '{*}'),
  ('public.invitation_codes', '{}', '{}'),
  ('public.profiles', '{id,display_name,avatar_path}', '{*}'),
  ('public.recipes', '{*}', '{*}'),
  ('public.ingredients', '{*}', '{*}'),
  ('public.steps', '{*}', '{*}'),
  ('public.recipe_tags', '{*}', '{*}'),
  ('public.recipe_utensils', '{*}', '{*}'),
  ('public.recipe_favorite_counts', '{*}', '{*}'),
  ('public.favorites', '{}', '{*}'),
  ('public.comments', '{}', '{*}'),
  ('storage.buckets', '{*}', '{*}'),
  ('storage.objects', '{*}', '{*}'),
  ('auth.users', '{}', '{}'),
  ('auth.identities', '{}', '{}'),
  ('auth.sessions', '{}', '{}'),
  ('auth.refresh_tokens', '{}', '{}');

create temporary table probed_columns as
select n.nspname || '.' || c.relname as tbl, a.attname::text as col,
       format('select %I from %I.%I limit 1', a.attname, n.nspname, c.relname) as stmt,
       c.oid, a.attnum
from pg_class c
join pg_namespace n on n.oid = c.relnamespace
join pg_attribute a on a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped
where n.nspname in ('public', 'storage', 'auth') and c.relkind in ('r', 'p', 'v', 'm', 'f')
  -- the test tool's own views
  and not exists (select from pg_depend d where d.classid = 'pg_class'::regclass and d.objid = c.oid and d.deptype = 'e');

-- Storage: every bucket for every operation the policies decide, each on
-- member A's own object <A>/probe.png of that bucket, from A's side.
create temporary table bucket_matrix (
  seq serial,
  bucket text not null,
  what text not null,
  stmt text not null,
  visitor text not null,
  a text not null,
  b text not null
);
insert into bucket_matrix (bucket, what, stmt, visitor, a, b)
select e.bucket, o.what, replace(o.stmt, '{bucket}', e.bucket), e.visitor, e.a, e.b
from (values
  ('read', 'select * from storage.objects where bucket_id = ''{bucket}'' and name = ''{A}/probe.png'''),
  ('upload', 'insert into storage.objects (bucket_id, name, owner) values (''{bucket}'', ''{A}/neu.png'', ''{me}'')'),
  ('overwrite', 'update storage.objects set metadata = ''{}'', updated_at = now() where bucket_id = ''{bucket}'' and name = ''{A}/probe.png'''),
  ('remove', 'delete from storage.objects where bucket_id = ''{bucket}'' and name = ''{A}/probe.png''')
) as o(what, stmt)
join (values
  ('recipe-images', 'read', 'none', 'rows', 'none'),
  ('recipe-images', 'upload', 'denied', 'rows', 'denied'),
  ('recipe-images', 'overwrite', 'none', 'none', 'none'),
  ('recipe-images', 'remove', 'none', 'rows', 'none'),
  ('avatars', 'read', 'none', 'rows', 'none'),
  ('avatars', 'upload', 'denied', 'rows', 'denied'),
  ('avatars', 'overwrite', 'none', 'rows', 'none'),
  ('avatars', 'remove', 'none', 'rows', 'none'),
  ('private-test', 'read', 'none', 'none', 'none'),
  ('private-test', 'upload', 'denied', 'denied', 'denied'),
  ('private-test', 'overwrite', 'none', 'none', 'none'),
  ('private-test', 'remove', 'none', 'none', 'none')
) as e(bucket, what, visitor, a, b) using (what)
order by e.bucket, o.what;

insert into storage.objects (bucket_id, name, owner, owner_id, metadata)
select b.id, tests.id('A') || '/probe.png', tests.id('A'), tests.id('A')::text, '{"mimetype": "image/png"}'
from storage.buckets b;

-- Each storage policy on its own, on every bucket: a policy's condition
-- evaluated for A's own object of each bucket, by A and by B. The combined
-- outcomes above can hide one policy behind another (a removal also needs
-- the reading policy), so a condition lost from one policy shows only here.
create temporary table policy_probe as
select * from storage.objects where name = tests.id('A') || '/probe.png';
grant select on policy_probe to anon, authenticated;

create temporary table policy_matrix (policy text not null, clause text not null, buckets text[] not null, primary key (policy, clause));
insert into policy_matrix values
  ('Members read their own pictures', 'using', '{recipe-images,avatars}'),
  ('Members upload into their own folder', 'with check', '{recipe-images,avatars}'),
  ('Members overwrite their own profile picture', 'using', '{avatars}'),
  ('Members overwrite their own profile picture', 'with check', '{avatars}'),
  ('Members remove their own pictures', 'using', '{recipe-images,avatars}');

create temporary table policy_clauses as
select p.policyname::text as policy, c.clause, c.expr
from pg_policies p
cross join lateral (values ('using', p.qual), ('with check', p.with_check)) as c(clause, expr)
where p.schemaname = 'storage' and p.tablename = 'objects' and c.expr is not null;

select plan((select count(*)::integer * 3 from matrix)
            + (select count(*)::integer * 2 from probed_columns) + 1
            + (select count(*)::integer * 3 from bucket_matrix) + 1
            + (select count(*)::integer * 2 from policy_clauses cross join storage.buckets) + 1);

select is(tests.outcome(c.caller, m.stmt, m.prep), c.expected,
          format('%s: %s', c.caller, m.what))
from matrix m
cross join lateral (values ('visitor', m.visitor), ('A', m.a), ('B', m.b)) as c(caller, expected)
order by m.seq, c.caller <> 'visitor', c.caller;

select is(array(select distinct tbl from probed_columns except select tbl from readable_columns order by 1),
          '{}'::text[], 'every table and view has its readable columns listed');

select is(case when o in ('rows', 'none') then 'readable' else o end,
          case when '*' = any(r.allowed) or p.col = any(r.allowed) then 'readable' else 'denied' end,
          format('%s: read %s.%s', c.caller, p.tbl, p.col))
from probed_columns p
cross join (values ('visitor'), ('A')) as c(caller)
left join readable_columns rc on rc.tbl = p.tbl
cross join lateral (select case c.caller when 'visitor' then rc.visitor else rc.member end as allowed) as r
cross join lateral tests.outcome(c.caller, p.stmt) as o
order by p.oid, p.attnum, c.caller <> 'visitor';

select is(array(select id from storage.buckets order by 1),
          array(select distinct bucket from bucket_matrix order by 1),
          'every bucket has its storage rows listed');

select is(tests.outcome(c.caller, m.stmt), c.expected,
          format('%s: %s in %s', c.caller, m.what, m.bucket))
from bucket_matrix m
cross join lateral (values ('visitor', m.visitor), ('A', m.a), ('B', m.b)) as c(caller, expected)
order by m.seq, c.caller <> 'visitor', c.caller;

select is(array(select policy || ' (' || clause || ')' from policy_clauses order by 1),
          array(select policy || ' (' || clause || ')' from policy_matrix order by 1),
          'every storage policy has its buckets listed');

select is(tests.run_as(c.caller, format('select coalesce((%s), false) from pg_temp.policy_probe where bucket_id = %L', pc.expr, b.id)),
          (c.caller = 'A' and b.id = any(pm.buckets))::text,
          format('%s: %s (%s) in %s', c.caller, pc.policy, pc.clause, b.id))
from policy_clauses pc
left join policy_matrix pm using (policy, clause)
cross join storage.buckets b
cross join (values ('A'), ('B')) as c(caller)
order by pc.policy, pc.clause, b.id, c.caller;

select * from finish();
rollback;
