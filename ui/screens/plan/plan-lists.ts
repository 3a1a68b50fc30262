// Every shopping list of the camp plan at once, from the stored plan and the
// recipes read: the meals with their portions, then for each shopping day
// the dishes it buys for, summed. A shopping day whose dishes and portions
// did not change since the last call keeps its list as it was, so that a
// change of eaters on one day sums only that day's list again; likewise a
// meal, and a day, that came out as before stay the same objects, so that
// the screen draws again only what changed.
import type { Id } from "@ui/backend/records";
import type { RecipeWithRows } from "@ui/state";
import type { OwnItem, StoredPlan } from "@ui/state/plan";
import { campMeals, placedRecipes, shoppingNeeds, shoppingPeriods, type CampMeal, type Portions, type ShoppingPeriod } from "./camp";
import { shoppingList, type ShoppingGroup } from "./shopping-list";

/** What a list needs of a recipe. */
export type ListedRecipe = Pick<RecipeWithRows, "title" | "servings" | "ingredients">;

/** One shopping day's list. */
export interface ShoppingDayList {
  period: ShoppingPeriod;
  groups: ShoppingGroup[];
  /** The own items bought that day, in the order added. */
  own: OwnItem[];
}

export interface PlanLists {
  /** Every meal of the camp, day by day. */
  meals: CampMeal[];
  /** The meals of each day, in the order of the day. */
  days: CampMeal[][];
  lists: ShoppingDayList[];
}

export type PlanListsOf = (
  plan: Pick<StoredPlan, "entries" | "groups" | "days" | "snacks" | "meals" | "shoppingDays" | "ownItems">,
  recipes: ReadonlyMap<Id, ListedRecipe>,
) => PlanLists;

function samePortions(a: Portions, b: Portions): boolean {
  return (
    a.portions === b.portions &&
    a.terms.length === b.terms.length &&
    a.terms.every((term, i) => term.eaters === b.terms[i]!.eaters && term.factor === b.terms[i]!.factor)
  );
}

function sameChanges(a: CampMeal["changes"], b: CampMeal["changes"]): boolean {
  if (a === b) return true;
  const keys = Object.keys(a);
  if (keys.length !== Object.keys(b).length) return false;
  return keys.every((key) => {
    const x = a[key]!;
    const y = b[key];
    if (!y) return false;
    return "count" in x ? "count" in y && x.count === y.count : "away" in y && x.away === y.away;
  });
}

/** Whether two workings-out of a meal are alike in everything shown of it (the groups compared as the same objects). */
function sameMeal(a: CampMeal, b: CampMeal): boolean {
  return (
    a.day === b.day &&
    a.meal === b.meal &&
    sameChanges(a.changes, b.changes) &&
    a.eaters.length === b.eaters.length &&
    a.eaters.every((e, i) => {
      const other = b.eaters[i]!;
      return e.group === other.group && e.eaters === other.eaters && e.vegan === other.vegan;
    }) &&
    a.dishes.length === b.dishes.length &&
    a.dishes.every((dish, i) => {
      const other = b.dishes[i]!;
      return dish.recipeId === other.recipeId && dish.feeds === other.feeds && samePortions(dish.portions, other.portions);
    })
  );
}

const sameItems = <T>(a: readonly T[], b: readonly T[]) => a.length === b.length && a.every((item, i) => item === b[i]);

/**
 * A function that works the lists out, each shopping day's summed again only
 * when what it buys changed; meals, days and lists that came out as in the
 * call before are the objects given then.
 */
export function createPlanLists(): PlanListsOf {
  const kept = new Map<number, { recipes: ReadonlyMap<Id, ListedRecipe>; signature: string; list: ShoppingDayList }>();
  const keptMeals = new Map<string, CampMeal>();
  const keptDays = new Map<number, CampMeal[]>();
  return (plan, recipes) => {
    const meals = campMeals(plan).map((meal) => {
      const key = `${meal.day}:${meal.meal}`;
      const before = keptMeals.get(key);
      if (before && sameMeal(before, meal)) return before;
      keptMeals.set(key, meal);
      return meal;
    });
    const days: CampMeal[][] = [];
    for (const meal of meals) (days[meal.day] ??= []).push(meal);
    for (const [day, dayMeals] of days.entries()) {
      const before = keptDays.get(day);
      if (before && sameItems(before, dayMeals)) days[day] = before;
      else keptDays.set(day, dayMeals);
    }
    for (const day of keptDays.keys()) if (day >= days.length) keptDays.delete(day);
    for (const [key, meal] of keptMeals) if (meal.day >= days.length || !days[meal.day]!.includes(meal)) keptMeals.delete(key);

    const needs = shoppingNeeds(plan.entries, meals, shoppingPeriods(plan.days, plan.shoppingDays), placedRecipes(plan));
    const lists = needs.map(({ period, cooked }): ShoppingDayList => {
      const known = cooked.filter((c) => recipes.has(c.recipeId));
      const signature = known.map((c) => `${c.recipeId}:${c.portions}`).join(",");
      const own = plan.ownItems.filter((item) => item.day === period.day);
      const before = kept.get(period.day);
      if (before && before.recipes === recipes && before.signature === signature) {
        const list = before.list;
        if (list.period.last === period.last && sameItems(list.own, own)) return list;
        before.list = { period, groups: list.groups, own };
        return before.list;
      }
      const groups = shoppingList(
        known.map((c) => {
          const recipe = recipes.get(c.recipeId)!;
          return { title: recipe.title, recipeServings: recipe.servings, servings: c.portions, ingredients: recipe.ingredients };
        }),
      );
      const list = { period, groups, own };
      kept.set(period.day, { recipes, signature, list });
      return list;
    });
    for (const day of kept.keys()) if (!needs.some((n) => n.period.day === day)) kept.delete(day);
    return { meals, days, lists };
  };
}

/** The keys of every line of the lists that can be ticked, own items included. */
export function listKeys(lists: readonly ShoppingDayList[], tickKey: (day: number, key: string) => string): string[] {
  return lists.flatMap((list) => [
    ...list.groups.flatMap((group) => group.lines.map((line) => tickKey(list.period.day, line.key))),
    ...list.own.map((item) => tickKey(list.period.day, ownItemKey(item))),
  ]);
}

/** The key an own item is ticked under. */
export function ownItemKey(item: Pick<OwnItem, "id">): string {
  return `own:${item.id}`;
}
