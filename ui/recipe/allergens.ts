// The 14 allergens that communal catering must declare (EU food-information
// regulation, Annex II), in the regulation's order, which is also the order
// in which they are shown. The keys are the values stored in
// `recipes.allergens`; the database refuses any other value.
import { t } from "@ui/texts";

export const ALLERGENS = [
  "gluten",
  "crustaceans",
  "eggs",
  "fish",
  "peanuts",
  "soy",
  "milk",
  "nuts",
  "celery",
  "mustard",
  "sesame",
  "sulphites",
  "lupin",
  "molluscs",
] as const;

export type AllergenKey = (typeof ALLERGENS)[number];

export function isAllergenKey(value: string): value is AllergenKey {
  return (ALLERGENS as readonly string[]).includes(value);
}

/** The German short name of an allergen ("Glutenhaltiges Getreide"). */
export function allergenName(key: AllergenKey): string {
  return t(`allergens.${key}`);
}

/** The keys among `keys` that are allergens, once each, in the regulation's order. */
export function inAllergenOrder(keys: Iterable<string>): AllergenKey[] {
  const given = new Set(keys);
  return ALLERGENS.filter((key) => given.has(key));
}

/** The names of the allergens among `keys`, in the regulation's order, joined with ", ". */
export function allergenNames(keys: Iterable<string>): string {
  return inAllergenOrder(keys).map(allergenName).join(", ");
}

/**
 * A recipe's marked allergens, in the regulation's order. A record kept from
 * before recipes carried marks (a copy on this device, an older service)
 * has none.
 */
export function recipeAllergens(recipe: { readonly allergens?: readonly string[] | null }): AllergenKey[] {
  return inAllergenOrder(recipe.allergens ?? []);
}

/** Whether the author marked the recipe vegan; a record without the mark is not. */
export function isVeganRecipe(recipe: { readonly is_vegan?: boolean | null }): boolean {
  return recipe.is_vegan === true;
}
