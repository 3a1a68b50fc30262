// RecipeStore: the list of all recipes for the browser, loading one full
// recipe, creating, updating and deleting recipes with their photos, and the
// favourite counts of the list. Beside it: the categories hook and the small
// utilities that turn the editor's rows into the rows of the recipe functions.
import { useEffect, useState } from "react";
import { create, type StoreApi, type UseBoundStore } from "zustand";
import { backend } from "@ui/backend/instance";
import type {
  Category,
  CreateRecipeArgs,
  Id,
  IngredientInput,
  RecipeDetailRow,
  RecipeListRow,
  StepInput,
  User,
} from "@ui/backend/records";
import { RecipeDetailSelect, RecipeListSelect } from "@ui/backend/selects";
import { RECIPE_IMAGES_BUCKET, uploadImageFile } from "@ui/backend/storage";
import type { FullRecipe, IngredientRow, RecipeFormValues, RecipeSummary, RecipeWithRows, StepRow } from "@ui/recipe/forms";
import { NO_UNIT } from "@ui/recipe/units";
import { t } from "@ui/texts";
import { busyFlag, failureOf, nowIso, type StoreClient } from "./client";
import { appOffline, attempt, isUnanswered, noConnection, refuseOffline, useReadOnReconnect, type OfflineSupport } from "./offline";
import { useSessionStore } from "./session";

export type { FullRecipe, IngredientRow, RecipeFormValues, RecipeSummary, RecipeWithRows, StepRow } from "@ui/recipe/forms";

// ---- Utilities ----------------------------------------------------------------------

/** The favourite count of a loaded recipe: the first element's `count`, else 0. */
export function favoritesCount(recipe: { recipe_favorite_counts?: readonly { count: number }[] | null }): number {
  const counts = recipe.recipe_favorite_counts;
  if (!Array.isArray(counts) || counts.length === 0) return 0;
  const count = Number(counts[0]?.count);
  return Number.isFinite(count) ? count : 0;
}

/** The single characters that stand for a fraction, with their values. */
const FRACTION_CHARACTERS: Readonly<Record<string, number>> = {
  "½": 1 / 2,
  "⅓": 1 / 3,
  "⅔": 2 / 3,
  "¼": 1 / 4,
  "¾": 3 / 4,
  "⅕": 1 / 5,
  "⅖": 2 / 5,
  "⅗": 3 / 5,
  "⅘": 4 / 5,
  "⅙": 1 / 6,
  "⅚": 5 / 6,
  "⅐": 1 / 7,
  "⅛": 1 / 8,
  "⅜": 3 / 8,
  "⅝": 5 / 8,
  "⅞": 7 / 8,
  "⅑": 1 / 9,
  "⅒": 1 / 10,
};
const FRACTION_CHARACTER = `[${Object.keys(FRACTION_CHARACTERS).join("")}]`;
// A slash or the fraction slash between two whole numbers.
const SLASH = "[/\u2044]";

/**
 * The fraction forms at the start of a text, after white space and a sign:
 * a whole number and a fraction ("1 1/2", "1 ½", "1½"), a fraction ("3/4")
 * or a fraction character alone ("½").
 */
const FRACTION_AMOUNT = new RegExp(
  `^\\s*([+-]?)(?:(\\d+)(?:\\s+(\\d+)${SLASH}(\\d+)|\\s*(${FRACTION_CHARACTER}))|(\\d+)${SLASH}(\\d+)|(${FRACTION_CHARACTER}))`,
  "u",
);
/** A decimal number at the start of a text: sign, digits with at most one point or comma, exponent. */
const DECIMAL_AMOUNT = /^\s*[+-]?(?:\d+(?:[.,]\d*)?|[.,]\d+)(?:[eE][+-]?\d+)?/;

function fractionAt(text: string): number | null {
  const match = FRACTION_AMOUNT.exec(text);
  if (match === null) return null;
  const [, sign, whole, numerator, denominator, wholeCharacter, alone, aloneDenominator, character] = match;
  let value: number;
  if (whole !== undefined && numerator !== undefined && denominator !== undefined) {
    if (Number(denominator) === 0) return null;
    value = Number(whole) + Number(numerator) / Number(denominator);
  } else if (whole !== undefined && wholeCharacter !== undefined) {
    value = Number(whole) + FRACTION_CHARACTERS[wholeCharacter]!;
  } else if (alone !== undefined && aloneDenominator !== undefined) {
    if (Number(aloneDenominator) === 0) return null;
    value = Number(alone) / Number(aloneDenominator);
  } else {
    value = FRACTION_CHARACTERS[character!]!;
  }
  return sign === "-" ? -value : value;
}

