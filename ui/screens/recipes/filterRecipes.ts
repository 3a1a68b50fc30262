// The browser's search, category filter and sort over a list of recipes as
// the stores hold it (newest first).
import type { Id } from "@ui/backend/records";
import type { RecipeSummary } from "@ui/state/recipes";

export type RecipeSort = "newest" | "most_popular";

/**
 * The lower-cased texts a search looks into: title, description, ingredient
 * names and tags. Kept per entry object, so a list searched keystroke after
 * keystroke is lower-cased once; an entry whose count changes is a new
 * object and gets its own.
 */
const searchTexts = new WeakMap<RecipeSummary, readonly string[]>();

function textsOf(recipe: RecipeSummary): readonly string[] {
  let texts = searchTexts.get(recipe);
  if (!texts) {
    texts = [
      recipe.title.toLowerCase(),
      ...(recipe.description === null ? [] : [recipe.description.toLowerCase()]),
      ...(recipe.ingredients ?? []).map((ingredient) => ingredient.name.toLowerCase()),
      ...(recipe.tags ?? []).map((tag) => tag.tag.toLowerCase()),
    ];
    searchTexts.set(recipe, texts);
  }
  return texts;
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
  if (query !== "") result = result.filter((recipe) => textsOf(recipe).some((text) => text.includes(query)));
  if (sort === "most_popular") result.sort((a, b) => b.favorites_count - a.favorites_count);
  return result;
}
