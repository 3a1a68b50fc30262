// The cooking plan with a scripted backend client and an in-memory local
// storage: planning and unplanning, participants, days and meals, shopping
// days, ticks, what survives a restart (a new store over the same storage),
// what is made of a plan stored by the first form and of a damaged stored
// plan, and loading the planned recipes with the ones deleted meanwhile
// dropped.
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { StateStorage } from "zustand/middleware";
import { RecipeDetailSelect } from "@ui/backend/selects";
import {
  createPlanStore,
  emptyPlan,
  PLAN_STORAGE_KEY,
  readFirstFormPlan,
  readStoredPlan,
  recipePlacements,
  STARTING_GROUPS,
  type PlanStoreHook,
  type StoredPlan,
} from "./plan";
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

/** The stored part of the plan, without the operations. */
function plainPlan(): StoredPlan {
  const { entries, groups, startDate, days, snacks, meals, shoppingDays, ticked, ownItems } = store.getState();
  return { entries, groups, startDate, days, snacks, meals, shoppingDays, ticked, ownItems };
}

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

describe("the camp", () => {
  beforeEach(() => {
    const s = store.getState();
    s.addRecipe({ id: "r1", title: "Müsli" }, 4);
    s.addRecipe({ id: "r2", title: "Linsensuppe" }, 4);
    s.setDays(3);
  });

  it("starts with the five groups, each empty; names, counts, factors and vegans are changed in range, groups added and removed", () => {
    const s = store.getState();
    expect(store.getState().groups.map((g) => [g.name, g.factor])).toEqual([
      ["Kinder unter 5", 0.4],
      ["Kinder 5–10", 0.7],
      ["Kinder 11–14", 1],
      ["Jugendliche 15–23", 1.2],
      ["Erwachsene", 1],
    ]);
    s.changeGroup("from5", { name: "Wölflinge", count: 12.8, factor: 0.654, vegan: 3 });
    s.changeGroup("adults", { count: 5, vegan: 9 });
    s.changeGroup("under5", { count: -3, factor: -1 });
    const id = s.addGroup("Küchenteam");
    s.changeGroup(id, { count: 4 });
    expect(store.getState().groups.map((g) => [g.id, g.name, g.count, g.factor, g.vegan]).slice(0, 2)).toEqual([
      ["under5", "Kinder unter 5", 0, 0, 0],
      ["from5", "Wölflinge", 12, 0.65, 3],
    ]);
    expect(store.getState().groups.at(-2)).toMatchObject({ count: 5, vegan: 5 });
    expect(store.getState().groups.at(-1)).toEqual({ id, name: "Küchenteam", count: 4, factor: 1, vegan: 0 });
    // Fewer in a group than eat vegan: the vegans go down with the count.
    s.changeGroup("adults", { count: 2 });
    expect(store.getState().groups.at(-2)).toMatchObject({ count: 2, vegan: 2 });

    s.setEaters(0, "lunch", id, { away: 2 });
    s.removeGroup(id);
    expect(store.getState().groups).toHaveLength(5);
    expect(store.getState().meals).toEqual([]);
  });

  it("puts planned recipes on meals once each, as vegan alternatives, and takes them off; a meal with nothing on it goes", () => {
    const s = store.getState();
    s.placeRecipe("r1", 0, "breakfast");
    s.placeRecipe("r1", 0, "breakfast");
    s.placeRecipe("r1", 1, "breakfast");
    s.placeRecipe("r2", 1, "breakfast");
    s.placeRecipe("unplanned", 1, "lunch");
    s.placeRecipe("r2", 99, "lunch");
    s.setVeganAlternative("r2", 1, "breakfast", true);
    expect(store.getState().meals).toEqual([
      { day: 0, meal: "breakfast", dishes: [{ recipeId: "r1", vegan: false }], eaters: {} },
      { day: 1, meal: "breakfast", dishes: [{ recipeId: "r1", vegan: false }, { recipeId: "r2", vegan: true }], eaters: {} },
    ]);
    s.unplaceRecipe("r1", 0, "breakfast");
    s.setEaters(1, "breakfast", "from11", { count: 3 });
    s.removeRecipe("r1");
    s.removeRecipe("r2");
    // The changed eaters keep the meal.
    expect(store.getState().meals).toEqual([{ day: 1, meal: "breakfast", dishes: [], eaters: { from11: { count: 3 } } }]);
    s.setEaters(1, "breakfast", "from11", null);
    s.setEaters(1, "breakfast", "nobody", { count: 3 });
    expect(store.getState().meals).toEqual([]);
  });

  it("keeps the first day a shopping day; an unmarked day takes its ticks and own items with it", () => {
    const s = store.getState();
    s.setShoppingDay(2, true);
    s.setShoppingDay(1, true);
    s.setShoppingDay(0, false);
    s.setShoppingDay(2, true);
    expect(store.getState().shoppingDays).toEqual([0, 1, 2]);
    s.addOwnItem(1, "Spülmittel");
    s.addOwnItem(2, "Grillkohle");
    s.addOwnItem(2, "   ");
    s.addOwnItem(5, "Not a shopping day");
    s.toggleTick("1|a");
    s.toggleTick("2|a");
    s.toggleTick("2|b");
    s.resetTicks(2);
    expect(store.getState().ticked).toEqual(["1|a"]);
    s.toggleTick("2|b");
    s.setShoppingDay(1, false);
    expect(store.getState().shoppingDays).toEqual([0, 2]);
    expect(store.getState().ownItems).toEqual([{ id: "item2", day: 2, name: "Grillkohle" }]);
    expect(store.getState().ticked).toEqual(["2|b"]);
    s.removeOwnItem("item2");
    expect(store.getState().ownItems).toEqual([]);
  });

  it.each([
    { given: 0, kept: 1 },
    { given: 14, kept: 14 },
    { given: 2.5, kept: 2 },
    { given: 400, kept: 60 },
    { given: Number.NaN, kept: 1 },
  ])("keeps $given days as $kept", ({ given, kept }) => {
    store.getState().setDays(given);
    expect(store.getState().days).toBe(kept);
  });

  it("takes a start date only as a real day", () => {
    const s = store.getState();
    s.setStartDate("2027-07-26");
    for (const bad of ["2027-02-29", "26.07.2027", "2027-7-1", ""]) s.setStartDate(bad);
    expect(store.getState().startDate).toBe("2027-07-26");
  });

  it.each<{ what: string; days: number; snacks: boolean; want: string[] }>([
    { what: "by day, in the order of the day", days: 3, snacks: true, want: ["0:breakfast", "0:snack", "0:dinner", "2:lunch"] },
    { what: "without the snacks while the days have none", days: 3, snacks: false, want: ["0:breakfast", "0:dinner", "2:lunch"] },
    { what: "within the camp's days", days: 1, snacks: true, want: ["0:breakfast", "0:snack", "0:dinner"] },
  ])("names the meals a recipe is on: $what", ({ days, snacks, want }) => {
    const s = store.getState();
    s.addRecipe({ id: "a", title: "A" }, 4);
    s.addRecipe({ id: "b", title: "B" }, 4);
    s.setDays(3);
    s.setSnacks(true);
    for (const [day, meal] of [[2, "lunch"], [0, "dinner"], [0, "breakfast"], [0, "snack"]] as const) s.placeRecipe("a", day, meal);
    s.placeRecipe("b", 1, "lunch");
    s.setDays(days);
    s.setSnacks(snacks);
    expect(recipePlacements(store.getState(), "a").map(({ day, meal }) => `${day}:${meal}`)).toEqual(want);
    expect(recipePlacements(store.getState(), "c")).toEqual([]);
  });
});

