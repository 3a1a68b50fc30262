-- The demo data that local runs, the emulator and the interface tests rely
-- on: members with known passwords, invitation codes, enough Morvent
-- families for paging, and recipes of every kind with their photos.
begin;
\ir helpers/callers.psql

select plan(23);

select results_eq(
  $$select u.email::text, u.raw_user_meta_data ->> 'display_name', p.display_name,
           u.email_confirmed_at is not null,
           u.encrypted_password = extensions.crypt(d.pw, u.encrypted_password),
           (u.raw_user_meta_data ->> 'morvent_family_id')::uuid is not distinct from p.morvent_family_id,
           exists (select from auth.identities i where i.user_id = u.id and i.provider = 'email')
    from (values ('a0000000-0000-4000-8000-000000000001'::uuid, 'KellenDemo1'),
                 ('a0000000-0000-4000-8000-000000000002', 'KellenDemo2'),
                 ('a0000000-0000-4000-8000-000000000003', 'KellenDemo3')) as d(id, pw)
    join auth.users u on u.id = d.id
    join profiles p on p.id = u.id
    order by u.email$$,
  $$values ('anna@kellenglanz.test', 'Anna Beispiel', 'Anna Beispiel', true, true, true, true),
           ('ben@kellenglanz.test', 'Ben Muster', 'Ben Muster', true, true, true, true),
           ('clara@kellenglanz.test', 'Clara Probe', 'Clara Probe', true, true, true, true)$$,
  'three confirmed demo members with their passwords, metadata, profile and identity');
select ok((select bool_and(encrypted_password like '$2_$%') from auth.users
           where email like '%@kellenglanz.test'),
          'demo passwords are stored as bcrypt hashes');

select is(tests.run_as('visitor', $$select is_invitation_code_valid('MORVENT2026')::text$$),
          'true', 'MORVENT2026 is a valid invitation code');
select is(tests.run_as('visitor', $$select is_invitation_code_valid('MORVENT2020')::text$$),
          'false', 'MORVENT2020 is not');
select ok((select not is_active from invitation_codes where code = 'MORVENT2020'),
          'MORVENT2020 exists, inactive');

select cmp_ok((select count(*) from morvent_families), '>=', 1250::bigint, 'at least 1250 Morvent families');
select cmp_ok(tests.run_as('visitor', $$select count(*)::text from (select * from morvent_families order by name offset 1000 limit 1000) p$$)::integer,
              '>=', 250, 'a visitor reads a second page of 1000 families');

select cmp_ok((select count(*) from categories), '>=', 8::bigint, 'categories of a recipe collection');
select is((select count(distinct sort_order) from categories), (select count(*) from categories),
          'each category has its own position');

select cmp_ok((select count(*) from recipes where author_id::text like 'a0000000-%'), '>=', 40::bigint,
              'at least 40 demo recipes');
select is((select count(*) from recipes r
           where r.author_id::text like 'a0000000-%' and not exists (select from ingredients i where i.recipe_id = r.id)
              or r.author_id::text like 'a0000000-%' and not exists (select from steps s where s.recipe_id = r.id)),
          0::bigint, 'every demo recipe has ingredients and steps');
select ok((select count(*) filter (where image_path is null) > 0
              and count(*) filter (where description is null) > 0
              and count(*) filter (where prep_time_minutes is null) > 0
              and count(*) filter (where category_id is null) > 0
           from recipes),
          'some recipes lack a photo, a description, a time or a category');
select cmp_ok((select count(distinct unit) from ingredients), '>=', 10::bigint,
              'ingredients in many units');
select ok((select count(*) filter (where (unit = 'g' and amount > 1000) or unit = 'kg') > 0
              and count(*) filter (where (unit = 'l' and amount < 1) or (unit = 'ml' and amount >= 1000)) > 0
              and count(*) filter (where amount is null) > 0
           from ingredients),
          'amounts that convert between units, and ingredients without amount');
select ok((select count(*) >= 10 from recipe_tags) and (select count(*) >= 10 from recipe_utensils),
          'tags and utensils');
select ok((select count(*) >= 10 from favorites) and (select count(*) >= 10 from comments),
          'favourites and comments');

select is(
  (select count(*) from recipes r
   where r.image_path is not null and r.author_id::text like 'a0000000-%'
     and (r.image_path !~ ('^' || r.author_id || '/demo-[0-9]+\.png$')
          or not exists (select from storage.objects o
                         where o.bucket_id = 'recipe-images' and o.name = r.image_path
                           and o.owner = r.author_id
                           and o.metadata ->> 'mimetype' = 'image/png'))),
  0::bigint, 'each photo is <author>/demo-<n>.png with its storage row in recipe-images');
select is(
  (select count(*) from recipes r
   where r.image_path is not null and r.author_id::text like 'a0000000-%'
     and not exists (select from storage.objects o
                     where o.bucket_id = 'recipe-images'
                       and o.name = regexp_replace(r.image_path, '\.png$', '.card.webp')
                       and o.owner = r.author_id
                       and o.metadata ->> 'mimetype' = 'image/webp')),
  0::bigint, 'beside each photo its card variant <author>/demo-<n>.card.webp');
select is(
  (select count(*) from storage.objects o
   where o.bucket_id = 'recipe-images' and o.name like 'a0000000-%'
     and not exists (select from recipes r
                     where o.name in (r.image_path, regexp_replace(r.image_path, '\.png$', '.card.webp')))),
  0::bigint, 'no demo photo or card variant without its recipe');

select ok((select count(*) filter (where is_vegan) >= 10
              and count(*) filter (where allergens = '{}' and not is_vegan) = 0
              and count(*) filter (where cardinality(allergens) >= 3) >= 10
           from recipes where author_id::text like 'a0000000-%'),
          'every demo recipe is marked: many vegan, many with several allergens');
select is(array(select r.title from recipes r
                where r.author_id::text like 'a0000000-%'
                  and r.is_vegan is distinct from exists (select from recipe_tags t where t.recipe_id = r.id and t.tag = 'vegan')
                  and r.title <> 'Obstsalat'
                order by 1),
          '{}'::text[], 'the demo recipes tagged vegan are the ones marked vegan (and the untagged fruit salad)');

select is(tests.run_as('visitor', $$
  select count(*)::text from recipes r
  left join categories c on c.id = r.category_id
  left join profiles p on p.id = r.author_id
  left join recipe_favorite_counts f on f.recipe_id = r.id$$),
  (select count(*)::text from recipes),
  'a visitor reads the whole list with its embeddings');
select is(tests.run_as('visitor', $$
  select string_agg(p.display_name, ', ' order by p.display_name)
  from (select distinct author_id from recipes where author_id::text like 'a0000000-%') r
  join profiles p on p.id = r.author_id$$),
  'Anna Beispiel, Ben Muster, Clara Probe', 'all three demo members have published recipes');

select * from finish();
rollback;
