-- Who may read and write what.
--
-- Table privileges say which operations and columns a role may use at all;
-- row-level policies say which rows. Visitors (anon) read the recipe
-- collection and what registration needs; members (authenticated) also
-- write their own profile, favourites, comments and recipes. Ingredients,
-- steps, tags and utensils are written only by the recipe functions, and
-- recipes are created only by create_recipe_with_related.
--
-- Everything the platform's default privileges granted on these tables is
-- taken back first, so that each grant below is the whole of it.

revoke all on
  public.morvent_families, public.invitation_codes, public.categories,
  public.profiles, public.recipes, public.ingredients, public.steps,
  public.recipe_tags, public.recipe_utensils, public.favorites,
  public.comments, public.recipe_favorite_counts
from public, anon, authenticated;

grant all on
  public.morvent_families, public.invitation_codes, public.categories,
  public.profiles, public.recipes, public.ingredients, public.steps,
  public.recipe_tags, public.recipe_utensils, public.favorites,
  public.comments, public.recipe_favorite_counts
to service_role;

alter table public.morvent_families enable row level security;
alter table public.invitation_codes enable row level security;
alter table public.categories enable row level security;
alter table public.profiles enable row level security;
alter table public.recipes enable row level security;
alter table public.ingredients enable row level security;
alter table public.steps enable row level security;
alter table public.recipe_tags enable row level security;
alter table public.recipe_utensils enable row level security;
alter table public.favorites enable row level security;
alter table public.comments enable row level security;

-- Reference data, read by everybody.

grant select on public.morvent_families, public.categories to anon, authenticated;

create policy "Everybody reads Morvent families" on public.morvent_families
  for select to anon, authenticated using (true);

create policy "Everybody reads categories" on public.categories
  for select to anon, authenticated using (true);

-- Invitation codes: only active codes can be found, and only the columns the
-- check asks for.

grant select (id, code, is_active) on public.invitation_codes to anon, authenticated;

create policy "Everybody finds active invitation codes" on public.invitation_codes
  for select to anon, authenticated using (is_active);

-- Profiles: visitors see name and picture (the author of a recipe); members
-- see whole rows and create and change only their own.

grant select (id, display_name, avatar_path) on public.profiles to anon;
grant select on public.profiles to authenticated;
grant insert (id, display_name, morvent_family_id) on public.profiles to authenticated;
grant update (display_name, morvent_family_id, avatar_path, updated_at) on public.profiles to authenticated;

create policy "Everybody reads profiles" on public.profiles
  for select to anon, authenticated using (true);

create policy "Members create their own profile" on public.profiles
  for insert to authenticated with check (id = (select auth.uid()));

create policy "Members change their own profile" on public.profiles
  for update to authenticated
  using (id = (select auth.uid()))
  with check (id = (select auth.uid()));

-- Recipes and their parts: read by everybody; authors change and delete
-- their own recipes (never the author or the creation time).

grant select on public.recipes, public.ingredients, public.steps,
  public.recipe_tags, public.recipe_utensils, public.recipe_favorite_counts
to anon, authenticated;
grant update (title, description, image_path, prep_time_minutes, servings,
  category_id, updated_at) on public.recipes to authenticated;
grant delete on public.recipes to authenticated;

create policy "Everybody reads recipes" on public.recipes
  for select to anon, authenticated using (true);

create policy "Authors change their own recipes" on public.recipes
  for update to authenticated
  using (author_id = (select auth.uid()))
  with check (author_id = (select auth.uid()));

create policy "Authors delete their own recipes" on public.recipes
  for delete to authenticated using (author_id = (select auth.uid()));

create policy "Everybody reads ingredients" on public.ingredients
  for select to anon, authenticated using (true);

create policy "Everybody reads steps" on public.steps
  for select to anon, authenticated using (true);

create policy "Everybody reads recipe tags" on public.recipe_tags
  for select to anon, authenticated using (true);

create policy "Everybody reads recipe utensils" on public.recipe_utensils
  for select to anon, authenticated using (true);

-- Favourites are private to their member; the counts view shows totals.

grant select, delete on public.favorites to authenticated;
grant insert (user_id, recipe_id) on public.favorites to authenticated;

create policy "Members read their own favourites" on public.favorites
  for select to authenticated using (user_id = (select auth.uid()));

create policy "Members add their own favourites" on public.favorites
  for insert to authenticated with check (user_id = (select auth.uid()));

create policy "Members remove their own favourites" on public.favorites
  for delete to authenticated using (user_id = (select auth.uid()));

-- Comments: members read all, write and delete their own.

grant select, delete on public.comments to authenticated;
grant insert (recipe_id, author_id, content) on public.comments to authenticated;

create policy "Members read comments" on public.comments
  for select to authenticated using (true);

create policy "Members write their own comments" on public.comments
  for insert to authenticated with check (author_id = (select auth.uid()));

create policy "Members delete their own comments" on public.comments
  for delete to authenticated using (author_id = (select auth.uid()));