/**
 * The number at the start of an amount text, or null. Leading white space is
 * skipped. Fractions are read first: "1/2", "½", and a whole number followed
 * by a fraction, "1 1/2", "1 ½" or "1½" (a zero denominator is no fraction).
 * Otherwise the longest decimal number there is read (sign, digits with at
 * most one decimal point or comma, exponent): "2,5" and "2.5" both read as
 * 2.5. Whatever follows is ignored: "2 Stück" reads as 2, "etwa 2" as null;
 * a result that is not finite is null.
 */
export function parseAmount(text: string): number | null {
  const fraction = fractionAt(text);
  if (fraction !== null) return Number.isFinite(fraction) ? fraction : null;
  const match = DECIMAL_AMOUNT.exec(text);
  if (match === null) return null;
  const value = Number(match[0].replace(",", "."));
  return Number.isFinite(value) ? value : null;
}

export function toIngredientInputs(rows: readonly IngredientRow[]): IngredientInput[] {
  return rows.map((row, index) => ({
    amount: parseAmount(row.amount),
    unit: row.unit === "" || row.unit === NO_UNIT ? null : row.unit,
    name: row.name,
    sort_order: index,
  }));
}

export function toStepInputs(rows: readonly StepRow[]): StepInput[] {
  return rows.map((row, index) => ({ instruction: row.instruction, sort_order: index }));
}

/** `<milliseconds since 1970>-<up to 9 random base-36 characters>`: the name of a new photo. */
export function imageStamp(now: number = Date.now(), random: number = Math.random()): string {
  return `${now}-${random.toString(36).substring(2, 11)}`;
}

