// The allergens of the whole plan: every planned recipe's marks together. A
// recipe without the marks (one the offline copy kept before recipes had
// them) counts as one with none marked.
import { inAllergenOrder, recipeAllergens, type AllergenKey } from "@ui/recipe/allergens";

/** Every allergen of the recipes, once each, in order. */
export function planAllergens(recipes: Iterable<{ allergens?: readonly string[] | null }>): AllergenKey[] {
  return inAllergenOrder([...recipes].flatMap((recipe) => recipeAllergens(recipe)));
}
