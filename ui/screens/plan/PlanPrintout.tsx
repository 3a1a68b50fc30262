import type { Id } from "@ui/backend/records";
import { allergenNames, recipeAllergens, type AllergenKey } from "@ui/recipe/allergens";
import { RecipeContent } from "@ui/recipe/RecipeContent";
import type { RecipeWithRows } from "@ui/state";
import type { PlanEntry } from "@ui/state/plan";
import { t } from "@ui/texts";
import "@ui/texts/plan";
import { dayLabel, mealsOfDay, type CampMeal } from "./camp";
import { mealName, portionsText } from "./CampDays";
import type { ShoppingDayList } from "./plan-lists";
import { lineText } from "./shopping-list";
import { listSpan, listTitle, planAllergensText } from "./ShoppingLists";

/** What is printed: the shopping lists with the recipes, or the whole camp handbook. */
export type PrintMode = "lists" | "handbook";

/** A recipe as it is cooked: at these portions, for these meals (none when it is on no meal). */
export interface CookedRecipe {
  recipe: RecipeWithRows;
  portions: number;
  meals: string[];
}

/**
 * Each planned recipe at the portions it is cooked for, in plan order: a
 * recipe on no meal at its own servings, one on meals once for each number
 * of portions, naming the meals.
 */
export function cookedRecipes(
  entries: readonly PlanEntry[],
  recipes: ReadonlyMap<Id, RecipeWithRows>,
  meals: readonly CampMeal[],
  startDate: string,
): CookedRecipe[] {
  return entries.flatMap((entry) => {
    const recipe = recipes.get(entry.recipeId);
    if (!recipe) return [];
    const byPortions = new Map<number, string[]>();
    for (const meal of meals) {
      for (const dish of meal.dishes) {
        if (dish.recipeId !== entry.recipeId || dish.portions.portions === 0) continue;
        const where = `${dayLabel(startDate, meal.day)} ${mealName(meal.meal)}`;
        byPortions.set(dish.portions.portions, [...(byPortions.get(dish.portions.portions) ?? []), where]);
      }
    }
    const onMeals = meals.some((meal) => meal.dishes.some((dish) => dish.recipeId === entry.recipeId));
    if (!onMeals) return [{ recipe, portions: entry.servings, meals: [] }];
    return [...byPortions].map(([portions, where]) => ({ recipe, portions, meals: where }));
  });
}

/**
 * The plan on paper, shown only when printing: the shopping lists, each
 * recipe at its portions and the allergen page; the handbook starts with
 * the week's overview. Each part starts on a new page.
 */
export function PlanPrintout({
  mode,
  lists,
  meals,
  startDate,
  days,
  snacks,
  entries,
  recipes,
  allergens,
}: {
  mode: PrintMode;
  lists: readonly ShoppingDayList[];
  meals: readonly CampMeal[];
  startDate: string;
  days: number;
  snacks: boolean;
  entries: readonly PlanEntry[];
  recipes: ReadonlyMap<Id, RecipeWithRows>;
  /** The plan's allergens together, as the screen shows them above its lists. */
  allergens: readonly AllergenKey[];
}) {
  const cooked = cookedRecipes(entries, recipes, meals, startDate);
  const planned = entries.flatMap((entry) => recipes.get(entry.recipeId) ?? []);
  return (
    <div data-testid="plan-print" data-mode={mode} className="hidden print:block">
      {mode === "handbook" && (
        <section data-testid="week-overview" className="flex flex-col gap-4">
          <h1 className="text-2xl font-bold">{t("camp.handbookTitle")}</h1>
          <h2 className="text-lg font-semibold">{t("camp.weekOverview")}</h2>
          <WeekOverview meals={meals} startDate={startDate} days={days} snacks={snacks} recipes={recipes} />
        </section>
      )}
      {lists.map((list, i) => (
        <section
          key={list.period.day}
          data-testid="printed-list"
          className={mode === "handbook" || i > 0 ? "flex break-before-page flex-col gap-3" : "flex flex-col gap-3"}
        >
          <h2 className="text-lg font-semibold">{listTitle(list, startDate, lists.length === 1)}</h2>
          {lists.length > 1 && <p className="text-sm">{listSpan(list, startDate)}</p>}
          {i === 0 && <p className="text-sm">{planAllergensText(allergens)}</p>}
          <ul className="columns-2 gap-8 text-sm">
            {list.groups.flatMap((group) =>
              group.lines.map((line) => (
                <li key={line.key} className="break-inside-avoid py-0.5">
                  ☐ {lineText(line)}
                </li>
              )),
            )}
            {list.own.map((item) => (
              <li key={item.id} className="break-inside-avoid py-0.5">
                ☐ {item.name}
              </li>
            ))}
          </ul>
        </section>
      ))}
      {cooked.map(({ recipe, portions, meals: where }) => (
        <article key={`${recipe.id}:${portions}`} data-testid="plan-printout" className="flex break-before-page flex-col gap-6">
          {mode === "handbook" && (
            <p className="text-sm">{where.length === 0 ? t("camp.cookedOnNoMeal") : t("camp.cookedFor", { meals: where.join(", ") })}</p>
          )}
          <RecipeContent recipe={recipe} servings={portions} />
        </article>
      ))}
      {planned.length > 0 && (
        <section data-testid="allergen-page" className="flex break-before-page flex-col gap-4">
          <h2 className="text-2xl font-bold">{t("camp.allergenPage")}</h2>
          <table className="w-full border-collapse text-sm">
            <thead>
              <tr>
                <th className="border p-2 text-left">{t("camp.dish")}</th>
                <th className="border p-2 text-left">{t("camp.allergensColumn")}</th>
              </tr>
            </thead>
            <tbody>
              {planned.map((recipe) => {
                const marked = recipeAllergens(recipe);
                return (
                  <tr key={recipe.id} data-testid="allergen-row">
                    <td className="border p-2 font-medium">{recipe.title}</td>
                    <td className="border p-2">{marked.length === 0 ? t("allergenMarks.noneMarked") : allergenNames(marked)}</td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        </section>
      )}
    </div>
  );
}

/** The days as rows, the meals as columns, each cell naming its dishes with their portions. */
function WeekOverview({
  meals,
  startDate,
  days,
  snacks,
  recipes,
}: {
  meals: readonly CampMeal[];
  startDate: string;
  days: number;
  snacks: boolean;
  recipes: ReadonlyMap<Id, RecipeWithRows>;
}) {
  const kinds = mealsOfDay(snacks);
  return (
    <table className="w-full border-collapse text-xs">
      <thead>
        <tr>
          <th className="border p-1 text-left">{t("camp.day")}</th>
          {kinds.map((kind) => (
            <th key={kind} className="border p-1 text-left">
              {mealName(kind)}
            </th>
          ))}
        </tr>
      </thead>
      <tbody>
        {Array.from({ length: days }, (_, day) => (
          <tr key={day} className="break-inside-avoid">
            <th className="border p-1 text-left align-top">{dayLabel(startDate, day)}</th>
            {kinds.map((kind, k) => {
              const meal = meals[day * kinds.length + k];
              return (
                <td key={kind} className="border p-1 align-top">
                  {meal?.dishes.map((dish) => (
                    <p key={dish.recipeId}>
                      {recipes.get(dish.recipeId)?.title ?? ""}
                      {dish.feeds === "vegan" && ` (${t("camp.veganMark")})`}: {portionsText(dish.portions)}
                    </p>
                  ))}
                </td>
              );
            })}
          </tr>
        ))}
      </tbody>
    </table>
  );
}
