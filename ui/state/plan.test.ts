// The cooking plan with a scripted backend client and an in-memory local
// storage: planning and unplanning, ticks, what survives a restart (a new
// store over the same storage), what is made of a damaged stored plan, and
// loading the planned recipes with the ones deleted meanwhile dropped.
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { StateStorage } from "zustand/middleware";
import { RecipeDetailSelect } from "@ui/backend/selects";
import { createPlanStore, PLAN_STORAGE_KEY, readStoredPlan, type PlanStoreHook } from "./plan";
import { createFakeClient, deferred, detailRow, refusal, type FakeClient } from "./testing";

vi.mock("@ui/backend/instance", () => ({ backend: {} }));

let fake: FakeClient;
let saved: Map<string, string>;
let store: PlanStoreHook;

const memory = (): StateStorage => ({
  getItem: (name) => saved.get(name) ?? null,
  setItem: (name, value) => void saved.set(name, value),
  removeItem: (name) => void saved.delete(name),
});

/** A store as a new start of the program makes it, over the same storage. */
const restart = () => createPlanStore(fake.client, memory);

/** A recipe whose ingredients come out of sort order. */
const row = (id: string, title: string) =>
  detailRow(id, title, [], {
    ingredients: [
      { id: "i2", recipe_id: id, amount: 2, unit: "EL", name: "Öl", sort_order: 1 },
      { id: "i1", recipe_id: id, amount: 250, unit: "g", name: "Mehl", sort_order: 0 },
    ],
    recipe_favorite_counts: [{ count: 3 }],
  });

const entries = () => store.getState().entries.map((e) => [e.recipeId, e.servings, e.title]);

beforeEach(() => {
  fake = createFakeClient();
  saved = new Map();
  store = restart();
});

describe("planning", () => {
  it("adds recipes in order; adding a planned one again sets its servings", () => {
    const { addRecipe } = store.getState();
    expect(addRecipe({ id: "r1", title: "Kaiserschmarrn" }, 8)).toBe("added");
    expect(addRecipe({ id: "r2", title: "Pfannkuchen" }, 6)).toBe("added");
    expect(addRecipe({ id: "r1", title: "Kaiserschmarrn" }, 12)).toBe("updated");
    expect(entries()).toEqual([
      ["r1", 12, "Kaiserschmarrn"],
      ["r2", 6, "Pfannkuchen"],
    ]);
  });

  it.each([
    { given: 0, kept: 1 },
    { given: -3, kept: 1 },
    { given: 2.7, kept: 2 },
    { given: Number.NaN, kept: 1 },
    { given: 40, kept: 40 },
  ])("keeps servings $given as $kept", ({ given, kept }) => {
    store.getState().addRecipe({ id: "r1", title: "A" }, given);
    expect(store.getState().entries[0]!.servings).toBe(kept);
    store.getState().setServings("r1", 5);
    store.getState().setServings("r1", given);
    expect(store.getState().entries[0]!.servings).toBe(kept);
  });

  it("changes and removes only the recipe named", () => {
    const s = store.getState();
    s.addRecipe({ id: "r1", title: "A" }, 4);
    s.addRecipe({ id: "r2", title: "B" }, 4);
    s.setServings("r2", 9);
    s.removeRecipe("r1");
    s.removeRecipe("nope");
    expect(entries()).toEqual([["r2", 9, "B"]]);
  });

  it("ticks lines off and on, resets them, and keeps only those still listed", () => {
    const s = store.getState();
    s.toggleTick("a");
    s.toggleTick("b");
    s.toggleTick("c");
    s.toggleTick("b");
    expect(store.getState().ticked).toEqual(["a", "c"]);
    s.keepTicks(["c", "d"]);
    expect(store.getState().ticked).toEqual(["c"]);
    s.resetTicks();
    expect(store.getState().ticked).toEqual([]);
  });
});

