-- Tables of the recipe collection: members' profiles, Morvent families,
-- invitation codes, categories, recipes with their ingredients, steps, tags
-- and utensils, favourites and comments, plus the favourite counts.
--
-- Every identifier is a UUID. A member's profile has the member's user id.
-- Recipes and comments outlive their author: when the author's profile goes,
-- author_id turns null and the embedded author with it.

create table public.morvent_families (
  id uuid primary key default gen_random_uuid(),
  name text not null unique check (btrim(name) <> ''),
  created_at timestamptz not null default now()
);

create table public.invitation_codes (
  id uuid primary key default gen_random_uuid(),
  code text not null unique check (btrim(code) <> ''),
  is_active boolean not null default true,
  created_at timestamptz not null default now()
);

create table public.categories (
  id uuid primary key default gen_random_uuid(),
  name text not null unique check (btrim(name) <> ''),
  sort_order integer not null default 0 check (sort_order >= 0),
  created_at timestamptz not null default now()
);

create table public.profiles (
  id uuid primary key references auth.users (id) on delete cascade,
  display_name text not null check (btrim(display_name) <> ''),
  morvent_family_id uuid references public.morvent_families (id) on delete set null,
  avatar_path text,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
create index profiles_morvent_family_id_idx on public.profiles (morvent_family_id);

create table public.recipes (
  id uuid primary key default gen_random_uuid(),
  title text not null check (btrim(title) <> ''),
  description text,
  image_path text,
  prep_time_minutes integer check (prep_time_minutes is null or prep_time_minutes > 0),
  servings integer not null default 4 check (servings >= 1),
  category_id uuid references public.categories (id) on delete set null,
  -- The only relation from recipes to profiles, so that "author" embeds
  -- without ambiguity.
  author_id uuid references public.profiles (id) on delete set null,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
create index recipes_created_at_idx on public.recipes (created_at desc);
create index recipes_category_id_idx on public.recipes (category_id);
create index recipes_author_id_idx on public.recipes (author_id);

create table public.ingredients (
  id uuid primary key default gen_random_uuid(),
  recipe_id uuid not null references public.recipes (id) on delete cascade,
  amount numeric,
  unit text,
  name text not null check (btrim(name) <> ''),
  sort_order integer not null default 0 check (sort_order >= 0),
  created_at timestamptz not null default now()
);
create index ingredients_recipe_id_idx on public.ingredients (recipe_id, sort_order);

create table public.steps (
  id uuid primary key default gen_random_uuid(),
  recipe_id uuid not null references public.recipes (id) on delete cascade,
  instruction text not null check (btrim(instruction) <> ''),
  sort_order integer not null default 0 check (sort_order >= 0),
  created_at timestamptz not null default now()
);
create index steps_recipe_id_idx on public.steps (recipe_id, sort_order);

create table public.recipe_tags (
  id uuid primary key default gen_random_uuid(),
  recipe_id uuid not null references public.recipes (id) on delete cascade,
  tag text not null check (btrim(tag) <> ''),
  created_at timestamptz not null default now(),
  unique (recipe_id, tag)
);

create table public.recipe_utensils (
  id uuid primary key default gen_random_uuid(),
  recipe_id uuid not null references public.recipes (id) on delete cascade,
  name text not null check (btrim(name) <> ''),
  created_at timestamptz not null default now(),
  unique (recipe_id, name)
);

create table public.favorites (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null references auth.users (id) on delete cascade,
  recipe_id uuid not null references public.recipes (id) on delete cascade,
  created_at timestamptz not null default now(),
  unique (user_id, recipe_id)
);
create index favorites_recipe_id_idx on public.favorites (recipe_id);

create table public.comments (
  id uuid primary key default gen_random_uuid(),
  recipe_id uuid not null references public.recipes (id) on delete cascade,
  author_id uuid,
  content text not null check (btrim(content) <> ''),
  created_at timestamptz not null default now(),
  constraint comments_author_profile_fk
    foreign key (author_id) references public.profiles (id) on delete set null
);
create index comments_recipe_id_idx on public.comments (recipe_id, created_at);
create index comments_author_id_idx on public.comments (author_id);

-- Favourite counts per recipe, exact for every caller: the view runs with its
-- owner's rights (the owner of favorites, to whom the row-level policies do
-- not apply), while favourites themselves stay private to their member. A
-- recipe without favourites has no row, so it embeds as an empty array.
create view public.recipe_favorite_counts
  with (security_invoker = false)
as
  select f.recipe_id, count(*)::integer as count
  from public.favorites f
  group by f.recipe_id;
