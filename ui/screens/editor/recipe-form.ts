// The recipe editor's form: its empty start, the values of a loaded recipe,
// and the checks that turn it into what the recipe store saves.
import type { Id } from "@ui/backend/records";
import { parseAmount } from "@ui/recipe/editor-rows";
import type { FullRecipe, IngredientRow, RecipeFormValues, StepRow } from "@ui/state";
import { isVeganRecipe, recipeAllergens, type AllergenKey } from "@ui/recipe/allergens";
import type { TextKey } from "@ui/texts";
import "@ui/texts/editor";

/** A row of the form; `key` tells rows apart while they are added and removed. */
export type Keyed<T> = T & { key: number };

export interface RecipeForm {
  title: string;
  description: string;
  /** The picked photo; null keeps the recipe's present one. */
  imageFile: File | null;
  /** Minutes; 0 is saved as no time. */
  prepTime: number;
  servings: number;
  categoryId: Id | null;
  tags: string[];
  utensils: string[];
  ingredients: Keyed<IngredientRow>[];
  steps: Keyed<StepRow>[];
  /** The ticked allergens, in the regulation's order. */
  allergens: AllergenKey[];
  vegan: boolean;
}

let lastKey = 0;
const nextKey = () => ++lastKey;

export const emptyIngredientRow = (): Keyed<IngredientRow> => ({ key: nextKey(), amount: "", unit: "", name: "" });
export const emptyStepRow = (): Keyed<StepRow> => ({ key: nextKey(), instruction: "" });

export function emptyRecipeForm(): RecipeForm {
  return {
    title: "",
    description: "",
    imageFile: null,
    prepTime: 0,
    servings: 4,
    categoryId: null,
    tags: [],
    utensils: [],
    ingredients: [emptyIngredientRow()],
    steps: [emptyStepRow()],
    allergens: [],
    vegan: false,
  };
}

/** The form filled with a loaded recipe; its stored photo stays out of the form. */
export function recipeFormFrom(recipe: FullRecipe): RecipeForm {
  return {
    title: recipe.title,
    description: recipe.description ?? "",
    imageFile: null,
    prepTime: recipe.prep_time_minutes ?? 0,
    servings: recipe.servings,
    categoryId: recipe.category_id,
    tags: recipe.tags.map((tag) => tag.tag),
    utensils: recipe.utensils.map((utensil) => utensil.name),
    ingredients: recipe.ingredients.map((ingredient) => ({
      key: nextKey(),
      amount: String(ingredient.amount ?? ""),
      unit: ingredient.unit ?? "",
      name: ingredient.name,
    })),
    steps: recipe.steps.map((step) => ({ key: nextKey(), instruction: step.instruction })),
    allergens: recipeAllergens(recipe),
    vegan: isVeganRecipe(recipe),
  };
}

export type FormCheck = { values: RecipeFormValues } | { error: TextKey };

/** Allergens that come from animals, which a vegan recipe cannot contain. */
const ANIMAL_ALLERGENS: readonly AllergenKey[] = ["milk", "eggs"];

/**
 * Checks the form in order (title, ingredients, their amounts, steps, a
 * vegan mark with milk or eggs ticked) and stops at the first failure. Rows
 * with a blank name or text are left out; the rows kept go on as typed,
 * untrimmed. An amount that reads as a negative number is refused.
 */
export function checkRecipeForm(form: RecipeForm): FormCheck {
  const title = form.title.trim();
  if (title === "") return { error: "recipe.editor.errorTitle" };

  const ingredients = form.ingredients
    .filter((row) => row.name.trim() !== "")
    .map(({ amount, unit, name }) => ({ amount, unit, name }));
  if (ingredients.length === 0) return { error: "recipe.editor.errorIngredients" };
  if (ingredients.some((row) => (parseAmount(row.amount) ?? 0) < 0)) return { error: "recipe.editor.errorNegativeAmount" };

  const steps = form.steps
    .filter((row) => row.instruction.trim() !== "")
    .map(({ instruction }) => ({ instruction }));
  if (steps.length === 0) return { error: "recipe.editor.errorSteps" };

  if (form.vegan && form.allergens.some((key) => ANIMAL_ALLERGENS.includes(key))) {
    return { error: "allergenMarks.errorVeganWithAnimal" };
  }

  return {
    values: {
      title,
      description: form.description.trim(),
      imageFile: form.imageFile,
      prep_time_minutes: form.prepTime > 0 ? form.prepTime : null,
      servings: form.servings,
      category_id: form.categoryId,
      tags: [...form.tags],
      utensils: [...form.utensils],
      ingredients,
      steps,
      allergens: [...form.allergens],
      is_vegan: form.vegan,
    },
  };
}
