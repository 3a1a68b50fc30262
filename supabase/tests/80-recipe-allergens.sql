-- Allergen marks and the vegan mark of recipes: which lists the check
-- lets in, how the create function and the row update write them, and the
-- migration applied to a database that already holds the demo data.
begin;
\ir helpers/callers.psql

select plan(35);

-- The check, on a direct write as the owner --------------------------------------

select lives_ok(format($$update recipes set allergens = %L where id = %L$$, l, tests.id('RA')),
                format('the list %s is stored', l))
from unnest(array[
  '{}',
  '{milk}',
  '{molluscs,gluten}',
  '{gluten,crustaceans,eggs,fish,peanuts,soy,milk,nuts,celery,mustard,sesame,sulphites,lupin,molluscs}'
]) as l;

select throws_ok(format($$update recipes set allergens = %L where id = %L$$, c.list, tests.id('RA')),
                 '23514', null, format('%s is refused', c.what))
from (values
  ('an unknown key', '{milk,pork}'),
  ('a name instead of a key', '{Milch}'),
  ('a key in other letter case', '{Milk}'),
  ('a key with blanks', '{" milk"}'),
  ('a key twice', '{milk,gluten,milk}'),
  ('a null element', '{milk,NULL}'),
  ('a list of lists', '{{milk},{eggs}}')
) as c(what, list);

select throws_ok(format($$update recipes set allergens = null where id = %L$$, tests.id('RA')),
                 '23502', null, 'no list at all is refused');
select throws_ok(format($$update recipes set is_vegan = null where id = %L$$, tests.id('RA')),
                 '23502', null, 'no vegan mark at all is refused');

select throws_ok(format($$update recipes set allergens = %L, is_vegan = true where id = %L$$, l, tests.id('RA')),
                 '23514', null, format('a vegan recipe with %s is refused', l))
from unnest(array['{milk}', '{eggs}', '{gluten,eggs,milk}']) as l;
select lives_ok(format($$update recipes set allergens = '{gluten,soy,nuts}', is_vegan = true where id = %L$$, tests.id('RA')),
                'a vegan recipe with gluten, soy and nuts is stored');

-- Creating ------------------------------------------------------------------------

select results_eq(
  format($$select allergens, is_vegan from recipes where id = %L::uuid$$,
         tests.run_as('A', format($$select create_recipe_with_related(p_title => 'Brot', p_servings => 4,
           p_ingredients => '[{"name": "Mehl"}]', p_steps => '[{"instruction": "Backen."}]'%s)$$, c.args))),
  format($$values (%L::text[], %L::boolean)$$, c.allergens, c.vegan),
  'create: ' || c.what)
from (values
  ('the allergens and the vegan mark are stored as given', $$, p_allergens => '{sesame,gluten}', p_is_vegan => true$$, '{sesame,gluten}', true),
  ('a caller that sends neither gets no allergens and not vegan', '', '{}', false),
  ('nulls count as no allergens and not vegan', ', p_allergens => null, p_is_vegan => null', '{}', false)
) as c(what, args, allergens, vegan);

select throws_ok(format($$select tests.run_as('A', %L)$$,
                        format($$select create_recipe_with_related(p_title => 'X', p_servings => 1, p_ingredients => '[{"name": "Salz"}]', p_steps => '[{"instruction": "Kochen."}]', p_allergens => %L)$$, l)),
                 '23514', null, format('create: the list %s is refused', l))
from unnest(array['{Eier}', '{eggs,eggs}', '{eggs,NULL}']) as l;
select tests.become('owner');
select throws_ok($$select tests.run_as('A', 'select create_recipe_with_related(p_title => ''X'', p_servings => 1, p_ingredients => ''[{"name": "Eier"}]'', p_steps => ''[{"instruction": "Kochen."}]'', p_allergens => ''{eggs}'', p_is_vegan => true)')$$,
                 '23514', null, 'create: a vegan recipe with eggs is refused');
select tests.become('owner');
select is((select count(*) from recipes where title = 'X'), 0::bigint, 'create: the refused recipes were not stored');

-- Updating: the author, through the row's policy --------------------------------

