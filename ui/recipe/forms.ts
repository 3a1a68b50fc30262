// The shapes of a recipe as the screens and the stores hand it around: a
// list entry, a recipe with its rows in order, and the editor's rows and
// form values; and how the service's list and detail rows become them.
import type { Id, RecipeDetailRow, RecipeListRow } from "@ui/backend/records";

/** One entry of a recipe list. */
export interface RecipeSummary extends RecipeListRow {
  favorites_count: number;
}

/** One recipe with all its rows in display order and its favourite count. */
export interface RecipeWithRows extends RecipeDetailRow {
  favorites_count: number;
}

/** One recipe with all its rows, as the detail and the editor show it. */
export interface FullRecipe extends RecipeWithRows {
  /** The signed-in member has marked it; false when nobody is signed in. */
  is_favorited: boolean;
}

/** An ingredient row as the editor holds it: all text. */
export interface IngredientRow {
  amount: string;
  unit: string;
  name: string;
}

export interface StepRow {
  instruction: string;
}

/** What the editor hands over to create or update a recipe. */
export interface RecipeFormValues {
  /** Already trimmed. */
  title: string;
  /** May be empty. */
  description: string;
  /** A new photo, or null to keep the present one. */
  imageFile: File | null;
  prep_time_minutes: number | null;
  servings: number;
  category_id: Id | null;
  tags: string[];
  utensils: string[];
  /** Rows with a blank name already dropped. */
  ingredients: IngredientRow[];
  /** Blank rows already dropped. */
  steps: StepRow[];
}

/** The favourite count of a loaded recipe: the first element's `count`, else 0. */
export function favoritesCount(recipe: { recipe_favorite_counts?: readonly { count: number }[] | null }): number {
  const counts = recipe.recipe_favorite_counts;
  if (!Array.isArray(counts) || counts.length === 0) return 0;
  const count = Number(counts[0]?.count);
  return Number.isFinite(count) ? count : 0;
}

/** A list row with its favourite count. */
export function toRecipeSummary(row: RecipeListRow): RecipeSummary {
  return { ...row, favorites_count: favoritesCount(row) };
}

function bySortOrder<T extends { sort_order: number }>(rows: readonly T[] | null | undefined): T[] {
  return [...(rows ?? [])].sort((a, b) => a.sort_order - b.sort_order);
}

/** A detail row with its ingredients and steps in `sort_order` and its favourite count. */
export function withRowsInOrder(row: RecipeDetailRow): RecipeWithRows {
  return {
    ...row,
    ingredients: bySortOrder(row.ingredients),
    steps: bySortOrder(row.steps),
    favorites_count: favoritesCount(row),
  };
}
