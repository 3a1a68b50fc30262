-- Remote functions of the app: creating a recipe with all its parts,
-- replacing the parts of an existing recipe, and deleting one's account.
--
-- They run with the rights of their owner (ingredients, steps, tags and
-- utensils have no write privileges for members), so each checks its caller
-- itself. search_path is empty: every name inside is schema-qualified.

create schema if not exists private;
revoke all on schema private from public;

-- The caller's user id; refuses a caller whose token names no user.
create function private.signed_in_user() returns uuid
  language plpgsql stable
  set search_path = ''
as $$
declare
  v_user uuid := auth.uid();
begin
  if v_user is null then
    raise exception 'not signed in' using errcode = '42501';
  end if;
  return v_user;
end
$$;

revoke all on function private.signed_in_user() from public;

-- Writes the given lists of a recipe's parts, each replacing what the recipe
-- had. A null list leaves that part alone. Elements are JSON objects:
--   ingredients {amount, unit, name, sort_order}, steps {instruction,
--   sort_order}, tags {tag}, utensils {name}.
-- A missing sort_order takes the element's position (counted from 0).
create function private.write_recipe_parts(
  p_recipe_id uuid,
  p_ingredients jsonb,
  p_steps jsonb,
  p_tags jsonb,
  p_utensils jsonb
) returns void
  language plpgsql
  set search_path = ''
as $$
declare
  v_list record;
begin
  for v_list in
    select * from (values
      ('p_ingredients', p_ingredients), ('p_steps', p_steps),
      ('p_tags', p_tags), ('p_utensils', p_utensils)) as l(param, items)
    where items is not null and jsonb_typeof(items) <> 'null'
  loop
    if jsonb_typeof(v_list.items) <> 'array' then
      raise exception '% must be a JSON array', v_list.param
        using errcode = '22023';
    end if;
    if exists (select from jsonb_array_elements(v_list.items) e
               where jsonb_typeof(e) <> 'object') then
      raise exception 'every element of % must be a JSON object', v_list.param
        using errcode = '22023';
    end if;
  end loop;

  if jsonb_typeof(p_ingredients) = 'array' and exists (
       select from jsonb_array_elements(p_ingredients) e
       where coalesce(jsonb_typeof(e -> 'amount'), 'null') not in ('number', 'null')) then
    raise exception 'amount of an ingredient must be a number or null'
      using errcode = '22023';
  end if;

  if p_ingredients is not null and jsonb_typeof(p_ingredients) = 'array' then
    delete from public.ingredients where recipe_id = p_recipe_id;
    insert into public.ingredients (recipe_id, amount, unit, name, sort_order)
    select p_recipe_id,
           (e ->> 'amount')::numeric,
           nullif(e ->> 'unit', ''),
           e ->> 'name',
           coalesce((e ->> 'sort_order')::integer, (n - 1)::integer)
    from jsonb_array_elements(p_ingredients) with ordinality as t(e, n);
  end if;

  if p_steps is not null and jsonb_typeof(p_steps) = 'array' then
    delete from public.steps where recipe_id = p_recipe_id;
    insert into public.steps (recipe_id, instruction, sort_order)
    select p_recipe_id,
           e ->> 'instruction',
           coalesce((e ->> 'sort_order')::integer, (n - 1)::integer)
    from jsonb_array_elements(p_steps) with ordinality as t(e, n);
  end if;

  if p_tags is not null and jsonb_typeof(p_tags) = 'array' then
    delete from public.recipe_tags where recipe_id = p_recipe_id;
    insert into public.recipe_tags (recipe_id, tag)
    select p_recipe_id, e ->> 'tag'
    from jsonb_array_elements(p_tags) with ordinality as t(e, n)
    order by n;
  end if;

  if p_utensils is not null and jsonb_typeof(p_utensils) = 'array' then
    delete from public.recipe_utensils where recipe_id = p_recipe_id;
    insert into public.recipe_utensils (recipe_id, name)
    select p_recipe_id, e ->> 'name'
    from jsonb_array_elements(p_utensils) with ordinality as t(e, n)
    order by n;
  end if;
end
$$;

