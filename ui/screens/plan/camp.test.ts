import { describe, expect, it } from "vitest";
import type { EaterChange, ParticipantGroup, PlacedDish, PlannedMeal } from "@ui/state/plan";
import {
  campMeals,
  dayLabel,
  dishFeeds,
  dishPortions,
  eaterChangeText,
  factorText,
  mealEaters,
  placedRecipes,
  portionTerms,
  readEaterChange,
  readFactor,
  shoppingNeeds,
  shoppingPeriods,
} from "./camp";

const group = (id: string, count: number, factor: number, vegan = 0): ParticipantGroup => ({ id, name: id, count, factor, vegan });

const KIDS = group("kids", 10, 0.7, 2);
const TEENS = group("teens", 6, 1.2, 1);
const ADULTS = group("adults", 20, 1, 3);

describe("portions of a dish", () => {
  it.each<{ what: string; groups: ParticipantGroup[]; changes?: Record<string, EaterChange>; dishes: PlacedDish[]; want: string[] }>([
    {
      what: "everybody, eaters times factors",
      groups: [KIDS, ADULTS],
      dishes: [{ recipeId: "a", vegan: false }],
      want: ["27: 10 × 0,7 + 20 × 1,0"],
    },
    {
      what: "a sum with a fraction is rounded up",
      groups: [group("small", 3, 0.4), KIDS],
      dishes: [{ recipeId: "a", vegan: false }],
      want: ["9: 3 × 0,4 + 10 × 0,7"],
    },
    {
      what: "factors in hundredths add up without a stray portion",
      groups: [group("a", 100, 0.35), group("b", 3, 0.1)],
      dishes: [{ recipeId: "a", vegan: false }],
      want: ["36: 100 × 0,35 + 3 × 0,1"],
    },
    {
      what: "a vegan alternative feeds the vegans, the other dishes the rest",
      groups: [KIDS, TEENS, ADULTS],
      dishes: [
        { recipeId: "a", vegan: false },
        { recipeId: "b", vegan: true },
        { recipeId: "c", vegan: false },
      ],
      want: ["29: 8 × 0,7 + 5 × 1,2 + 17 × 1,0", "6: 2 × 0,7 + 1 × 1,2 + 3 × 1,0", "29: 8 × 0,7 + 5 × 1,2 + 17 × 1,0"],
    },
    {
      what: "without a vegan alternative the vegans eat with everybody",
      groups: [KIDS, TEENS, ADULTS],
      dishes: [{ recipeId: "a", vegan: false }],
      want: ["35: 10 × 0,7 + 6 × 1,2 + 20 × 1,0"],
    },
    {
      what: "those away are taken off, a group given a number eats that many",
      groups: [KIDS, TEENS, ADULTS],
      changes: { teens: { away: 4 }, adults: { count: 2 } },
      dishes: [{ recipeId: "a", vegan: false }],
      want: ["12: 10 × 0,7 + 2 × 1,2 + 2 × 1,0"],
    },
    {
      what: "fewer eaters than vegans in a group: all who eat are vegans",
      groups: [ADULTS],
      changes: { adults: { count: 2 } },
      dishes: [
        { recipeId: "a", vegan: false },
        { recipeId: "b", vegan: true },
      ],
      want: ["0: ", "2: 2 × 1,0"],
    },
    {
      what: "more away than there are gives nobody of the group",
      groups: [KIDS, TEENS],
      changes: { kids: { away: 30 } },
      dishes: [{ recipeId: "a", vegan: false }],
      want: ["8: 6 × 1,2"],
    },
    {
      what: "nobody to eat gives no portions",
      groups: [group("empty", 0, 1)],
      dishes: [{ recipeId: "a", vegan: false }],
      want: ["0: "],
    },
    {
      what: "a group eating nothing counts no portion",
      groups: [group("babies", 4, 0), ADULTS],
      dishes: [{ recipeId: "a", vegan: false }],
      want: ["20: 4 × 0,0 + 20 × 1,0"],
    },
  ])("$what", ({ groups, changes, dishes, want }) => {
    const eaters = mealEaters(groups, changes);
    expect(
      dishes.map((dish) => {
        const portions = dishPortions(eaters, dishFeeds(dish, dishes));
        return `${portions.portions}: ${portionTerms(portions)}`;
      }),
    ).toEqual(want);
  });
});

