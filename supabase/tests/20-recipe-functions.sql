-- create_recipe_with_related and update_recipe_related: what they write,
-- the defaults of left-out parameters, and what they refuse.
begin;
\ir helpers/callers.psql

select plan(50);

insert into public.categories (id, name, sort_order)
values ('c1000000-0000-4000-8000-000000000001', 'Testkategorie', 999);

create temporary table made (label text primary key, id uuid not null);
create temporary table recipes_before as
  select count(*) as n from public.recipes;

-- Creation with every parameter -------------------------------------------------

insert into made select 'full', tests.run_as('A', $$
  select create_recipe_with_related(
    p_title => 'Linsensuppe',
    p_description => 'Wärmt an kalten Tagen.',
    p_image_path => '{A}/1700000000000-abc.png',
    p_prep_time_minutes => 40,
    p_servings => 6,
    p_category_id => 'c1000000-0000-4000-8000-000000000001',
    p_ingredients => '[{"amount": 1.5, "unit": "kg", "name": "Linsen", "sort_order": 0},
                       {"amount": null, "unit": null, "name": "Salz", "sort_order": 1},
                       {"amount": 0.25, "unit": "l", "name": "Brühe", "sort_order": 2}]',
    p_steps => '[{"instruction": "Kochen.", "sort_order": 0},
                 {"instruction": "Würzen.", "sort_order": 1}]',
    p_tags => '[{"tag": "vegan"}, {"tag": "Suppe"}, {"tag": "suppe"}]',
    p_utensils => '[{"name": "Topf"}, {"name": "Kelle"}]')
$$)::uuid;

select results_eq(
  $$select title, description, image_path, prep_time_minutes, servings, category_id, author_id
    from recipes where id = (select id from made where label = 'full')$$,
  $$values ('Linsensuppe', 'Wärmt an kalten Tagen.', tests.id('A') || '/1700000000000-abc.png',
            40, 6, 'c1000000-0000-4000-8000-000000000001'::uuid, tests.id('A'))$$,
  'create: the recipe row holds every parameter and the caller as author');
select is((select created_at from recipes where id = (select id from made where label = 'full')),
          now(), 'create: created_at is set by the service');
select results_eq(
  $$select amount, unit, name, sort_order from ingredients
    where recipe_id = (select id from made where label = 'full') order by sort_order$$,
  $$values (1.5::numeric, 'kg', 'Linsen', 0), (null, null, 'Salz', 1), (0.25, 'l', 'Brühe', 2)$$,
  'create: ingredients with amounts, units and order');
select results_eq(
  $$select instruction, sort_order from steps
    where recipe_id = (select id from made where label = 'full') order by sort_order$$,
  $$values ('Kochen.', 0), ('Würzen.', 1)$$,
  'create: steps in order');
select set_eq(
  $$select tag from recipe_tags
    where recipe_id = (select id from made where label = 'full')$$,
  $$values ('vegan'), ('Suppe'), ('suppe')$$,
  'create: tags, letter case counting');
select set_eq(
  $$select name from recipe_utensils where recipe_id = (select id from made where label = 'full')$$,
  $$values ('Topf'), ('Kelle')$$,
  'create: utensils');

-- Left-out parameters ------------------------------------------------------------

insert into made select 'title-only', tests.run_as('B', $$
  select create_recipe_with_related(p_title => 'Nur ein Titel')
$$)::uuid;

select results_eq(
  $$select description, image_path, prep_time_minutes, servings, category_id, author_id
    from recipes where id = (select id from made where label = 'title-only')$$,
  $$values (null::text, null::text, null::integer, 4, null::uuid, tests.id('B'))$$,
  'left out: no description, photo, time or category; 4 servings; the caller as author');
select is(
  (select (select count(*) from ingredients where recipe_id = m.id)
        + (select count(*) from steps where recipe_id = m.id)
        + (select count(*) from recipe_tags where recipe_id = m.id)
        + (select count(*) from recipe_utensils where recipe_id = m.id)
   from made m where label = 'title-only'),
  0::bigint, 'left out: lists default to empty');

insert into made select 'empty-values', tests.run_as('A', $$
  select create_recipe_with_related(
    p_title => 'Leere Angaben', p_description => '   ', p_image_path => '',
    p_prep_time_minutes => 0, p_servings => 1,
    p_ingredients => '[{"name": "Wasser"}, {"name": "Salz", "amount": 1, "unit": "Prise"}]',
    p_steps => '[{"instruction": "Erst."}, {"instruction": "Dann."}]',
    p_tags => null, p_utensils => '[]')
$$)::uuid;