/** Where a member's new photo goes in "recipe-images", before its extension. */
export function recipeImageBasePath(userId: Id, stamp: string = imageStamp()): string {
  return `${userId}/${stamp}`;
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

function relatedArgs(values: RecipeFormValues) {
  return {
    p_ingredients: toIngredientInputs(values.ingredients),
    p_steps: toStepInputs(values.steps),
    p_tags: values.tags.map((tag) => ({ tag })),
    p_utensils: values.utensils.map((name) => ({ name })),
  };
}

function messageOf(failure: unknown): string {
  return failure instanceof Error ? failure.message : String(failure);
}

// ---- The store ----------------------------------------------------------------------

export interface RecipeStore {
  /** All recipes, newest first. */
  recipes: RecipeSummary[];
  /** True while `fetchRecipes` runs. */
  isLoading: boolean;
  /** True while `createRecipe` or `updateRecipe` runs. */
  isSubmitting: boolean;

  /**
   * Replaces `recipes` by all recipes; raises the service's error and keeps
   * the list then. Without a connection the list comes from the offline
   * copy. A quiet read leaves `isLoading` alone.
   */
  fetchRecipes(options?: { quiet?: boolean }): Promise<void>;
  /** One recipe with all its rows, or null when it can't be loaded. Never raises; changes no field. */
  fetchRecipe(id: Id): Promise<FullRecipe | null>;
  /** Stores the photo and the recipe; gives the new recipe's id. */
  createRecipe(values: RecipeFormValues): Promise<Id>;
  updateRecipe(id: Id, values: RecipeFormValues): Promise<void>;
  deleteRecipe(id: Id): Promise<void>;
  /** Stores a photo under a new name in the member's folder; gives its object path. */
  uploadImage(file: File): Promise<string>;
  /** Adds the change to the count of the listed recipe; never below 0. */
  updateFavoritesCount(id: Id, change: number): void;
}

export type RecipeStoreHook = UseBoundStore<StoreApi<RecipeStore>>;

/**
 * The store over a client. With `offline`, what is read is kept in the
 * offline copy and read from it while the service is out of reach, and
 * writes are refused then.
 */
export function createRecipeStore(client: StoreClient, currentUser: () => User | null, offline?: OfflineSupport): RecipeStoreHook {
  const copy = offline?.copy ?? null;
  return create<RecipeStore>()((set, get) => {
    const whileLoading = busyFlag((isLoading) => set({ isLoading }));
    const whileSubmitting = busyFlag((isSubmitting) => set({ isSubmitting }));

    function signedInUser(): User {
      const user = currentUser();
      if (!user) throw new Error(t("common.notAuthenticated"));
      return user;
    }

    /** Removes a photo; never raises, hands back what went wrong. */
    function removeImage(path: string): Promise<unknown> {
      return failureOf(() => client.storage.from(RECIPE_IMAGES_BUCKET).remove([path]));
    }

    /** The replaced photo goes in the background; a failure is only noted in the console. */
    function removeReplacedImage(path: string): void {
      void removeImage(path).then((failure) => {
        if (failure) console.warn("Failed to cleanup old recipe image:", messageOf(failure));
      });
    }

    return {
      recipes: [],
      isLoading: false,
      isSubmitting: false,

      fetchRecipes(options = {}) {
        const read = async () => {
          const { data, error } = await attempt(offline, () =>
            client.from("recipes").select(RecipeListSelect).order("created_at", { ascending: false }),
          );
          if (error) {
            const kept = isUnanswered(error) ? await copy?.recipeList() : undefined;
            if (!kept) throw error;
            set({ recipes: kept.map(toRecipeSummary) });
            return;
          }
          const rows = data ?? [];
          set({ recipes: rows.map(toRecipeSummary) });
          void copy?.keepRecipeList(rows);
        };
        return options.quiet ? read() : whileLoading(read);
      },

      async fetchRecipe(id) {
        try {
          const user = currentUser();
          let { data, error } = await attempt(offline, () => client.from("recipes").select(RecipeDetailSelect).eq("id", id).single());
          const fromCopy = isUnanswered(error);
          if (fromCopy) {
            data = (await copy?.recipe(id)) ?? null;
            error = data ? null : noConnection();
          } else if (data && !error) {
            void copy?.keepRecipe(data);
          }
          if (error || !data) return null;

          let isFavorited = false;
          if (user) {
            const mark = fromCopy
              ? null
              : await attempt(offline, () =>
                  client.from("favorites").select<{ id: Id }>("id").eq("user_id", user.id).eq("recipe_id", id).maybeSingle(),
                );
            if (mark && !isUnanswered(mark.error)) {
              isFavorited = !mark.error && mark.data !== null && mark.data !== undefined;
            } else {
              // Without a connection, the member's favourites as last read on this device.
              isFavorited = Boolean((await copy?.favorites(user.id))?.ids.includes(id));
            }
          }

          return { ...withRowsInOrder(data), is_favorited: isFavorited };
        } catch {
          return null;
        }
      },

      createRecipe(values) {
        return whileSubmitting(async () => {
          signedInUser();
          refuseOffline(offline);
          const imagePath = values.imageFile ? await get().uploadImage(values.imageFile) : null;

          const args: CreateRecipeArgs = {
            p_title: values.title,
            p_servings: values.servings,
            ...relatedArgs(values),
          };
          if (values.description !== "") args.p_description = values.description;
          if (imagePath !== null) args.p_image_path = imagePath;
          if (values.prep_time_minutes !== null) args.p_prep_time_minutes = values.prep_time_minutes;
          if (values.category_id !== null) args.p_category_id = values.category_id;
          if (values.allergens !== undefined) args.p_allergens = [...values.allergens];
          if (values.is_vegan !== undefined) args.p_is_vegan = values.is_vegan;

          const { data, error } = await client.rpc("create_recipe_with_related", args);
          if (error) throw error;
          if (data === null || data === undefined || data === "") throw new Error(t("recipe.editor.errorCreateFailed"));
          return data;
        });
      },

      updateRecipe(id, values) {
        return whileSubmitting(async () => {
          signedInUser();
          refuseOffline(offline);

          const previous = await client.from("recipes").select<{ image_path: string | null }>("image_path").eq("id", id).single();
          // No such row means no previous photo. Any other failure leaves the
          // photo unknown, and then the row's photo is not overwritten.
          const previousKnown = !previous.error || previous.error.code === "PGRST116";
          const oldPath = previous.error ? null : (previous.data?.image_path ?? null);

          const newPath = values.imageFile ? await get().uploadImage(values.imageFile) : null;

          const row = {
            title: values.title,
            description: values.description === "" ? null : values.description,
            ...(newPath !== null || previousKnown ? { image_path: newPath ?? oldPath } : {}),
            prep_time_minutes: values.prep_time_minutes,
            servings: values.servings,
            category_id: values.category_id,
            ...(values.allergens !== undefined ? { allergens: [...values.allergens] } : {}),
            ...(values.is_vegan !== undefined ? { is_vegan: values.is_vegan } : {}),
            updated_at: nowIso(),
          };
          const rowUpdate = await client.from("recipes").update(row).eq("id", id);
          if (rowUpdate.error) {
            // Refused: the row still names its old photo, so the new one goes.
            // Without an answer the row may already name the new one; it stays.
            if (newPath !== null && rowUpdate.error.status !== 0) await removeImage(newPath);
            throw rowUpdate.error;
          }

          const related = await client.rpc("update_recipe_related", { p_recipe_id: id, ...relatedArgs(values) });
          if (related.error) {
            // The row names the new photo by now: point it back at the old one
            // first, and remove the new one only once nothing names it.
            if (newPath !== null && previousKnown) {
              const restored = await client.from("recipes").update({ image_path: oldPath }).eq("id", id);
              if (!restored.error) await removeImage(newPath);
            }
            throw related.error;
          }

          if (newPath !== null && oldPath !== null && oldPath !== newPath) removeReplacedImage(oldPath);
        });
      },

      async deleteRecipe(id) {
        signedInUser();
        refuseOffline(offline);
        const { data, error } = await client.from("recipes").select<{ image_path: string | null }>("image_path").eq("id", id).single();
        if (error) throw error;
        const removal = await client.from("recipes").delete().eq("id", id);
        if (removal.error) throw removal.error;
        if (data?.image_path) await removeImage(data.image_path);
        set({ recipes: get().recipes.filter((recipe) => recipe.id !== id) });
      },

      async uploadImage(file) {
        const user = signedInUser();
        refuseOffline(offline);
        return uploadImageFile(file, RECIPE_IMAGES_BUCKET, recipeImageBasePath(user.id), false, client);
      },

      updateFavoritesCount(id, change) {
        set({
          recipes: get().recipes.map((recipe) =>
            recipe.id === id ? { ...recipe, favorites_count: Math.max(0, recipe.favorites_count + change) } : recipe,
          ),
        });
      },
    };
  });
}

/** The application-wide recipe store. */
export const useRecipeStore: RecipeStoreHook = createRecipeStore(backend, () => useSessionStore.getState().user, appOffline);

// ---- Categories -----------------------------------------------------------------------

export interface CategoriesState {
  /** Ordered by `sort_order`. */
  categories: Category[];
  /** True until the load has ended. */
  isLoading: boolean;
  error: string | null;
}

/** Reads all categories in their order, from the offline copy without a connection; never raises. */
export async function loadCategories(client: StoreClient, offline?: OfflineSupport): Promise<Omit<CategoriesState, "isLoading">> {
  try {
    const { data, error } = await attempt(offline, () => client.from("categories").select("*").order("sort_order", { ascending: true }));
    if (error) {
      const kept = isUnanswered(error) ? await offline?.copy?.categories() : undefined;
      return kept ? { categories: kept, error: null } : { categories: [], error: error.message };
    }
    void offline?.copy?.keepCategories(data ?? []);
    return { categories: data ?? [], error: null };
  } catch (failure) {
    const message = failure instanceof Error ? failure.message : "";
    return { categories: [], error: message || "Unknown error" };
  }
}

/**
 * The category list for one screen, loaded once when the screen opens, and
 * again when the connection comes back after it was lost.
 */
export function useCategories(client: StoreClient = backend, offline: OfflineSupport = appOffline): CategoriesState {
  const [state, setState] = useState<CategoriesState>({ categories: [], isLoading: true, error: null });
  const load = (current: () => boolean) =>
    void loadCategories(client, offline).then((result) => {
      if (current()) setState({ ...result, isLoading: false });
    });
  useEffect(() => {
    let open = true;
    load(() => open);
    return () => {
      open = false;
    };
  }, [client, offline]);
  useReadOnReconnect(offline.connection, load, [client, offline]);
  return state;
}