describe("shopping days", () => {
  it.each<{ what: string; days: number; marked: number[]; want: [number, number][] }>([
    { what: "the first day alone buys for the whole camp", days: 7, marked: [], want: [[0, 6]] },
    { what: "each shopping day buys up to the next", days: 7, marked: [3, 5], want: [[0, 2], [3, 4], [5, 6]] },
    { what: "marks out of order and twice", days: 7, marked: [5, 3, 5, 0], want: [[0, 2], [3, 4], [5, 6]] },
    { what: "the last day shopping for itself", days: 3, marked: [2], want: [[0, 1], [2, 2]] },
    { what: "marks beyond the camp's days are left out", days: 3, marked: [1, 4], want: [[0, 0], [1, 2]] },
    { what: "a one-day camp", days: 1, marked: [], want: [[0, 0]] },
  ])("$what", ({ days, marked, want }) => {
    expect(shoppingPeriods(days, marked).map((p) => [p.day, p.last])).toEqual(want);
  });

  it("buys each meal's dishes at their portions on the shopping day before, and the recipes on no meal on the first", () => {
    const groups = [KIDS, ADULTS];
    const meals: PlannedMeal[] = [
      { day: 0, meal: "dinner", dishes: [{ recipeId: "soup", vegan: false }], eaters: {} },
      { day: 1, meal: "breakfast", dishes: [{ recipeId: "muesli", vegan: false }], eaters: { adults: { away: 10 } } },
      { day: 2, meal: "lunch", dishes: [{ recipeId: "soup", vegan: false }, { recipeId: "salad", vegan: true }], eaters: {} },
      // Beyond the camp's three days, and a snack of days without snacks: their recipes count as on no meal.
      { day: 5, meal: "lunch", dishes: [{ recipeId: "cake", vegan: false }], eaters: {} },
      { day: 1, meal: "snack", dishes: [{ recipeId: "bread", vegan: false }], eaters: {} },
    ];
    const plan = { groups, days: 3, snacks: false, meals };
    const entries = ["soup", "muesli", "salad", "cake", "bread"].map((recipeId) => ({ recipeId, servings: 4, title: recipeId }));
    const camp = campMeals(plan);
    expect(camp).toHaveLength(9);
    const needs = shoppingNeeds(entries, camp, shoppingPeriods(3, [2]), placedRecipes(plan));
    expect(needs.map((n) => [n.period.day, n.cooked.map((c) => `${c.recipeId} ${c.portions}`)])).toEqual([
      [0, ["cake 4", "bread 4", "soup 27", "muesli 17"]],
      [2, ["soup 23", "salad 5"]],
    ]);
  });

  it("orders snacks between lunch and dinner only when the plan has them", () => {
    const plan = (snacks: boolean) => campMeals({ groups: [], days: 1, snacks, meals: [] }).map((m) => m.meal);
    expect(plan(false)).toEqual(["breakfast", "lunch", "dinner"]);
    expect(plan(true)).toEqual(["breakfast", "lunch", "snack", "dinner"]);
  });

  it.each([
    { start: "2027-07-26", day: 0, label: "Mo., 26.7." },
    { start: "2027-07-26", day: 6, label: "So., 1.8." },
    { start: "2027-03-27", day: 1, label: "So., 28.3." },
    { start: "2027-12-31", day: 1, label: "Sa., 1.1." },
  ])("names day $day from $start as $label", ({ start, day, label }) => {
    expect(dayLabel(start, day)).toBe(label);
  });
});

describe("typed eaters and factors", () => {
  it.each<{ text: string; read: EaterChange | null | undefined; shown: string }>([
    { text: "", read: null, shown: "" },
    { text: "  ", read: null, shown: "" },
    { text: "12", read: { count: 12 }, shown: "12" },
    { text: " 0 ", read: { count: 0 }, shown: "0" },
    { text: "−3", read: { away: 3 }, shown: "−3" },
    { text: "-3", read: { away: 3 }, shown: "−3" },
    { text: "– 12", read: { away: 12 }, shown: "−12" },
    { text: "2,5", read: undefined, shown: "" },
    { text: "+4", read: undefined, shown: "" },
    { text: "zwölf", read: undefined, shown: "" },
    { text: "1234567", read: undefined, shown: "" },
  ])("eaters $text", ({ text, read, shown }) => {
    expect(readEaterChange(text)).toEqual(read);
    expect(eaterChangeText(read)).toBe(shown);
  });

  it.each<{ text: string; read: number | undefined }>([
    { text: "0,7", read: 0.7 },
    { text: "0.7", read: 0.7 },
    { text: " 1,25 ", read: 1.25 },
    { text: ",5", read: 0.5 },
    { text: "10", read: 10 },
    { text: "0", read: 0 },
    { text: "10,5", read: undefined },
    { text: "1,234", read: undefined },
    { text: "-1", read: undefined },
    { text: "", read: undefined },
    { text: "viel", read: undefined },
  ])("factor $text", ({ text, read }) => {
    expect(readFactor(text)).toBe(read);
  });

  it.each([
    { factor: 1, text: "1,0" },
    { factor: 0.4, text: "0,4" },
    { factor: 0.85, text: "0,85" },
  ])("writes factor $factor as $text", ({ factor, text }) => {
    expect(factorText(factor)).toBe(text);
  });
});