describe("local storage", () => {
  it("keeps the plan and its ticks under its own key and finds them after a restart", () => {
    const s = store.getState();
    s.addRecipe({ id: "r1", title: "Kaiserschmarrn" }, 8);
    s.toggleTick('0|["mehl","summed","g"]');
    s.setStartDate("2027-07-26");
    s.setDays(3);
    s.changeGroup("from5", { count: 10, vegan: 2 });
    s.placeRecipe("r1", 1, "breakfast");
    s.setEaters(1, "breakfast", "from5", { away: 4 });
    s.setShoppingDay(2, true);
    s.addOwnItem(2, " Spülmittel ");
    expect([...saved.keys()]).toEqual([PLAN_STORAGE_KEY]);
    const kept = JSON.parse(saved.get(PLAN_STORAGE_KEY)!);
    expect(kept.version).toBe(2);
    expect(kept.state).toEqual({
      entries: [{ recipeId: "r1", servings: 8, title: "Kaiserschmarrn" }],
      groups: STARTING_GROUPS.map((g) => (g.id === "from5" ? { ...g, count: 10, vegan: 2 } : g)),
      startDate: "2027-07-26",
      days: 3,
      snacks: false,
      meals: [{ day: 1, meal: "breakfast", dishes: [{ recipeId: "r1", vegan: false }], eaters: { from5: { away: 4 } } }],
      shoppingDays: [0, 2],
      ticked: ['0|["mehl","summed","g"]'],
      ownItems: [{ id: "item1", day: 2, name: "Spülmittel" }],
    });

    const before = plainPlan();
    store = restart();
    expect(plainPlan()).toEqual(before);
    // The operations are those of the new store, not the stored state.
    expect(store.getState().addRecipe({ id: "r2", title: "B" }, 2)).toBe("added");
  });

  it("reads a plan stored by the first form with nothing lost: its recipes on no day at their servings, its ticks on the first shopping day", () => {
    // As the first form wrote it.
    saved.set(
      PLAN_STORAGE_KEY,
      JSON.stringify({
        state: {
          entries: [
            { recipeId: "r1", servings: 8, title: "Kaiserschmarrn" },
            { recipeId: "r2", servings: 30, title: "Linsensuppe" },
          ],
          ticked: ['["mehl","summed","g"]', '["salz","none",null]'],
        },
        version: 1,
      }),
    );
    store = restart();
    expect(entries()).toEqual([
      ["r1", 8, "Kaiserschmarrn"],
      ["r2", 30, "Linsensuppe"],
    ]);
    const state = store.getState();
    expect(state.ticked).toEqual(['0|["mehl","summed","g"]', '0|["salz","none",null]']);
    expect([state.days, state.meals, state.shoppingDays, state.ownItems, state.groups]).toEqual([1, [], [0], [], STARTING_GROUPS]);
    // Written back in the present form.
    const kept = JSON.parse(saved.get(PLAN_STORAGE_KEY)!);
    expect(kept.version).toBe(2);
    expect(kept.state.entries).toHaveLength(2);
    expect(kept.state.ticked).toEqual(state.ticked);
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
  ])("a plan stored by the first form with $what is read as far as it is usable", ({ stored, entries: wantEntries, ticked }) => {
    const prefixed = ticked.map((key) => `0|${key}`);
    expect(readFirstFormPlan(stored, "2027-01-01")).toEqual({ ...emptyPlan("2027-01-01"), entries: wantEntries, ticked: prefixed });
    saved.set(PLAN_STORAGE_KEY, JSON.stringify({ state: stored, version: 1 }));
    store = restart();
    expect(store.getState().entries).toEqual(wantEntries);
    expect(store.getState().ticked).toEqual(prefixed);
  });

  it("reads a damaged plan of the present form as far as it is usable", () => {
    const stored = {
      entries: [{ recipeId: "r1", servings: 4, title: "A" }],
      groups: [
        { id: "g1", name: "Kinder", count: 10.6, factor: 0.7049, vegan: 30 },
        { id: "g1", name: "twice", count: 1, factor: 1, vegan: 0 },
        { id: "g2", name: 7, count: -5, factor: "x", vegan: -1 },
        { name: "no id" },
      ],
      startDate: "2027-02-30",
      days: 900,
      snacks: "yes",
      meals: [
        { day: 0, meal: "lunch", dishes: [{ recipeId: "r1", vegan: 1 }, { recipeId: "gone" }, { recipeId: "r1" }], eaters: { g1: { away: 2.5 }, nobody: { count: 1 }, g2: { other: 1 } } },
        { day: 0, meal: "lunch", dishes: [{ recipeId: "r1" }], eaters: {} },
        { day: -1, meal: "lunch", dishes: [], eaters: {} },
        { day: 1, meal: "elevenses", dishes: [], eaters: {} },
      ],
      shoppingDays: [3, 3, -2, 1.5, "4", 2],
      ticked: ["0|a", 5],
      ownItems: [
        { id: "i1", day: 2, name: " Grillkohle " },
        { id: "i2", day: 5, name: "not a shopping day" },
        { id: "i3", day: 0, name: "  " },
        { id: "i1", day: 0, name: "twice" },
      ],
    };
    const read = readStoredPlan(stored);
    expect(read).toEqual<StoredPlan>({
      entries: [{ recipeId: "r1", servings: 4, title: "A" }],
      groups: [
        { id: "g1", name: "Kinder", count: 10, factor: 0.7, vegan: 10 },
        { id: "g2", name: "", count: 0, factor: 1, vegan: 0 },
      ],
      startDate: read.startDate,
      days: 60,
      snacks: false,
      meals: [{ day: 0, meal: "lunch", dishes: [{ recipeId: "r1", vegan: false }], eaters: { g1: { away: 2 } } }],
      shoppingDays: [0, 2, 3],
      ticked: ["0|a"],
      ownItems: [{ id: "i1", day: 2, name: "Grillkohle" }],
    });
    expect(read.startDate).toMatch(/^\d{4}-\d{2}-\d{2}$/);
    expect(readStoredPlan(null)).toEqual({ ...emptyPlan(read.startDate) });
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

  it("takes a deleted recipe off its meals too", async () => {
    store.getState().placeRecipe("r2", 0, "lunch");
    store.getState().placeRecipe("r1", 0, "lunch");
    fake.on({ kind: "select", target: "recipes" }, { data: [row("r1", "Kaiserschmarrn"), row("r3", "Alter Titel")], error: null });
    await store.getState().loadRecipes();
    expect(store.getState().meals).toEqual([{ day: 0, meal: "lunch", dishes: [{ recipeId: "r1", vegan: false }], eaters: {} }]);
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
