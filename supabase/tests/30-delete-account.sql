-- delete_account: the member's account, profile, favourites and profile
-- picture go; recipes and comments stay, without author.
begin;
\ir helpers/callers.psql

select plan(31);

-- A also has sign-in records, which go with the account.
insert into auth.identities (provider_id, user_id, identity_data, provider)
values (tests.id('A')::text, tests.id('A'),
        jsonb_build_object('sub', tests.id('A'), 'email', 'member.a@test.invalid'), 'email');
insert into auth.sessions (id, user_id, created_at)
values ('5a000000-0000-4000-8000-00000000000a', tests.id('A'), now());
insert into auth.refresh_tokens (token, user_id, revoked, session_id)
values ('refresh-of-a', tests.id('A')::text, false, '5a000000-0000-4000-8000-00000000000a');

create temporary table parts_before as
  select (select count(*) from ingredients where recipe_id = tests.id('RA')) as ingredients,
         (select count(*) from steps where recipe_id = tests.id('RA')) as steps;

select throws_ok($$select tests.run_as('visitor', 'select delete_account()::text')$$,
                 '42501', null, 'a visitor cannot delete an account');
select throws_ok($$select tests.run_as('no-user', 'select delete_account()::text')$$,
                 '42501', null, 'a token without user deletes nothing');
select is((select count(*) from auth.users where id in (tests.id('A'), tests.id('B'))),
          2::bigint, 'refused deletions leave both accounts');

select lives_ok($$select tests.run_as('A', 'select delete_account()::text')$$,
                'member A deletes the own account');

-- Gone.
select is((select count(*) from auth.users where id = tests.id('A')), 0::bigint, 'the user is gone');
select is((select count(*) from auth.identities where user_id = tests.id('A')), 0::bigint, 'its identities are gone');
select is((select count(*) from auth.sessions where user_id = tests.id('A')), 0::bigint, 'its sessions are gone');
select is((select count(*) from auth.refresh_tokens where user_id = tests.id('A')::text), 0::bigint, 'its refresh tokens are gone');
select is((select count(*) from profiles where id = tests.id('A')), 0::bigint, 'the profile is gone');
select is((select count(*) from favorites where user_id = tests.id('A')), 0::bigint, 'the favourites are gone');
select is((select count(*) from storage.objects where bucket_id = 'avatars' and name like tests.id('A') || '/%'),
          0::bigint, 'the profile picture is gone');

-- Kept.
select results_eq(
  $$select title, author_id, image_path from recipes where id = tests.id('RA')$$,
  $$values ('Rezept von A', null::uuid, tests.id('A') || '/photo.png')$$,
  'the recipe stays, without author');
select results_eq(
  $$select (select count(*) from ingredients where recipe_id = tests.id('RA')),
           (select count(*) from steps where recipe_id = tests.id('RA'))$$,
  $$select ingredients, steps from parts_before$$,
  'the recipe keeps its ingredients and steps');
select is((select count(*) from storage.objects where bucket_id = 'recipe-images' and name = tests.id('A') || '/photo.png'),
          1::bigint, 'the recipe photo stays');
select results_eq(
  $$select content, author_id from comments where id = tests.id('CA')$$,
  $$values ('Kommentar von A', null::uuid)$$,
  'the comment stays, without author');
select is(tests.run_as('visitor', $$
            select format('%s / %s', r.title, coalesce(p.display_name, '(none)'))
            from recipes r left join profiles p on p.id = r.author_id
            where r.id = '{RA}'$$),
          'Rezept von A / (none)', 'a visitor reads the recipe with a null author');
select is(tests.run_as('B', $$
            select format('%s / %s', c.content, coalesce(p.display_name, '(none)'))
            from comments c left join profiles p on p.id = c.author_id
            where c.id = '{CA}'$$),
          'Kommentar von A / (none)', 'a member reads the comment with a null author');
select is(tests.run_as('visitor', $$select count::text from recipe_favorite_counts where recipe_id = '{RA}'$$),
          '1', 'favourites of others on the recipe still count');
select results_eq(
  $$select author_id from comments where id = tests.id('CB')$$,
  $$values (tests.id('B'))$$,
  'comments of others on the recipe keep their author');

-- What remains is nobody's to change: not B's, and not A's former token's.
select is(tests.outcome('B', $$update recipes set title = 'Übernommen' where id = '{RA}'$$),
          'none', 'another member cannot change the authorless recipe');
select is(tests.outcome('A', $$delete from recipes where id = '{RA}'$$),
          'none', 'a token of the deleted member cannot delete the recipe');
select is(tests.outcome('A', $$delete from comments where id = '{CA}'$$),
          'none', 'a token of the deleted member cannot delete the comment');

-- Nor can that token write anything new: not into the former folders (the
-- pictures would belong to nobody), not rows that name the member.
select is(tests.outcome('A', $$insert into storage.objects (bucket_id, name, owner) values ('avatars', '{A}/avatar.webp', '{A}')$$),
          'denied', 'a token of the deleted member cannot upload a profile picture');
select is(tests.outcome('A', $$insert into storage.objects (bucket_id, name, owner) values ('recipe-images', '{A}/neu.png', '{A}')$$),
          'denied', 'a token of the deleted member cannot upload a recipe photo');
select matches(tests.outcome('A', $$insert into profiles (id, display_name) values ('{A}', 'Wieder da')$$),
               '^error 23503', 'a token of the deleted member cannot make a new profile');
select matches(tests.outcome('A', $$insert into favorites (user_id, recipe_id) values ('{A}', '{RB}')$$),
               '^error 23503', 'a token of the deleted member cannot mark a favourite');
select matches(tests.outcome('A', $$insert into comments (recipe_id, author_id, content) values ('{RB}', '{A}', 'Noch da')$$),
               '^error 23503', 'a token of the deleted member cannot comment');
select is(tests.outcome('B', $$insert into storage.objects (bucket_id, name, owner) values ('avatars', '{me}/avatar.webp', '{me}')$$),
          'rows', 'a member who still has the account uploads as before');

-- Where the platform forbids deleting storage rows from SQL, the deletion
-- still succeeds and leaves the picture for the storage cleanup.
create function pg_temp.forbid_storage_delete() returns trigger
  language plpgsql
as $$
begin
  raise exception 'Direct deletion from storage tables is not allowed. Use the Storage API instead.'
    using errcode = '42501';
end
$$;
create trigger forbid_delete before delete on storage.objects
  for each statement execute function pg_temp.forbid_storage_delete();

set local client_min_messages = error;
select lives_ok($$select tests.run_as('B', 'select delete_account()::text')$$,
                'deletion succeeds where storage rows cannot be deleted from SQL');
select is((select count(*) from auth.users where id = tests.id('B')),
          0::bigint, 'then the account is gone');
select is((select count(*) from storage.objects where bucket_id = 'avatars' and name like tests.id('B') || '/%'),
          1::bigint, 'and the picture is left for the storage cleanup');

select * from finish();
rollback;