select is(tests.run_as('A', format($$with u as (update recipes set allergens = '{celery,mustard}', is_vegan = true where id = %L returning 1) select count(*)::text from u$$, tests.id('RA'))),
          '1', 'update: the author changes the marks of the own recipe');
select is(tests.run_as('B', format($$with u as (update recipes set allergens = '{}', is_vegan = false where id = %L returning 1) select count(*)::text from u$$, tests.id('RA'))),
          '0', 'update: another member changes nothing');
select results_eq(format($$select allergens, is_vegan from recipes where id = %L$$, tests.id('RA')),
                  $$values ('{celery,mustard}'::text[], true)$$,
                  'update: the marks are the author''s');
select is(tests.run_as('visitor', format($$select allergens::text || ' ' || is_vegan from recipes where id = %L$$, tests.id('RA'))),
          '{celery,mustard} true', 'a visitor reads the marks with the recipe');

-- The upgrade ------------------------------------------------------------------------
-- The database as it was before the migration, with the demo data and the
-- create function of the old signature (a stand-in body with its grants);
-- then the migration.

select tests.become('owner');
drop function create_recipe_with_related(text, text, text, integer, integer, uuid, jsonb, jsonb, jsonb, jsonb, text[], boolean);
alter table recipes drop column allergens, drop column is_vegan;
drop function private.is_allergen_list(text[]);
create function public.create_recipe_with_related(
  p_title text, p_description text default null, p_image_path text default null,
  p_prep_time_minutes integer default null, p_servings integer default 4,
  p_category_id uuid default null, p_ingredients jsonb default '[]', p_steps jsonb default '[]',
  p_tags jsonb default '[]', p_utensils jsonb default '[]'
) returns uuid language sql security definer set search_path = '' as $$ select null::uuid $$;
revoke all on function public.create_recipe_with_related(text, text, text, integer, integer, uuid, jsonb, jsonb, jsonb, jsonb) from public, anon;
grant execute on function public.create_recipe_with_related(text, text, text, integer, integer, uuid, jsonb, jsonb, jsonb, jsonb) to authenticated, service_role;

create temporary table before_migration as select * from recipes;

\ir ../migrations/20261231100000_recipe_allergens.sql

select set_eq($$select id, title, description, image_path, prep_time_minutes, servings, category_id, author_id, created_at, updated_at from recipes$$,
              $$select id, title, description, image_path, prep_time_minutes, servings, category_id, author_id, created_at, updated_at from before_migration$$,
              'upgrade: every recipe keeps its row');
select is((select count(*) from recipes where allergens <> '{}' or is_vegan), 0::bigint,
          'upgrade: the recipes there were have no allergens and are not vegan');
select is(array(select p.oid::regprocedure::text from pg_proc p where p.proname = 'create_recipe_with_related'),
          array['create_recipe_with_related(text,text,text,integer,integer,uuid,jsonb,jsonb,jsonb,jsonb,text[],boolean)'],
          'upgrade: only the create function with the new parameters is left');
select results_eq($$select p.prosecdef, p.proconfig, p.proacl::text[] from pg_proc p where p.proname = 'create_recipe_with_related'$$,
                  $$select p.prosecdef, p.proconfig, p.proacl::text[] from pg_proc p where p.proname = 'update_recipe_related'$$,
                  'upgrade: the create function runs as its owner, with an empty search path and the grants of the other recipe function');
select is(tests.outcome('visitor', $$select create_recipe_with_related(p_title => 'Neu', p_servings => 2, p_ingredients => '[{"name": "Salz"}]', p_steps => '[{"instruction": "Kochen."}]')$$),
          'denied', 'upgrade: a visitor still may not create recipes');
select results_eq(format($$select allergens, is_vegan from recipes where id = %L::uuid$$,
                         tests.run_as('A', $$select create_recipe_with_related(p_title => 'Neu', p_servings => 2, p_ingredients => '[{"name": "Salz"}]', p_steps => '[{"instruction": "Kochen."}]', p_tags => '[]', p_utensils => '[]')$$)),
                  $$values ('{}'::text[], false)$$,
                  'upgrade: a member creates a recipe the old way and it has no marks');

select * from finish();
rollback;
