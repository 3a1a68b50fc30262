// Every shopping list of the camp plan at once, from the stored plan and the
// recipes read: the meals with their portions, then for each shopping day
// the dishes it buys for, summed. A shopping day whose dishes and portions
// did not change since the last call keeps its list as it was, so that a
// change of eaters on one day sums only that day's list again.
import type { Id } from "@ui/backend/records";
import type { RecipeWithRows } from "@ui/state";
import type { OwnItem, StoredPlan } from "@ui/state/plan";
import { campMeals, placedRecipes, shoppingNeeds, shoppingPeriods, type CampMeal, type ShoppingPeriod } from "./camp";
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
  meals: CampMeal[];
  lists: ShoppingDayList[];
}

export type PlanListsOf = (
  plan: Pick<StoredPlan, "entries" | "groups" | "days" | "snacks" | "meals" | "shoppingDays" | "ownItems">,
  recipes: ReadonlyMap<Id, ListedRecipe>,
) => PlanLists;

/** A function that works the lists out, each shopping day's summed again only when what it buys changed. */
export function createPlanLists(): PlanListsOf {
  const kept = new Map<number, { recipes: ReadonlyMap<Id, ListedRecipe>; signature: string; groups: ShoppingGroup[] }>();
  return (plan, recipes) => {
    const meals = campMeals(plan);
    const needs = shoppingNeeds(plan.entries, meals, shoppingPeriods(plan.days, plan.shoppingDays), placedRecipes(plan));
    const lists = needs.map(({ period, cooked }): ShoppingDayList => {
      const known = cooked.filter((c) => recipes.has(c.recipeId));
      const signature = known.map((c) => `${c.recipeId}:${c.portions}`).join(",");
      let list = kept.get(period.day);
      if (!list || list.recipes !== recipes || list.signature !== signature) {
        const groups = shoppingList(
          known.map((c) => {
            const recipe = recipes.get(c.recipeId)!;
            return { title: recipe.title, recipeServings: recipe.servings, servings: c.portions, ingredients: recipe.ingredients };
          }),
        );
        list = { recipes, signature, groups };
        kept.set(period.day, list);
      }
      return { period, groups: list.groups, own: plan.ownItems.filter((item) => item.day === period.day) };
    });
    for (const day of kept.keys()) if (!needs.some((n) => n.period.day === day)) kept.delete(day);
    return { meals, lists };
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
