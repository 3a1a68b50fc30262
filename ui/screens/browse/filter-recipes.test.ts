import { describe, expect, it } from "vitest";
import { filterRecipes, type RecipeSort } from "./filter-recipes";
import { listEntry } from "@ui/state/testing";

const SOUP = { id: "c-soup", name: "Suppen" };
const CAKE = { id: "c-cake", name: "Kuchen" };

// Newest first, as the store holds them.
const recipes = [
  listEntry("linsen", { title: "Linsensuppe", category: SOUP, favorites_count: 2, ingredients: [{ name: "Rote Linsen" }, { name: "Zwiebel" }] }),
  listEntry("apfel", { title: "Apfelkuchen", description: "Saftig mit ZIMT", category: CAKE, favorites_count: 5, tags: [{ tag: "Herbst" }] }),
  listEntry("kuerbis", { title: "Kürbissuppe", category: SOUP, favorites_count: 2, ingredients: [{ name: "Hokkaidokürbis" }] }),
  listEntry("brot", { title: "Brot", category: null, favorites_count: 5, author: { display_name: "Sepp Bäcker", avatar_path: null } }),
  listEntry("tee", { title: "Tee", description: null, category: CAKE, favorites_count: 0, tags: [{ tag: "ÄRGERFREI" }] }),
];

const ids = (search: string, category: string | null = null, sort: RecipeSort = "newest") =>
  filterRecipes(recipes, search, category, sort).map((r) => r.id);