describe("local storage", () => {
  it("keeps the plan and its ticks under its own key and finds them after a restart", () => {
    store.getState().addRecipe({ id: "r1", title: "Kaiserschmarrn" }, 8);
    store.getState().toggleTick('["mehl","summed","g"]');
    expect([...saved.keys()]).toEqual([PLAN_STORAGE_KEY]);
    expect(JSON.parse(saved.get(PLAN_STORAGE_KEY)!)).toEqual({
      state: { entries: [{ recipeId: "r1", servings: 8, title: "Kaiserschmarrn" }], ticked: ['["mehl","summed","g"]'] },
      version: 1,
    });

    store = restart();
    expect(entries()).toEqual([["r1", 8, "Kaiserschmarrn"]]);
    expect(store.getState().ticked).toEqual(['["mehl","summed","g"]']);
    // The operations are those of the new store, not the stored state.
    expect(store.getState().addRecipe({ id: "r2", title: "B" }, 2)).toBe("added");
  });

  it("starts empty when nothing is stored, or what is stored is not JSON", () => {
    expect(entries()).toEqual([]);
    saved.set(PLAN_STORAGE_KEY, "{not json");
    store = restart();
    expect(entries()).toEqual([]);
    expect(store.getState().ticked).toEqual([]);
  });

  it.each<{ what: string; stored: unknown; entries: unknown[]; ticked: string[] }>([
    { what: "no object", stored: "plan", entries: [], ticked: [] },
    { what: "null", stored: null, entries: [], ticked: [] },
    { what: "lists of the wrong type", stored: { entries: "r1", ticked: 3 }, entries: [], ticked: [] },
    {
      what: "entries without id, duplicates, odd servings and titles",
      stored: {
        entries: [
          { recipeId: "r1", servings: 0, title: 5 },
          { servings: 3 },
          { recipeId: "", servings: 3 },
          { recipeId: "r1", servings: 9, title: "again" },
          { recipeId: "r2", servings: "7", title: "B" },
          null,
          { recipeId: "r3", servings: 2.5, title: "C" },
        ],
        ticked: ["a", 1, "a", null, "b"],
      },
      entries: [
        { recipeId: "r1", servings: 1, title: "" },
        { recipeId: "r2", servings: 1, title: "B" },
        { recipeId: "r3", servings: 2, title: "C" },
      ],
      ticked: ["a", "b"],
    },
  ])("a stored plan with $what is read as far as it is usable", ({ stored, entries: wantEntries, ticked }) => {
    expect(readStoredPlan(stored)).toEqual({ entries: wantEntries, ticked });
    saved.set(PLAN_STORAGE_KEY, JSON.stringify({ state: stored, version: 1 }));
    store = restart();
    expect(store.getState().entries).toEqual(wantEntries);
    expect(store.getState().ticked).toEqual(ticked);
  });
});

describe("loadRecipes", () => {
  beforeEach(() => {
    const s = store.getState();
    s.addRecipe({ id: "r1", title: "Kaiserschmarrn" }, 8);
    s.addRecipe({ id: "r2", title: "Pfannkuchen" }, 6);
    s.addRecipe({ id: "r3", title: "Alter Titel" }, 2);
  });

  it("reads every planned recipe in one request, drops the deleted ones and updates the titles", async () => {
    fake.on({ kind: "select", target: "recipes" }, { data: [row("r3", "Neuer Titel"), row("r1", "Kaiserschmarrn")], error: null });
    const { recipes, removed } = await store.getState().loadRecipes();
    expect(fake.calls).toHaveLength(1);
    expect(fake.calls[0]).toMatchObject({ kind: "select", target: "recipes", columns: RecipeDetailSelect, filters: { id: ["r1", "r2", "r3"] } });
    expect(removed).toEqual([{ recipeId: "r2", servings: 6, title: "Pfannkuchen" }]);
    expect(entries()).toEqual([
      ["r1", 8, "Kaiserschmarrn"],
      ["r3", 2, "Neuer Titel"],
    ]);
    // Rows in display order, with the favourite count.
    const loaded = recipes.find((r) => r.id === "r1")!;
    expect(loaded.ingredients.map((i) => i.name)).toEqual(["Mehl", "Öl"]);
    expect(loaded.favorites_count).toBe(3);
    expect(JSON.parse(saved.get(PLAN_STORAGE_KEY)!).state.entries).toHaveLength(2);
  });

  it("keeps a recipe added while the answer was on its way", async () => {
    const answer = deferred();
    fake.on({ kind: "select", target: "recipes" }, () => answer.promise);
    const loading = store.getState().loadRecipes();
    store.getState().addRecipe({ id: "r4", title: "Neu" }, 3);
    answer.resolve({ data: [row("r1", "Kaiserschmarrn"), row("r2", "Pfannkuchen"), row("r3", "Alter Titel")], error: null });
    expect((await loading).removed).toEqual([]);
    expect(entries().map(([id]) => id)).toEqual(["r1", "r2", "r3", "r4"]);
  });

  it("raises a refusal and keeps the whole plan", async () => {
    fake.on({ kind: "select", target: "recipes" }, { data: null, error: refusal("offline", 0) });
    await expect(store.getState().loadRecipes()).rejects.toMatchObject({ message: "offline", status: 0 });
    expect(entries()).toHaveLength(3);
  });

  it("asks nothing for an empty plan", async () => {
    store = restart();
    ["r1", "r2", "r3"].forEach((id) => store.getState().removeRecipe(id));
    expect(await store.getState().loadRecipes()).toEqual({ recipes: [], removed: [], unavailable: [] });
    expect(fake.calls).toEqual([]);
  });
});
