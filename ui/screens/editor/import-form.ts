// The editor's form filled from an imported recipe: what the source states,
// the source address at the end of the description, a category only when
// one of the collection's fits.
import type { Category } from "@ui/backend/records";
import type { ImportedRecipe } from "@ui/recipe/import";
import { t } from "@ui/texts";
import "@ui/texts/editor";
import { emptyIngredientRow, emptyRecipeForm, emptyStepRow, type RecipeForm } from "./recipe-form";

function sameName(a: string, b: string): boolean {
  return a.localeCompare(b, "de", { sensitivity: "base" }) === 0;
}

/** The first category the source names that the collection has, by name in any letter case; else none. */
export function fittingCategory(named: readonly string[], categories: readonly Category[]): Category | null {
  for (const name of named) {
    const found = categories.find((category) => sameName(category.name, name.trim()));
    if (found) return found;
  }
  return null;
}

/**
 * A new form from an imported recipe: `source` (the page's address, or null
 * for pasted text) ends the description, `photo` is the picked photo.
 */
export function formFromImport(
  recipe: ImportedRecipe,
  categories: readonly Category[],
  source: string | null,
  photo: File | null,
): RecipeForm {
  const empty = emptyRecipeForm();
  const attribution = source === null ? "" : t("importing.sourceLine", { url: source });
  const description = [recipe.description.trim(), attribution].filter((part) => part !== "").join("\n\n");
  return {
    ...empty,
    title: recipe.title,
    description,
    imageFile: photo,
    prepTime: recipe.minutes ?? 0,
    servings: recipe.servings ?? empty.servings,
    categoryId: fittingCategory(recipe.categories, categories)?.id ?? null,
    tags: recipe.tags,
    utensils: recipe.utensils,
    ingredients:
      recipe.ingredients.length > 0 ? recipe.ingredients.map((row) => ({ ...emptyIngredientRow(), ...row })) : empty.ingredients,
    steps:
      recipe.steps.length > 0 ? recipe.steps.map((instruction) => ({ ...emptyStepRow(), instruction })) : empty.steps,
  };
}
