// Shared by the benchmarks (not run on its own): recipes generated straight
// into an emulator's database, psql on that database, and quantiles.
import { execFileSync } from "node:child_process";
import { join } from "node:path";

/** Runs SQL in psql on the emulator's own database; gives psql's output. */
export function psql(emu, sql, extra = []) {
  const conn = `host=${join(emu.dataDir, "run")} port=5432 user=postgres dbname=postgres`;
  // The emulator's database asks for a password; the emulator keeps it in psql's form.
  const env = { ...process.env, PGPASSFILE: join(emu.dataDir, "keys", "pgpass") };
  return execFileSync("psql", [conn, "-X", "-q", "-v", "ON_ERROR_STOP=1", ...extra], { input: sql, encoding: "utf8", maxBuffer: 1 << 30, env });
}

/**
 * Adds `count` recipes titled "Rezept <n>", described "Beschreibung <n>",
 * a minute apart (recipe 1 newest), spread over the categories and authors,
 * each with six ingredients "Zutat 1".."Zutat 6", four steps, the tags
 * "tag1" and "tag2", a utensil, and favourites of about a third of the members.
 */
export function generateRecipes(emu, count) {
  psql(emu, `
insert into public.recipes (id, title, description, image_path, prep_time_minutes, servings, category_id, author_id, created_at, updated_at)
select gen_random_uuid(), 'Rezept ' || g, 'Beschreibung ' || g, null, 10 + g % 90, 1 + g % 8,
       (select id from public.categories order by sort_order offset (g % (select count(*) from public.categories)) limit 1),
       (select id from public.profiles order by id offset (g % (select count(*) from public.profiles)) limit 1),
       now() - (g || ' minutes')::interval, now()
from generate_series(1, ${count}) g;
insert into public.ingredients (recipe_id, amount, unit, name, sort_order)
select r.id, k * 50, 'g', 'Zutat ' || k, k - 1 from public.recipes r, generate_series(1, 6) k where r.title like 'Rezept %';
insert into public.steps (recipe_id, instruction, sort_order)
select r.id, 'Schritt ' || k, k - 1 from public.recipes r, generate_series(1, 4) k where r.title like 'Rezept %';
insert into public.recipe_tags (recipe_id, tag)
select r.id, 'tag' || k from public.recipes r, generate_series(1, 2) k where r.title like 'Rezept %';
insert into public.recipe_utensils (recipe_id, name)
select r.id, 'Topf' from public.recipes r where r.title like 'Rezept %';
insert into public.favorites (user_id, recipe_id)
select p.id, r.id from public.recipes r join public.profiles p on true
where r.title like 'Rezept %' and (hashtext(r.id::text || p.id::text) % 3) = 0
on conflict do nothing;
analyze;
`);
}

/** The value below which the share q of the values lies (nearest rank). */
export function quantile(values, q) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}
