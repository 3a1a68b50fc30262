import { describe, expect, it } from "vitest";
import { filterRecipes, type RecipeSort } from "./filterRecipes";
import { listEntry } from "@ui/state/testing";

const SOUP = { id: "c-soup", name: "Suppen" };
const CAKE = { id: "c-cake", name: "Kuchen" };

// Newest first, as the store holds them.
const recipes = [
  listEntry("linsen", { title: "Linsensuppe", category: SOUP, favorites_count: 2, ingredients: [{ name: "Rote Linsen" }, { name: "Zwiebel" }] }),
  listEntry("apfel", { title: "Apfelkuchen", description: "Saftig mit ZIMT", category: CAKE, favorites_count: 5, tags: [{ tag: "Herbst" }] }),
  listEntry("kuerbis", { title: "Kürbissuppe", category: SOUP, favorites_count: 2, ingredients: [{ name: "Hokkaidokürbis" }] }),
  listEntry("brot", { title: "Brot", category: null, favorites_count: 5, author: { display_name: "Suppen Sepp", avatar_path: null } }),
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
    { what: "umlauts are not folded", search: "kurbis", want: [] },
    { what: "the category name is not searched (Tee is a Kuchen)", search: "kuchen", want: ["apfel"] },
    { what: "the author is not searched", search: "sepp", want: [] },
    { what: "blanks inside the text count", search: "rote linsen", want: ["linsen"] },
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

  it("matches a line break only inside one text, never across two", () => {
    const list = [
      listEntry("a", { title: "Linsen", description: "Suppe" }),
      listEntry("b", { title: "Brot", description: "Erst kneten\nDann backen" }),
    ];
    const found = (search: string) => filterRecipes(list, search, null, "newest").map((r) => r.id);
    expect(found("linsen\nsuppe")).toEqual([]);
    expect(found("linsensuppe")).toEqual([]);
    expect(found("kneten\ndann")).toEqual(["b"]);
    expect(found("kneten")).toEqual(["b"]);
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
