import { describe, expect, it } from "vitest";
import { filterRecipes, type RecipeSort } from "./filter-recipes";
import type { AllergenKey } from "@ui/recipe/allergens";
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

  describe("allergen and vegan marks", () => {
    const marked = [
      listEntry("kase", { title: "Käsespätzle", category: SOUP, allergens: ["milk", "gluten", "eggs"], favorites_count: 1 }),
      listEntry("hummus", { title: "Hummus", category: SOUP, allergens: ["sesame"], is_vegan: true, favorites_count: 4 }),
      listEntry("brot", { title: "Stockbrot", category: CAKE, allergens: ["gluten"], is_vegan: true, favorites_count: 2 }),
      listEntry("quark", { title: "Quarksuppe", category: SOUP, allergens: ["milk"] }),
      listEntry("obst", { title: "Obstsalat", category: CAKE, allergens: [], is_vegan: true }),
      // Kept on this device from before recipes carried marks.
      listEntry("alt", { title: "Altes Rezept", category: SOUP, allergens: undefined as unknown as string[], is_vegan: undefined as unknown as boolean }),
    ];
    const found = (marks: { without?: AllergenKey[]; veganOnly?: boolean }, search = "", category: string | null = null, sort: RecipeSort = "newest") =>
      filterRecipes(marked, search, category, sort, { without: [], veganOnly: false, ...marks }).map((r) => r.id);

    it.each([
      { what: "no marks chosen keep every recipe", marks: {}, want: ["kase", "hummus", "brot", "quark", "obst", "alt"] },
      { what: "without milk", marks: { without: ["milk"] as AllergenKey[] }, want: ["hummus", "brot", "obst", "alt"] },
      { what: "without milk and gluten", marks: { without: ["milk", "gluten"] as AllergenKey[] }, want: ["hummus", "obst", "alt"] },
      { what: "without an allergen nobody marked", marks: { without: ["lupin"] as AllergenKey[] }, want: ["kase", "hummus", "brot", "quark", "obst", "alt"] },
      { what: "only vegan", marks: { veganOnly: true }, want: ["hummus", "brot", "obst"] },
      { what: "only vegan and without gluten", marks: { without: ["gluten"] as AllergenKey[], veganOnly: true }, want: ["hummus", "obst"] },
    ])("$what", ({ marks, want }) => {
      expect(found(marks)).toEqual(want);
    });

    it("combine with search, category and sort", () => {
      expect(found({ without: ["milk"] }, "suppe")).toEqual([]);
      expect(found({ without: ["gluten"] }, "", SOUP.id)).toEqual(["hummus", "quark", "alt"]);
      expect(found({ veganOnly: true }, "", null, "most_popular")).toEqual(["hummus", "brot", "obst"]);
    });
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
      listEntry("zero", { title: "Nullbrot" }),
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
      { search: "roestzwiebel", want: ["pairs"] },
      // Only umlauts and ß are folded; a word without them has no folded
      // form to look for besides ("Nullbrot" must not answer for it).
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

describe("filterRecipes keystroke after keystroke", () => {
  // A list searched again with the next text looks only at what the text
  // before found, where that is sure to hold every match; a fresh copy of
  // the list is always searched in full, so both must agree. The searches
  // from scratch come first, so that they do not come between the others.
  type Search = { search: string; category: string | null; sort: RecipeSort };
  function typedAndFresh(list: readonly (typeof recipes)[number][], searches: readonly Search[]) {
    const ids = (found: readonly { id: string }[]) => found.map((r) => r.id);
    const fresh = searches.map(({ search, category, sort }) => ids(filterRecipes([...list], search, category, sort)));
    const typed = searches.map(({ search, category, sort }) => ids(filterRecipes(list, search, category, sort)));
    return { typed, fresh };
  }

  it.each([
    // Folding makes "ae" find "Bär" (as "bar"), which "e" does not find.
    { what: "a word typed on into a folded pair", list: [listEntry("baer", { title: "Bär" }), listEntry("see", { title: "See" })], typed: ["e", "ae"], want: ["baer"] },
    { what: "an umlaut after its plain letter", list: [listEntry("kase", { title: "Kase" }), listEntry("kaese", { title: "Käse" })], typed: ["ka", "kä", "käs"], want: ["kase", "kaese"] },
    { what: "ß after s", list: [listEntry("strasse", { title: "Straße" }), listEntry("st", { title: "Stall" })], typed: ["st", "stß"], want: [] },
    { what: "a word erased finds more again", list: [listEntry("a", { title: "Apfel" }), listEntry("b", { title: "Birne" })], typed: ["apf", "ap", "a", ""], want: ["a", "b"] },
    { what: "a second word", list: [listEntry("a", { title: "Rote Linsen" }), listEntry("b", { title: "Linsen" })], typed: ["linsen", "linsen r", "linsen ro"], want: ["a"] },
  ])("$what", ({ list, typed, want }) => {
    const results = typedAndFresh(list, typed.map((search) => ({ search, category: null, sort: "newest" })));
    expect(results.typed).toEqual(results.fresh);
    expect(results.typed.at(-1)).toEqual(want);
  });

  it("finds what a search from scratch finds, in the same order, over generated recipes and typing", () => {
    // A small seeded generator, so that a failure comes back the same.
    let seed = 27;
    const random = () => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed / 2147483648;
    };
    const pick = <T,>(items: readonly T[]) => items[Math.floor(random() * items.length)]!;
    const pieces = ["a", "ä", "ae", "e", "o", "ö", "oe", "u", "ü", "ue", "s", "ß", "ss", "k", "l", " ", "Ä", "E"];
    const text = (length: number) => Array.from({ length }, () => pick(pieces)).join("");
    const categories = [SOUP, CAKE, null];
    const list = Array.from({ length: 300 }, (_, n) =>
      listEntry(`r${n}`, {
        title: text(6),
        description: random() < 0.5 ? null : text(8),
        category: pick(categories),
        favorites_count: Math.floor(random() * 4),
        ingredients: [{ name: text(4) }],
        tags: [{ tag: text(3) }],
      }),
    );
    const keys = ["a", "ä", "e", "o", "ö", "u", "ü", "s", "ß", "k", " "];
    const searches: Search[] = [];
    for (let run = 0; run < 40; run++) {
      const category = pick([null, null, SOUP.id]);
      const sort = pick<RecipeSort>(["newest", "most_popular"]);
      let search = "";
      for (let key = 0; key < 12; key++) {
        // Typed on, erased, or a letter put in front.
        const choice = random();
        search = choice < 0.25 ? search.slice(0, -1) : choice < 0.4 ? pick(keys) + search : search + pick(keys);
        searches.push({ search, category, sort });
      }
    }
    const results = typedAndFresh(list, searches);
    expect(results.typed).toEqual(results.fresh);
  });
});
