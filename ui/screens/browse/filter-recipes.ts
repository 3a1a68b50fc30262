// The browser's search, category filter, allergen and vegan filter and sort
// over a list of recipes as the stores hold it (newest first).
import type { Id } from "@ui/backend/records";
import { isVeganRecipe, recipeAllergens, type AllergenKey } from "@ui/recipe/allergens";
import type { RecipeSummary } from "@ui/state/recipes";

export type RecipeSort = "newest" | "most_popular";

/** The marks a list is narrowed to: none of the allergens `without`, and only vegan recipes with `veganOnly`. */
export interface MarkFilter {
  without: readonly AllergenKey[];
  veganOnly: boolean;
}

export const NO_MARK_FILTER: MarkFilter = { without: [], veganOnly: false };

/**
 * Whether a recipe passes the mark filter. Only marks count: a recipe whose
 * author marked no allergens passes every "without", since nothing says it
 * contains them.
 */
function passesMarks(recipe: RecipeSummary, marks: MarkFilter): boolean {
  if (marks.veganOnly && !isVeganRecipe(recipe)) return false;
  const contained = recipeAllergens(recipe);
  return !marks.without.some((key) => contained.includes(key));
}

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
  if (query === "") return [];
  return query.split(/\s+/).map((written) => {
    const folded = foldUmlauts(written);
    return { written, folded: folded === written ? null : folded };
  });
}

function matches(text: string, words: readonly SearchWord[]): boolean {
  for (const word of words) {
    if (!text.includes(word.written) && (word.folded === null || !text.includes(word.folded))) return false;
  }
  return true;
}

function formsOf(word: SearchWord): string[] {
  return word.folded === null ? [word.written] : [word.written, word.folded];
}

/**
 * Whether every text the words `next` find is also found by `previous`:
 * true when each previous word has a next word of which every form (as
 * written, folded) contains one of the previous word's forms, as when a
 * word is typed further ("rezept 4" to "rezept 47") or a word is added.
 */
function narrows(next: readonly SearchWord[], previous: readonly SearchWord[]): boolean {
  return previous.every((old) => {
    const oldForms = formsOf(old);
    return next.some((word) => formsOf(word).every((form) => oldForms.some((oldForm) => form.includes(oldForm))));
  });
}

/**
 * The search texts of a list, in its order, kept per list object: a list
 * searched keystroke after keystroke looks them up once, not per entry.
 */
const listTexts = new WeakMap<readonly RecipeSummary[], string[]>();

function textsOf(recipes: readonly RecipeSummary[]): string[] {
  let texts = listTexts.get(recipes);
  if (texts === undefined) {
    texts = recipes.map(textOf);
    listTexts.set(recipes, texts);
  }
  return texts;
}

/**
 * The last search: its list, category, mark filter, words and the positions in the list
 * of the recipes it found, in the list's order. A search of the same list,
 * category and mark filter whose words narrow it looks only at those; any other
 * condition a search is given must be the same too for that.
 */
let lastSearch: {
  recipes: readonly RecipeSummary[];
  categoryId: Id | null;
  marks: string;
  words: SearchWord[];
  found: number[];
} | null = null;

/** The mark filter as a key: two filters that pass the same recipes have the same key. */
function marksKey(marks: MarkFilter): string {
  return `${marks.veganOnly ? "vegan" : ""}|${[...marks.without].sort().join(",")}`;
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
    else textsOf(recipes);
  };
  timer = setTimeout(step, 0);
  return () => clearTimeout(timer);
}

/**
 * The recipes of a category (none: all) that pass the mark filter and
 * contain every word of the search text, in the list's order or, with "most_popular", by favourite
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
  marks: MarkFilter = NO_MARK_FILTER,
): RecipeSummary[] {
  const words = searchWords(search.trim().toLowerCase());
  const texts = words.length === 0 ? null : textsOf(recipes);
  const last = lastSearch;
  const markKey = marksKey(marks);
  const narrowed =
    last !== null && last.recipes === recipes && last.categoryId === categoryId && last.marks === markKey && narrows(words, last.words);
  // Without marks to pass, no recipe's allergens are looked up: that would
  // build a set and a list per recipe at every keystroke.
  const marked = marks.veganOnly || marks.without.length > 0;
  const found: number[] = [];
  const consider = (index: number) => {
    const recipe = recipes[index]!;
    if (categoryId !== null && recipe.category?.id !== categoryId) return;
    if (texts !== null && !matches(texts[index]!, words)) return;
    if (marked && !passesMarks(recipe, marks)) return;
    found.push(index);
  };
  if (narrowed) for (const index of last.found) consider(index);
  else for (let index = 0; index < recipes.length; index++) consider(index);
  lastSearch = { recipes, categoryId, marks: markKey, words, found };
  const result = found.map((index) => recipes[index]!);
  if (sort === "most_popular") result.sort((a, b) => b.favorites_count - a.favorites_count);
  return result;
}