revoke all on function private.write_recipe_parts(uuid, jsonb, jsonb, jsonb, jsonb) from public;

-- Creates a recipe with its parts in one transaction; the caller becomes
-- its author. Left-out parameters: no description, photo, time or
-- category, 4 servings, empty lists. A preparation time of 0 is stored as
-- no time. Returns the new recipe's id.
create function public.create_recipe_with_related(
  p_title text,
  p_description text default null,
  p_image_path text default null,
  p_prep_time_minutes integer default null,
  p_servings integer default 4,
  p_category_id uuid default null,
  p_ingredients jsonb default '[]',
  p_steps jsonb default '[]',
  p_tags jsonb default '[]',
  p_utensils jsonb default '[]'
) returns uuid
  language plpgsql
  security definer
  set search_path = ''
as $$
declare
  v_user uuid := private.signed_in_user();
  v_recipe_id uuid;
begin
  if not exists (select from public.profiles where id = v_user) then
    raise exception 'a profile is needed before publishing recipes'
      using errcode = '23503',
            hint = 'Create the profile row of the signed-in member first.';
  end if;

  insert into public.recipes
    (title, description, image_path, prep_time_minutes, servings, category_id, author_id)
  values (
    p_title,
    case when btrim(coalesce(p_description, '')) = '' then null else p_description end,
    nullif(p_image_path, ''),
    nullif(p_prep_time_minutes, 0),
    p_servings,
    p_category_id,
    v_user)
  returning id into v_recipe_id;

  perform private.write_recipe_parts(
    v_recipe_id,
    coalesce(p_ingredients, '[]'), coalesce(p_steps, '[]'),
    coalesce(p_tags, '[]'), coalesce(p_utensils, '[]'));

  return v_recipe_id;
end
$$;

-- Replaces the parts of one of the caller's recipes in one transaction. A
-- list that is left out keeps what the recipe has; an empty list removes
-- that part.
create function public.update_recipe_related(
  p_recipe_id uuid,
  p_ingredients jsonb default null,
  p_steps jsonb default null,
  p_tags jsonb default null,
  p_utensils jsonb default null
) returns void
  language plpgsql
  security definer
  set search_path = ''
as $$
declare
  v_user uuid := private.signed_in_user();
  v_author uuid;
begin
  select author_id into v_author
  from public.recipes where id = p_recipe_id
  for update;
  if not found then
    raise exception 'recipe not found' using errcode = 'P0002';
  end if;
  if v_author is distinct from v_user then
    raise exception 'only the author may change this recipe' using errcode = '42501';
  end if;

  perform private.write_recipe_parts(
    p_recipe_id, p_ingredients, p_steps, p_tags, p_utensils);
end
$$;

-- Deletes the caller's account: the user with sessions and identities, the
-- profile and the favourites, and the profile picture. Recipes and comments
-- stay without author.
create function public.delete_account() returns void
  language plpgsql
  security definer
  set search_path = ''
as $$
declare
  v_user uuid := private.signed_in_user();
begin
  -- Where storage rows may not be deleted from SQL, the picture is left for
  -- the storage cleanup job (supabase/README.md) and the deletion goes on.
  begin
    delete from storage.objects
    where bucket_id = 'avatars'
      and (storage.foldername(name))[1] = v_user::text;
  exception when others then
    raise warning 'profile picture of % left for the storage cleanup: %', v_user, sqlerrm;
  end;

  -- Cascades to profile, favourites, identities and sessions; recipes and
  -- comments lose their author.
  delete from auth.users where id = v_user;
end
$$;

revoke all on function public.create_recipe_with_related(text, text, text, integer, integer, uuid, jsonb, jsonb, jsonb, jsonb) from public, anon;
revoke all on function public.update_recipe_related(uuid, jsonb, jsonb, jsonb, jsonb) from public, anon;
revoke all on function public.delete_account() from public, anon;
grant execute on function public.create_recipe_with_related(text, text, text, integer, integer, uuid, jsonb, jsonb, jsonb, jsonb) to authenticated, service_role;
grant execute on function public.update_recipe_related(uuid, jsonb, jsonb, jsonb, jsonb) to authenticated, service_role;
grant execute on function public.delete_account() to authenticated, service_role;
