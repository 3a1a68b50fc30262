// The browser's search, category filter and sort over a list of recipes as
// the stores hold it (newest first).
import type { Id } from "@ui/backend/records";
import type { RecipeSummary } from "@ui/state/recipes";

export type RecipeSort = "newest" | "most_popular";

/**
 * The lower-cased texts a search looks into (title, description, ingredient
 * names, tags), one per line. A query without a line break that occurs in
 * these lines occurs in one of the texts, so one search of the joined text
 * answers for all of them. Kept per entry object, so a list searched
 * keystroke after keystroke is lower-cased once; an entry whose count
 * changes is a new object and gets its own.
 */
const searchTexts = new WeakMap<RecipeSummary, string>();

function fieldsOf(recipe: RecipeSummary): string[] {
  return [
    recipe.title,
    ...(recipe.description === null ? [] : [recipe.description]),
    ...(recipe.ingredients ?? []).map((ingredient) => ingredient.name),
    ...(recipe.tags ?? []).map((tag) => tag.tag),
  ];
}

function textOf(recipe: RecipeSummary): string {
  let text = searchTexts.get(recipe);
  if (text === undefined) {
    text = fieldsOf(recipe).join("\n").toLowerCase();
    searchTexts.set(recipe, text);
  }
  return text;
}

function matches(recipe: RecipeSummary, query: string): boolean {
  // A query holding a line break must not match across two of the texts.
  if (query.includes("\n")) return fieldsOf(recipe).some((field) => field.toLowerCase().includes(query));
  return textOf(recipe).includes(query);
}

/**
 * Lower-cases the search texts of a list ahead of the first search, a
 * portion of entries per task so that the page stays responsive meanwhile.
 * Gives the function that stops it.
 */
export function prepareSearch(recipes: readonly RecipeSummary[], portion = 500): () => void {
  let next = 0;
  let timer: ReturnType<typeof setTimeout>;
  const step = () => {
    const end = Math.min(recipes.length, next + portion);
    for (; next < end; next++) textOf(recipes[next]!);
    if (next < recipes.length) timer = setTimeout(step, 0);
  };
  timer = setTimeout(step, 0);
  return () => clearTimeout(timer);
}

/**
 * The recipes of a category (none: all) that contain the search text, in the
 * list's order or, with "most_popular", by favourite count, highest first.
 * The search ignores white space at both ends and letter case (Unicode's
 * default lower-casing, the same in every locale) and matches inside words;
 * accents and umlauts count as they are. The sort is stable, so recipes with
 * equal counts stay newest first.
 */
export function filterRecipes(
  recipes: readonly RecipeSummary[],
  search: string,
  categoryId: Id | null,
  sort: RecipeSort,
): RecipeSummary[] {
  let result = categoryId === null ? [...recipes] : recipes.filter((recipe) => recipe.category?.id === categoryId);
  const query = search.trim().toLowerCase();
  if (query !== "") result = result.filter((recipe) => matches(recipe, query));
  if (sort === "most_popular") result.sort((a, b) => b.favorites_count - a.favorites_count);
  return result;
}
