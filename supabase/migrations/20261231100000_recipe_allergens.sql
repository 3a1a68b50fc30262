-- Allergens and vegan recipes. The author marks which of the 14 allergens
-- of the EU food-information regulation a recipe contains (`allergens`,
-- their keys in any order) and whether it is vegan (`is_vegan`). Both are
-- read with the recipe and written where the recipe row is written: the
-- row update (authors, their own recipes) and create_recipe_with_related.
--
-- Recipes that exist already get no marks: an empty list and not vegan.
-- An empty list means "none marked", not "free of allergens".

-- Whether a list of allergen keys is sound: one dimension, every element
-- one of the 14 keys (a null element is none of them), none twice. The
-- check constraint below calls it with the writer's rights, so members may
-- execute it.
create function private.is_allergen_list(p_allergens text[]) returns boolean
  language sql immutable
  set search_path = ''
as $$
  select coalesce(array_ndims(p_allergens), 1) = 1
     and p_allergens <@ array['gluten', 'crustaceans', 'eggs', 'fish', 'peanuts',
                              'soy', 'milk', 'nuts', 'celery', 'mustard', 'sesame',
                              'sulphites', 'lupin', 'molluscs']::text[]
     and cardinality(p_allergens) = (select count(distinct a) from unnest(p_allergens) as a)
$$;

revoke all on function private.is_allergen_list(text[]) from public;
grant execute on function private.is_allergen_list(text[]) to authenticated, service_role;

alter table public.recipes
  add column allergens text[] not null default '{}'
    constraint recipes_allergens_known_once check (private.is_allergen_list(allergens)),
  add column is_vegan boolean not null default false;

-- Milk and eggs come from animals: a recipe that contains them is not vegan.
alter table public.recipes
  add constraint recipes_vegan_without_milk_or_eggs
    check (not is_vegan or not (allergens && array['milk', 'eggs']::text[]));

-- Authors change the marks of their own recipes with the other fields of
-- the row (the policy "Authors change their own recipes" decides which rows).
grant update (allergens, is_vegan) on public.recipes to authenticated;

-- create_recipe_with_related gets two parameters at the end. A function is
-- known by its parameter types, so the old signature goes first; callers
-- that leave the new ones out get no marks and not vegan, as before.
drop function public.create_recipe_with_related(text, text, text, integer, integer, uuid, jsonb, jsonb, jsonb, jsonb);

-- Creates a recipe with its parts in one transaction; the caller becomes
-- its author. Left-out parameters: no description, photo, time or
-- category, 4 servings, empty lists, no allergens, not vegan. A
-- preparation time of 0 is stored as no time. Returns the new recipe's id.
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
  p_utensils jsonb default '[]',
  p_allergens text[] default '{}',
  p_is_vegan boolean default false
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
    (title, description, image_path, prep_time_minutes, servings, category_id,
     author_id, allergens, is_vegan)
  values (
    p_title,
    case when btrim(coalesce(p_description, '')) = '' then null else p_description end,
    nullif(p_image_path, ''),
    nullif(p_prep_time_minutes, 0),
    p_servings,
    p_category_id,
    v_user,
    coalesce(p_allergens, '{}'),
    coalesce(p_is_vegan, false))
  returning id into v_recipe_id;

  perform private.write_recipe_parts(
    v_recipe_id,
    coalesce(p_ingredients, '[]'), coalesce(p_steps, '[]'),
    coalesce(p_tags, '[]'), coalesce(p_utensils, '[]'));

  return v_recipe_id;
end
$$;

revoke all on function public.create_recipe_with_related(text, text, text, integer, integer, uuid, jsonb, jsonb, jsonb, jsonb, text[], boolean) from public, anon;
grant execute on function public.create_recipe_with_related(text, text, text, integer, integer, uuid, jsonb, jsonb, jsonb, jsonb, text[], boolean) to authenticated, service_role;