select results_eq(
  $$select description, image_path, prep_time_minutes from recipes
    where id = (select id from made where label = 'empty-values')$$,
  $$values (null::text, null::text, null::integer)$$,
  'blank description, empty photo path and 0 minutes are stored as nothing');
select results_eq(
  $$select name, sort_order from ingredients
    where recipe_id = (select id from made where label = 'empty-values') order by sort_order$$,
  $$values ('Wasser', 0), ('Salz', 1)$$,
  'a missing sort_order takes the position in the list (ingredients)');
select results_eq(
  $$select instruction, sort_order from steps
    where recipe_id = (select id from made where label = 'empty-values') order by sort_order$$,
  $$values ('Erst.', 0), ('Dann.', 1)$$,
  'a missing sort_order takes the position in the list (steps)');
select is((select count(*) from recipe_tags
           where recipe_id = (select id from made where label = 'empty-values')),
          0::bigint, 'a null list counts as empty');
select is(json_typeof(to_json((select id from made where label = 'full'))), 'string',
          'the new id travels as one JSON string');

-- Refusals of creation -------------------------------------------------------------
-- Each case names the arguments and the expected SQLSTATE.

create temporary table create_refusals (what text, caller text, args text, sqlstate text);
insert into create_refusals values
  ('a visitor', 'visitor', $$p_title => 'X'$$, '42501'),
  ('a token without user', 'no-user', $$p_title => 'X'$$, '42501'),
  ('a blank title', 'A', $$p_title => '   '$$, '23514'),
  ('no title', 'A', $$p_title => null$$, '23502'),
  ('0 servings', 'A', $$p_title => 'X', p_servings => 0$$, '23514'),
  ('servings null', 'A', $$p_title => 'X', p_servings => null$$, '23502'),
  ('a negative time', 'A', $$p_title => 'X', p_prep_time_minutes => -5$$, '23514'),
  ('an unknown category', 'A', $$p_title => 'X', p_category_id => '99999999-0000-4000-8000-000000000000'$$, '23503'),
  ('ingredients that are no list', 'A', $$p_title => 'X', p_ingredients => '{"name": "Salz"}'$$, '22023'),
  ('steps that are no list', 'A', $$p_title => 'X', p_steps => '"Kochen."'$$, '22023'),
  ('a list element that is no object', 'A', $$p_title => 'X', p_tags => '["vegan"]'$$, '22023'),
  ('an amount that is no number', 'A', $$p_title => 'X', p_ingredients => '[{"name": "Salz", "amount": "viel"}]'$$, '22023'),
  ('an ingredient without name', 'A', $$p_title => 'X', p_ingredients => '[{"amount": 1}]'$$, '23502'),
  ('a blank ingredient name', 'A', $$p_title => 'X', p_ingredients => '[{"name": " "}]'$$, '23514'),
  ('a blank instruction', 'A', $$p_title => 'X', p_steps => '[{"instruction": ""}]'$$, '23514'),
  ('a negative sort order', 'A', $$p_title => 'X', p_steps => '[{"instruction": "Kochen.", "sort_order": -1}]'$$, '23514'),
  ('the same tag twice', 'A', $$p_title => 'X', p_tags => '[{"tag": "vegan"}, {"tag": "vegan"}]'$$, '23505'),
  ('the same utensil twice', 'A', $$p_title => 'X', p_utensils => '[{"name": "Topf"}, {"name": "Topf"}]'$$, '23505');

select throws_ok(
  format('select tests.run_as(%L, %L)', caller,
         'select create_recipe_with_related(' || args || ')'),
  sqlstate, null, 'create refuses ' || what)
from create_refusals;

select throws_ok(
  format('select tests.run_as(%L, %L)', tests.new_member('Ohne Profil', false),
         $$select create_recipe_with_related(p_title => 'X')$$),
  '23503', 'a profile is needed before publishing recipes',
  'create refuses a member without profile, saying why');

select is((select count(*) from recipes) - (select n from recipes_before),
          3::bigint, 'refused creations leave no recipe behind');

-- Replacing the parts of a recipe -----------------------------------------------------

