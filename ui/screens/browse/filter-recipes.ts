// The browser's search, category filter and sort over a list of recipes as
// the stores hold it (newest first).
import type { Id } from "@ui/backend/records";
import type { RecipeSummary } from "@ui/state/recipes";

export type RecipeSort = "newest" | "most_popular";

/**
 * The texts a search looks into (title, description, ingredient names, tags,
 * the author's name), lower-cased and one per line; when folding the umlauts
 * changes them, the folded lines follow. A search word holds no line break,
 * so a word that occurs in this text occurs in one of the texts, as written
 * or folded, and one search of the joined text answers for all of them. Kept
 * per entry object, so a list searched keystroke after keystroke is prepared
 * once; an entry whose count changes is a new object and gets its own.
 */
const searchTexts = new WeakMap<RecipeSummary, string>();

function fieldsOf(recipe: RecipeSummary): string[] {
  return [
    recipe.title,
    ...(recipe.description === null ? [] : [recipe.description]),
    ...(recipe.ingredients ?? []).map((ingredient) => ingredient.name),
    ...(recipe.tags ?? []).map((tag) => tag.tag),
    ...(recipe.author?.display_name ? [recipe.author.display_name] : []),
  ];
}

const FOLDED: Readonly<Record<string, string>> = { ä: "a", ö: "o", ü: "u", ß: "ss", ae: "a", oe: "o", ue: "u" };
const FOLDABLE = /ae|oe|ue|[äöüß]/g;

/**
 * A lower-cased text with its umlauts folded: "ä" and "ae" become "a", "ö"
 * and "oe" "o", "ü" and "ue" "u", "ß" "ss"; "käsespätzle", "kaesespaetzle"
 * and "kasespatzle" all become "kasespatzle".
 */
export function foldUmlauts(text: string): string {
  return text.normalize("NFC").replace(FOLDABLE, (letters) => FOLDED[letters]!);
}

function textOf(recipe: RecipeSummary): string {
  let text = searchTexts.get(recipe);
  if (text === undefined) {
    const written = fieldsOf(recipe).join("\n").toLowerCase();
    const folded = foldUmlauts(written);
    text = folded === written ? written : `${written}\n${folded}`;
    searchTexts.set(recipe, text);
  }
  return text;
}

/** A lower-cased search word, and its folded form when that differs. */
interface SearchWord {
  written: string;
  folded: string | null;
}

function searchWords(query: string): SearchWord[] {
  return query.split(/\s+/).map((written) => {
    const folded = foldUmlauts(written);
    return { written, folded: folded === written ? null : folded };
  });
}

function matches(recipe: RecipeSummary, words: readonly SearchWord[]): boolean {
  const text = textOf(recipe);
  return words.every((word) => text.includes(word.written) || (word.folded !== null && text.includes(word.folded)));
}

/**
 * Prepares the search texts of a list ahead of the first search, a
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
 * The recipes of a category (none: all) that contain every word of the
 * search text, in the list's order or, with "most_popular", by favourite
 * count, highest first. The words are split at white space and each may
 * occur in any of the searched texts, inside other words; letter case is
 * ignored (Unicode's default lower-casing, the same in every locale) and so
 * is the spelling of umlauts and ß ("kasespatzle" and "kaesespaetzle" find
 * "Käsespätzle"), while everything found as written is still found. Other
 * accents count as they are. The sort is stable, so recipes with equal
 * counts stay newest first.
 */
export function filterRecipes(
  recipes: readonly RecipeSummary[],
  search: string,
  categoryId: Id | null,
  sort: RecipeSort,
): RecipeSummary[] {
  let result = categoryId === null ? [...recipes] : recipes.filter((recipe) => recipe.category?.id === categoryId);
  const query = search.trim().toLowerCase();
  if (query !== "") {
    const words = searchWords(query);
    result = result.filter((recipe) => matches(recipe, words));
  }
  if (sort === "most_popular") result.sort((a, b) => b.favorites_count - a.favorites_count);
  return result;
}