describe("filterRecipes", () => {
  it.each([
    { what: "nothing chosen keeps the list and its order", search: "", want: ["linsen", "apfel", "kuerbis", "brot", "tee"] },
    { what: "blanks alone are no search", search: "  \t ", want: ["linsen", "apfel", "kuerbis", "brot", "tee"] },
    { what: "capitals with blanks around find an ingredient inside a longer word", search: "  KÜRBIS ", want: ["kuerbis"] },
    { what: "a part of a title", search: "suppe", want: ["linsen", "kuerbis"] },
    { what: "the description, in any case", search: "zimt", want: ["apfel"] },
    { what: "an ingredient name", search: "zwieb", want: ["linsen"] },
    { what: "a tag, umlauts lower-cased by Unicode", search: "ärger", want: ["tee"] },
    { what: "an umlaut typed without its dots", search: "kurbis", want: ["kuerbis"] },
    { what: "an umlaut typed as two letters", search: "kuerbis", want: ["kuerbis"] },
    { what: "the category name is not searched (Tee is a Kuchen)", search: "kuchen", want: ["apfel"] },
    { what: "the author's name", search: "sepp", want: ["brot"] },
    { what: "the author's name with its umlaut folded", search: "BAECKER", want: ["brot"] },
    { what: "two words that stand together in one text", search: "rote linsen", want: ["linsen"] },
    { what: "two words in two texts", search: "zwiebel linsensuppe", want: ["linsen"] },
    { what: "two words in any order, blanks between them", search: "linsen \t ROTE", want: ["linsen"] },
    { what: "every word must be found", search: "linsensuppe zimt", want: [] },
  ])("$what", ({ search, want }) => {
    expect(ids(search)).toEqual(want);
  });

  it("a category keeps only its recipes and drops those without one", () => {
    expect(ids("", SOUP.id)).toEqual(["linsen", "kuerbis"]);
    expect(ids("linsen", SOUP.id)).toEqual(["linsen"]);
    expect(ids("", "c-none")).toEqual([]);
  });

  it("'most_popular' sorts by count, highest first, keeping newest first among equal counts", () => {
    expect(ids("", null, "most_popular")).toEqual(["apfel", "brot", "linsen", "kuerbis", "tee"]);
    expect(ids("suppe", SOUP.id, "most_popular")).toEqual(["linsen", "kuerbis"]);
  });

  it("matches a word inside one text, never across two; a line break separates words", () => {
    const list = [
      listEntry("a", { title: "Linsen", description: "Suppe" }),
      listEntry("b", { title: "Brot", description: "Erst kneten\nDann backen" }),
      listEntry("c", { title: "Pasta", description: "Essig dazu" }),
    ];
    const found = (search: string) => filterRecipes(list, search, null, "newest").map((r) => r.id);
    expect(found("linsensuppe")).toEqual([]);
    expect(found("linsen\nsuppe")).toEqual(["a"]);
    expect(found("kneten\ndann")).toEqual(["b"]);
    expect(found("kneten")).toEqual(["b"]);
    // "a" at the end of one text and "e" at the start of the next are no "ae".
    expect(found("pastassig")).toEqual([]);
  });

  describe("umlauts and ß in either spelling", () => {
    const list = [
      listEntry("dots", { title: "Käsespätzle" }),
      listEntry("pairs", { title: "Kaesespaetzle mit Röstzwiebeln" }),
      listEntry("plain", { title: "Kasespatzle" }),
      listEntry("strasse", { title: "Spätzle wie auf der Straße" }),
      listEntry("muesli", { description: "Muesli mit Nüssen", tags: [{ tag: "FRÜHSTÜCK" }] }),
      listEntry("decomposed", { title: "Ka\u0308sebrot" }),
      listEntry("other", { title: "Crème brûlée" }),
    ];
    it.each([
      { search: "kasespatzle", want: ["dots", "pairs", "plain"] },
      { search: "kaesespaetzle", want: ["dots", "pairs", "plain"] },
      { search: "KÄSESPÄTZLE", want: ["dots", "pairs", "plain"] },
      { search: "käse", want: ["dots", "pairs", "plain", "decomposed"] },
      { search: "spätzle", want: ["dots", "pairs", "plain", "strasse"] },
      { search: "strasse", want: ["strasse"] },
      { search: "straße", want: ["strasse"] },
      { search: "STRASSE spaetzle", want: ["strasse"] },
      { search: "müsli nusse", want: ["muesli"] },
      { search: "fruehstueck", want: ["muesli"] },
      { search: "rostzwiebel", want: ["pairs"] },
      // Only umlauts and ß are folded.
      { search: "creme", want: [] },
      { search: "crème", want: ["other"] },
    ])("$search finds $want", ({ search, want }) => {
      expect(filterRecipes(list, search, null, "newest").map((r) => r.id)).toEqual(want);
    });
  });

  it("finds every recipe that holds the search text as written, as before", () => {
    // Texts where folding moves the letters ("blue" folds to "blu", "Quelle" to "qulle"):
    // every piece of them, typed as it is written, still finds its recipe.
    const list = [
      listEntry("a", { title: "Blue Cheese", description: "Aus der Quelle" }),
      listEntry("b", { title: "Poee Aeae", ingredients: [{ name: "Goethe-Brötchen" }], tags: [{ tag: "Straßenfest" }] }),
      listEntry("c", { title: "Feuerzangenbowle", author: { display_name: "Uexküll Öe", avatar_path: null } }),
    ];
    const texts = (recipe: (typeof list)[number]) =>
      [recipe.title, recipe.description ?? "", ...recipe.ingredients.map((i) => i.name), ...recipe.tags.map((t) => t.tag), recipe.author?.display_name ?? ""]
        .map((text) => text.toLowerCase());
    const missed: string[] = [];
    for (const text of list.flatMap(texts)) {
      for (let from = 0; from < text.length; from++) {
        for (let to = from + 1; to <= text.length; to++) {
          const piece = text.slice(from, to);
          if (piece.trim() !== piece || /\s/.test(piece)) continue;
          const before = list.filter((recipe) => texts(recipe).some((t) => t.includes(piece))).map((r) => r.id);
          const now = filterRecipes(list, piece, null, "newest").map((r) => r.id);
          if (!before.every((id) => now.includes(id))) missed.push(piece);
        }
      }
    }
    expect(missed).toEqual([]);
  });

  it("leaves the list it was given untouched", () => {
    const before = recipes.map((r) => r.id);
    filterRecipes(recipes, "", null, "most_popular");
    expect(recipes.map((r) => r.id)).toEqual(before);
  });

  it("searches an entry anew once it is replaced", () => {
    const list = [listEntry("a", { title: "Alt" })];
    expect(filterRecipes(list, "alt", null, "newest")).toHaveLength(1);
    const renamed = [{ ...list[0]!, title: "Neu" }];
    expect(filterRecipes(renamed, "alt", null, "newest")).toHaveLength(0);
    expect(filterRecipes(renamed, "neu", null, "newest")).toHaveLength(1);
  });
});
