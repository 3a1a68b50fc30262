// The camp plan worked out: who eats at a meal, the portions each dish there
// is cooked for and why, the days and meals in order, and which meals each
// shopping day buys for.
import type { Id } from "@ui/backend/records";
import {
  inCamp,
  mealsOfDay,
  type EaterChange,
  type MealKind,
  type ParticipantGroup,
  type PlacedDish,
  type PlannedMeal,
  type PlanEntry,
  type StoredPlan,
} from "@ui/state/plan";

// The plan's calendar and its meals of a day, which the recipe's detail shares.
export { dayLabel, inCamp, mealsOfDay } from "@ui/state/plan";

/** The eaters of one group at one meal. */
export interface MealEaters {
  group: ParticipantGroup;
  /** How many of the group eat. */
  eaters: number;
  /** How many of those eat vegan. */
  vegan: number;
}

/**
 * The eaters of each group at a meal: the whole group, or the number the
 * meal gives, or the group less those away; never below 0. Where fewer eat
 * than the group has vegans, all of them are counted as vegans.
 */
export function mealEaters(groups: readonly ParticipantGroup[], changes: Readonly<Record<string, EaterChange>> = {}): MealEaters[] {
  return groups.map((group) => {
    const change = changes[group.id];
    let eaters = group.count;
    if (change && "count" in change) eaters = change.count;
    else if (change && "away" in change) eaters = Math.max(0, group.count - change.away);
    return { group, eaters, vegan: Math.min(group.vegan, eaters) };
  });
}

/** Portions for some eaters, and the terms they come from. */
export interface Portions {
  /** A whole number. */
  portions: number;
  /** Each group that eats: how many, times the factor. */
  terms: { eaters: number; factor: number }[];
}

/**
 * Eaters times their factors, summed and rounded up to a whole number. The
 * products are summed in thousandths, so that 10 × 0,7 is 7 and not a hair
 * more, which would round up to 8.
 */
function portionsOf(terms: { eaters: number; factor: number }[]): Portions {
  const shown = terms.filter((term) => term.eaters > 0);
  const thousandths = shown.reduce((sum, term) => sum + term.eaters * Math.round(term.factor * 1000), 0);
  return { portions: Math.ceil(thousandths / 1000), terms: shown };
}

/** Which eaters a dish feeds: everybody at a meal without a vegan alternative, else the vegans or the others. */
export type Feeds = "all" | "vegan" | "others";

/** What a dish at a meal feeds: a vegan alternative the vegans, the other dishes everybody else. */
export function dishFeeds(dish: PlacedDish, dishes: readonly PlacedDish[]): Feeds {
  if (dish.vegan) return "vegan";
  return dishes.some((d) => d.vegan) ? "others" : "all";
}

/** The portions of a dish that feeds these eaters. */
export function dishPortions(eaters: readonly MealEaters[], feeds: Feeds): Portions {
  return portionsOf(
    eaters.map(({ group, eaters: all, vegan }) => ({
      eaters: feeds === "all" ? all : feeds === "vegan" ? vegan : all - vegan,
      factor: group.factor,
    })),
  );
}

const factorFormat = new Intl.NumberFormat("de-DE", { minimumFractionDigits: 1, maximumFractionDigits: 2 });

/** Why so many portions: "10 × 0,7 + 20 × 1,0"; empty when nobody eats. */
export function portionTerms(portions: Portions): string {
  return portions.terms.map((term) => `${term.eaters} × ${factorFormat.format(term.factor)}`).join(" + ");
}

/** One dish of a meal as the plan shows and buys it. */
export interface MealDish {
  recipeId: Id;
  feeds: Feeds;
  portions: Portions;
}

/** One meal of the camp with its dishes worked out. */
export interface CampMeal {
  day: number;
  meal: MealKind;
  eaters: MealEaters[];
  changes: Readonly<Record<string, EaterChange>>;
  dishes: MealDish[];
}

