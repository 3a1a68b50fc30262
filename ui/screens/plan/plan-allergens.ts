// The allergens of planned recipes: each recipe's marks in the regulation's
// order, and all of the plan's together. A recipe without the marks (one the
// offline copy kept before recipes had them) counts as one with none marked.
import { inAllergenOrder, type AllergenKey } from "@ui/recipe/allergens";

/** The allergens a recipe is marked with, known ones only, in order; none when it carries no marks. */
export function recipeAllergens(recipe: { allergens?: readonly string[] | null }): AllergenKey[] {
  return Array.isArray(recipe.allergens) ? inAllergenOrder(recipe.allergens) : [];
}

/** Every allergen of the recipes, once each, in order. */
export function planAllergens(recipes: Iterable<{ allergens?: readonly string[] | null }>): AllergenKey[] {
  return inAllergenOrder([...recipes].flatMap((recipe) => recipeAllergens(recipe)));
}
