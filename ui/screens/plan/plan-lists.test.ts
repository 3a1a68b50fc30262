// The lists worked out again after each change of the plan, by the store's
// own operations: what comes out equals a fresh working-out of the same plan,
// and the days, meals and lists that the change did not touch are the
// objects of the call before.
import { describe, expect, it, vi } from "vitest";
import type { StateStorage } from "zustand/middleware";
import { createPlanStore, type PlanStore } from "@ui/state/plan";
import { createFakeClient } from "@ui/state/testing";
import { createPlanLists, type ListedRecipe, type PlanLists } from "./plan-lists";

vi.mock("@ui/backend/instance", () => ({ backend: {} }));

const memory = (): StateStorage => {
  const saved = new Map<string, string>();
  return { getItem: (name) => saved.get(name) ?? null, setItem: (name, value) => void saved.set(name, value), removeItem: (name) => void saved.delete(name) };
};

const recipe = (n: number): ListedRecipe => ({
  title: `Rezept ${n}`,
  servings: 4,
  ingredients: [
    { id: `m${n}`, recipe_id: `r${n}`, sort_order: 0, amount: 100 * n, unit: "g", name: "Mehl" },
    { id: `z${n}`, recipe_id: `r${n}`, sort_order: 1, amount: 1, unit: "Stk", name: `Zutat ${n}` },
  ],
});
const MEALS_OF_DAY = ["breakfast", "lunch", "dinner"];
const RECIPES = new Map([1, 2, 3, 4].map((n) => [`r${n}`, recipe(n)]));

/** A three-day camp with a dish on every lunch and dinner, shopping on the first and the third day. */
function camp() {
  const store = createPlanStore(createFakeClient().client, memory);
  const plan = store.getState();
  for (const [id, r] of RECIPES) plan.addRecipe({ id, title: r.title }, 4);
  plan.changeGroup("from5", { count: 10, vegan: 2 });
  plan.changeGroup("adults", { count: 20 });
  plan.setDays(3);
  for (const day of [0, 1, 2]) {
    plan.placeRecipe("r1", day, "lunch");
    plan.placeRecipe("r2", day, "dinner");
  }
  plan.setShoppingDay(2, true);
  return store;
}

/** Which days (by number) are new objects after the change. */
function changedDays(before: PlanLists, after: PlanLists): number[] {
  return after.days.flatMap((meals, day) => (before.days[day] === meals ? [] : [day]));
}

describe("the lists worked out again after a change", () => {
  it.each<{ what: string; change: (plan: PlanStore) => void; days: number[]; meals?: string[]; lists: number[] }>([
    { what: "a group's factor changes every day", change: (p) => p.changeGroup("adults", { factor: 1.5 }), days: [0, 1, 2], lists: [0, 2] },
    { what: "a group's count changes every day", change: (p) => p.changeGroup("from5", { count: 11 }), days: [0, 1, 2], lists: [0, 2] },
    { what: "a group's name changes the days, not the sums", change: (p) => p.changeGroup("adults", { name: "Leitung" }), days: [0, 1, 2], lists: [] },
    { what: "eaters of one meal change only its day", change: (p) => p.setEaters(1, "lunch", "adults", { away: 5 }), days: [1], meals: ["1:lunch"], lists: [0] },
    { what: "a recipe placed", change: (p) => p.placeRecipe("r3", 2, "breakfast"), days: [2], meals: ["2:breakfast"], lists: [0, 2] },
    { what: "a recipe unplaced", change: (p) => p.unplaceRecipe("r2", 1, "dinner"), days: [1], meals: ["1:dinner"], lists: [0] },
    { what: "a vegan alternative", change: (p) => p.setVeganAlternative("r1", 0, "lunch", true), days: [0], meals: ["0:lunch"], lists: [0] },
    { what: "a new day", change: (p) => p.setDays(4), days: [3], meals: ["3:breakfast", "3:lunch", "3:dinner"], lists: [2] },
    { what: "a day less", change: (p) => p.setDays(2), days: [], lists: [] },
    { what: "a shopping day added", change: (p) => p.setShoppingDay(1, true), days: [], lists: [0, 1] },
    { what: "a shopping day taken away", change: (p) => p.setShoppingDay(2, false), days: [], lists: [0] },
    { what: "an own item", change: (p) => p.addOwnItem(2, "Grillkohle"), days: [], lists: [2] },
    { what: "snacks", change: (p) => p.setSnacks(true), days: [0, 1, 2], meals: ["0:snack", "1:snack", "2:snack"], lists: [] },
    { what: "a recipe on no meal", change: (p) => p.setServings("r4", 8), days: [], lists: [0] },
  ])("$what", ({ change, days, meals = days.flatMap((day) => MEALS_OF_DAY.map((meal) => `${day}:${meal}`)), lists }) => {
    const store = camp();
    const listsOf = createPlanLists();
    const before = listsOf(store.getState(), RECIPES);
    change(store.getState());
    const after = listsOf(store.getState(), RECIPES);

    expect(after).toEqual(createPlanLists()(store.getState(), RECIPES));
    expect(changedDays(before, after)).toEqual(days);
    // Within a day drawn again, the meals that did not change are kept too.
    const changedMeals = after.meals.filter((meal) => !before.meals.includes(meal)).map((meal) => `${meal.day}:${meal.meal}`);
    expect(changedMeals).toEqual(meals);
    const changedLists = after.lists.flatMap((list) => (before.lists.some((old) => old === list) ? [] : [list.period.day]));
    expect(changedLists).toEqual(lists);
  });

  it("a change and its undoing give the first lists' figures again, the recipes read anew sum every list again", () => {
    const store = camp();
    const listsOf = createPlanLists();
    const first = listsOf(store.getState(), RECIPES);
    store.getState().changeGroup("adults", { count: 25 });
    listsOf(store.getState(), RECIPES);
    store.getState().changeGroup("adults", { count: 20 });
    const back = listsOf(store.getState(), RECIPES);
    expect(back).toEqual(first);

    const reread = new Map([...RECIPES].map(([id, r]) => [id, { ...r, ingredients: r.ingredients.map((i) => ({ ...i, amount: (i.amount ?? 0) * 2 })) }]));
    const again = listsOf(store.getState(), reread);
    expect(again).toEqual(createPlanLists()(store.getState(), reread));
    expect(again.lists.some((list, i) => list === back.lists[i])).toBe(false);
  });
});
