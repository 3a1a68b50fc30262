-- recipe_favorite_counts: exact for every caller while many members mark and
-- unmark the same recipe, although each member sees only their own
-- favourites.
begin;
\ir helpers/callers.psql

select plan(13);

-- The counts as a caller sees them, one "recipe=count" per recipe.
create function pg_temp.counts_as(caller text) returns text
  language sql
as $$
  select tests.run_as(caller, $q$
    select coalesce(string_agg(recipe_id || '=' || count, ' ' order by recipe_id), '')
    from recipe_favorite_counts
    where recipe_id in ('{RA}', '{RB}', '{RX}')$q$)
$$;

-- The favourite count of recipe RX as the list read embeds it.
create function pg_temp.embedded_rx(caller text) returns text
  language sql
as $$
  select tests.run_as(caller, $q$
    select (select coalesce(json_agg(json_build_object('count', c.count)), '[]')
            from recipe_favorite_counts c where c.recipe_id = r.id)::text
    from recipes r where r.id = '{RX}'$q$)
$$;

create temporary table crowd (n integer primary key, id uuid not null);
insert into crowd select n, tests.new_member('Mitglied ' || n) from generate_series(1, 40) n;

select is(pg_temp.embedded_rx('visitor'), '[]',
          'a recipe nobody marked embeds an empty list');

-- 40 members mark RX, each as themselves.
select is((select count(*) from crowd
           where tests.run_as(id::text,
                   $$insert into favorites (user_id, recipe_id) values ('{me}', '{RX}') returning 1$$) = '1'),
          40::bigint, '40 members mark the same recipe');

select is(pg_temp.embedded_rx('visitor'), '[{"count" : 40}]', 'a visitor sees the count 40 as one element');
select is(pg_temp.embedded_rx('A'), '[{"count" : 40}]', 'a member who did not mark it sees 40 as well');
select is(tests.run_as('A', $$select count(*)::text from favorites where recipe_id = '{RX}'$$), '0',
          'while the member sees none of the favourites themselves');
select is(tests.run_as((select id::text from crowd where n = 1),
                       $$select count(*)::text from favorites where recipe_id = '{RX}'$$),
          '1', 'and a marking member sees only their own');

-- 15 unmark, 5 of them mark again, one tries twice.
select is((select count(*) from crowd
           where n <= 15
             and tests.run_as(id::text,
                   $$delete from favorites where user_id = '{me}' and recipe_id = '{RX}' returning 1$$) = '1'),
          15::bigint, '15 members unmark it');
select is((select count(*) from crowd
           where n <= 5
             and tests.run_as(id::text,
                   $$insert into favorites (user_id, recipe_id) values ('{me}', '{RX}') returning 1$$) = '1'),
          5::bigint, '5 of them mark it again');
select throws_ok(
  format('select tests.run_as(%L, %L)', (select id from crowd where n = 1),
         $$insert into favorites (user_id, recipe_id) values ('{me}', '{RX}') returning 1$$),
  '23505', null, 'marking the same recipe twice is refused');
select is(tests.run_as((select id::text from crowd where n = 20), $$
            with gone as (delete from favorites where user_id = '{A}' or recipe_id = '{RX}' returning 1)
            select count(*)::text from gone$$),
          '1', 'a member deleting every mark on the recipe removes only their own');

select is(pg_temp.embedded_rx('visitor'), '[{"count" : 29}]', 'the count is exactly 40 − 15 + 5 − 1');

-- Every caller sees the same counts, equal to the rows themselves.
select is(pg_temp.counts_as('visitor'),
          (select string_agg(recipe_id || '=' || n, ' ' order by recipe_id)
           from (select recipe_id, count(*) as n from favorites
                 where recipe_id in (tests.id('RA'), tests.id('RB'), tests.id('RX'))
                 group by recipe_id) f),
          'a visitor''s counts equal the favourite rows of each recipe');
select ok(pg_temp.counts_as('A') = pg_temp.counts_as('visitor')
          and pg_temp.counts_as('B') = pg_temp.counts_as('visitor'),
          'members A and B see the same counts as a visitor');

select * from finish();
rollback;