select lives_ok(format('select tests.run_as(%L, %L)', 'A', $$
  select update_recipe_related(
    p_recipe_id => '{RA}',
    p_ingredients => '[{"amount": 2, "unit": "EL", "name": "Öl", "sort_order": 0},
                       {"amount": 500, "unit": "g", "name": "Nudeln", "sort_order": 1}]',
    p_steps => '[{"instruction": "Neu kochen.", "sort_order": 0}]',
    p_tags => '[{"tag": "neu"}]',
    p_utensils => '[]')::text
$$), 'update: the author replaces the lists');
select results_eq(
  $$select amount, unit, name, sort_order from ingredients where recipe_id = tests.id('RA') order by sort_order$$,
  $$values (2::numeric, 'EL', 'Öl', 0), (500, 'g', 'Nudeln', 1)$$,
  'update: the ingredients are exactly the new list');
select results_eq(
  $$select instruction from steps where recipe_id = tests.id('RA')$$,
  $$values ('Neu kochen.')$$, 'update: the steps are exactly the new list');
select results_eq(
  $$select tag from recipe_tags where recipe_id = tests.id('RA')$$,
  $$values ('neu')$$, 'update: the tags are exactly the new list');
select is((select count(*) from recipe_utensils where recipe_id = tests.id('RA')),
          0::bigint, 'update: an empty list removes all utensils');

select lives_ok(format('select tests.run_as(%L, %L)', 'A', $$
  select update_recipe_related(p_recipe_id => '{RA}', p_tags => '[]')::text
$$), 'update with only the tags');
select results_eq(
  $$select (select count(*) from ingredients where recipe_id = tests.id('RA')),
           (select count(*) from steps where recipe_id = tests.id('RA')),
           (select count(*) from recipe_tags where recipe_id = tests.id('RA'))$$,
  $$values (2::bigint, 1::bigint, 0::bigint)$$,
  'update: left-out lists keep their rows');

create temporary table update_refusals (what text, caller text, args text, sqlstate text);
insert into update_refusals values
  ('a member who is not the author', 'B', $$p_recipe_id => '{RA}', p_ingredients => '[{"name": "Fremd"}]'$$, '42501'),
  ('a visitor', 'visitor', $$p_recipe_id => '{RA}', p_ingredients => '[{"name": "Fremd"}]'$$, '42501'),
  ('a token without user', 'no-user', $$p_recipe_id => '{RA}', p_ingredients => '[{"name": "Fremd"}]'$$, '42501'),
  ('an unknown recipe', 'A', $$p_recipe_id => '99999999-0000-4000-8000-000000000000', p_tags => '[]'$$, 'P0002'),
  ('no recipe id', 'A', $$p_recipe_id => null, p_tags => '[]'$$, 'P0002'),
  ('a bad step after good ingredients', 'A', $$p_recipe_id => '{RA}', p_ingredients => '[{"name": "Fremd"}]', p_steps => '[{"instruction": " "}]'$$, '23514'),
  ('a list that is no list', 'A', $$p_recipe_id => '{RA}', p_ingredients => '[{"name": "Fremd"}]', p_utensils => '"Topf"'$$, '22023');

select throws_ok(
  format('select tests.run_as(%L, %L)', caller,
         'select update_recipe_related(' || args || ')::text'),
  sqlstate, null, 'update refuses ' || what)
from update_refusals;

select results_eq(
  $$select name from ingredients where recipe_id = tests.id('RA') order by sort_order$$,
  $$values ('Öl'), ('Nudeln')$$,
  'refused updates change nothing');

-- Rights of the functions themselves -----------------------------------------------------

select results_eq(
  $$select format('%s definer=%s %s', p.proname, p.prosecdef, array_to_string(p.proconfig, ',')) collate "default"
    from pg_proc p join pg_namespace n on n.oid = p.pronamespace
    where n.nspname = 'public'
      and p.proname in ('create_recipe_with_related', 'update_recipe_related', 'delete_account')
    order by p.proname$$,
  $$values ('create_recipe_with_related definer=t search_path=""'),
           ('delete_account definer=t search_path=""'),
           ('update_recipe_related definer=t search_path=""')$$,
  'the functions run with their owner''s rights and a fixed search_path');
select function_returns('public', 'create_recipe_with_related', 'uuid',
                        'create_recipe_with_related returns the id');

select * from finish();
rollback;
