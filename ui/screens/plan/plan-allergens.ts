// The allergens of planned recipes: each recipe's marks in the regulation's
// order, and all of the plan's together. A recipe read without the marks
// counts as one with none marked.
import { inAllergenOrder, type AllergenKey } from "@ui/recipe/allergens";

/** The allergens a recipe is marked with, known ones only, in order; none when it carries no marks. */
export function recipeAllergens(recipe: object): AllergenKey[] {
  const marks = (recipe as { allergens?: unknown }).allergens;
  return Array.isArray(marks) ? inAllergenOrder(marks.filter((mark): mark is string => typeof mark === "string")) : [];
}

/** Every allergen of the recipes, once each, in order. */
export function planAllergens(recipes: Iterable<object>): AllergenKey[] {
  return inAllergenOrder([...recipes].flatMap((recipe) => recipeAllergens(recipe)));
}