/** Every meal of the camp's days in order, each with its eaters and its dishes' portions. */
export function campMeals(plan: Pick<StoredPlan, "groups" | "days" | "snacks" | "meals">): CampMeal[] {
  const stored = new Map<string, PlannedMeal>(plan.meals.map((meal) => [`${meal.day}:${meal.meal}`, meal]));
  const meals: CampMeal[] = [];
  for (let day = 0; day < plan.days; day++) {
    for (const meal of mealsOfDay(plan.snacks)) {
      const planned = stored.get(`${day}:${meal}`);
      const changes = planned?.eaters ?? {};
      const eaters = mealEaters(plan.groups, changes);
      const dishes = (planned?.dishes ?? []).map((dish, _i, all): MealDish => {
        const feeds = dishFeeds(dish, all);
        return { recipeId: dish.recipeId, feeds, portions: dishPortions(eaters, feeds) };
      });
      meals.push({ day, meal, eaters, changes, dishes });
    }
  }
  return meals;
}

/** One shopping day: the days it buys for, from `day` up to the next shopping day. */
export interface ShoppingPeriod {
  day: number;
  /** The last day it buys for. */
  last: number;
}

/** The shopping days within the camp, each with the days it buys for; the first day always is one. */
export function shoppingPeriods(days: number, shoppingDays: readonly number[]): ShoppingPeriod[] {
  const marked = [...new Set([0, ...shoppingDays])].filter((day) => day >= 0 && day < days).sort((a, b) => a - b);
  return marked.map((day, i) => ({ day, last: (marked[i + 1] ?? days) - 1 }));
}

/** What one shopping day buys: the dishes of its days, and on the first the recipes on no meal. */
export interface ShoppingDayNeeds {
  period: ShoppingPeriod;
  /** Each recipe with the portions it is cooked for, in the order of the meals. */
  cooked: { recipeId: Id; portions: number }[];
}

/**
 * The dishes each shopping day buys for, from its day up to the next
 * shopping day; the planned recipes on no meal at their own servings are
 * bought on the first. Dishes cooked for nobody are left out.
 */
export function shoppingNeeds(
  entries: readonly PlanEntry[],
  meals: readonly CampMeal[],
  periods: readonly ShoppingPeriod[],
  placed: ReadonlySet<Id>,
): ShoppingDayNeeds[] {
  return periods.map((period, i) => {
    const cooked: ShoppingDayNeeds["cooked"] = [];
    if (i === 0) {
      for (const entry of entries) if (!placed.has(entry.recipeId)) cooked.push({ recipeId: entry.recipeId, portions: entry.servings });
    }
    for (const meal of meals) {
      if (meal.day < period.day || meal.day > period.last) continue;
      for (const dish of meal.dishes) if (dish.portions.portions > 0) cooked.push({ recipeId: dish.recipeId, portions: dish.portions.portions });
    }
    return { period, cooked };
  });
}

/** The planned recipes that are on a meal of the camp. */
export function placedRecipes(plan: Pick<StoredPlan, "meals" | "days" | "snacks">): Set<Id> {
  return new Set(plan.meals.filter((meal) => inCamp(meal, plan)).flatMap((meal) => meal.dishes.map((dish) => dish.recipeId)));
}

/**
 * A meal's eaters of a group as typed: empty for the whole group, a whole
 * number for so many, "−N" (or "-N") for so many away. Undefined for
 * anything else.
 */
export function readEaterChange(text: string): EaterChange | null | undefined {
  const trimmed = text.trim().replace(/^[−–]/, "-");
  if (trimmed === "") return null;
  const match = /^(-?)\s*(\d{1,6})$/.exec(trimmed);
  if (!match) return undefined;
  const n = Number(match[2]);
  return match[1] ? { away: n } : { count: n };
}

/** A meal's eaters of a group as the field shows them: "12", "−3", or empty for the whole group. */
export function eaterChangeText(change: EaterChange | null | undefined): string {
  if (!change) return "";
  return "count" in change ? String(change.count) : `−${change.away}`;
}

/** A portion factor as typed, with a decimal comma or point; undefined unless from 0 to 10. */
export function readFactor(text: string): number | undefined {
  const trimmed = text.trim().replace(",", ".");
  if (!/^\d{1,2}(\.\d{1,2})?$|^\.\d{1,2}$/.test(trimmed)) return undefined;
  const factor = Number(trimmed);
  return factor <= 10 ? factor : undefined;
}

/** A portion factor as the field shows it: "0,7", "1,0". */
export function factorText(factor: number): string {
  return factorFormat.format(factor);
}
