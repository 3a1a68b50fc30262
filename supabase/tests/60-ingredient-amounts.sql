-- Ingredient amounts: null, zero and positive amounts are kept, negative
-- ones refused, through the recipe functions and a direct write alike; and
-- the check's migration applies to a database that already holds recipes,
-- negative amounts among them.
begin;
\ir helpers/callers.psql

select plan(13);

select lives_ok(format($$insert into ingredients (recipe_id, amount, name) values (%L, %s, 'Salz')$$, tests.id('RA'), a),
                format('an amount of %s is stored', a))
from unnest(array['null', '0', '0.5', '1000']) as a;

select throws_ok(format($$insert into ingredients (recipe_id, amount, name) values (%L, %s, 'Salz')$$, tests.id('RA'), a),
                 '23514', null, format('an amount of %s is refused', a))
from unnest(array['-1', '-0.001']) as a;

select throws_ok(format($$update ingredients set amount = -amount where recipe_id = %L$$, tests.id('RA')),
                 '23514', null, 'an amount turned negative is refused');

select throws_ok($$select tests.run_as('A', 'select create_recipe_with_related(p_title => ''Neu'', p_servings => 2, p_ingredients => ''[{"amount": -2, "name": "Eier"}]'', p_steps => ''[{"instruction": "Kochen."}]'', p_tags => ''[]'', p_utensils => ''[]'')')$$,
                 '23514', null, 'a new recipe with a negative amount is refused');
select tests.become('owner');

select throws_ok($$select tests.run_as('A', 'select update_recipe_related(p_recipe_id => ''{RA}'', p_ingredients => ''[{"amount": -0.5, "unit": "l", "name": "Milch"}]'', p_steps => ''[{"instruction": "Kochen."}]'', p_tags => ''[]'', p_utensils => ''[]'')')$$,
                 '23514', null, 'replacing the ingredients with a negative amount is refused');
select tests.become('owner');

select is((select string_agg(coalesce(amount::text, 'null') || ' ' || coalesce(unit, '') || ' ' || name, ', ' order by sort_order, name)
           from ingredients where recipe_id = tests.id('RA')),
          '100 g Mehl, null  Salz, 0  Salz, 0.5  Salz, 1000  Salz',
          'the refused writes left the recipe''s ingredients as they were');

-- The database as it was before the check, with the demo data and a few
-- negative amounts; then the migration.
alter table ingredients drop constraint ingredients_amount_not_negative;
create temporary table before_check as
select id, amount, unit, name from ingredients;
update ingredients set amount = -amount where id in (select id from ingredients where amount > 0 order by id limit 3);
insert into ingredients (recipe_id, amount, unit, name) values (tests.id('RB'), -1.5, 'kg', 'Probekartoffeln');

\ir ../migrations/20261230110000_ingredient_amounts_not_negative.sql

select is((select count(*) from ingredients where amount < 0), 0::bigint, 'the migration leaves no negative amount');

select set_eq($$select id, amount, unit, name from ingredients where name <> 'Probekartoffeln'$$,
              $$select id, amount, unit, name from before_check$$,
              'every ingredient keeps its amount without the sign, unit and name');
select is((select amount from ingredients where name = 'Probekartoffeln'), 1.5, 'a stored -1.5 becomes 1.5');
select * from finish();
rollback;
