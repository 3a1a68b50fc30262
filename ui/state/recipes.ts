// RecipeStore: the list of all recipes for the browser, loading one full
// recipe, creating, updating and deleting recipes with their photos, and the
// favourite counts of the list. The recipe shapes and the rows' converters
// are in ui/recipe/ (forms.ts, editor-rows.ts, photo-paths.ts), the
// categories hook in categories.ts.
import { create, type StoreApi, type UseBoundStore } from "zustand";
import { backend } from "@ui/backend/instance";
import type { CreateRecipeArgs, Id, User } from "@ui/backend/records";
import { RecipeDetailSelect, RecipeListSelect } from "@ui/backend/selects";
import { RECIPE_IMAGES_BUCKET, uploadImageFile } from "@ui/backend/storage";
import { toIngredientInputs, toStepInputs } from "@ui/recipe/editor-rows";
import { toRecipeSummary, withRowsInOrder, type FullRecipe, type RecipeFormValues, type RecipeSummary } from "@ui/recipe/forms";
import { cardPath, photoWithCard, recipeImageBasePath } from "@ui/recipe/photo-paths";
import { t } from "@ui/texts";
import { busyFlag, failureOf, nowIso, type StoreClient } from "./client";
import { appOffline, attempt, isUnanswered, noConnection, refuseOffline, type OfflineSupport } from "./offline";
import { useSessionStore } from "./session";

export type { FullRecipe, IngredientRow, RecipeFormValues, RecipeSummary, RecipeWithRows, StepRow } from "@ui/recipe/forms";

// ---- Utilities ----------------------------------------------------------------------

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
  /** True while `fetchRecipes` runs and there is nothing to show yet (see `fetchRecipes`). */
  isLoading: boolean;
  /** True while `createRecipe` or `updateRecipe` runs. */
  isSubmitting: boolean;

  /**
   * Replaces `recipes` by all recipes; raises the service's error and keeps
   * the list then. Without a connection the list comes from the offline
   * copy. While the list is still empty (the start), the copy's list is shown
   * as soon as it is read, and the answer replaces it; `isLoading` ends then.
   * A quiet read leaves `isLoading` alone. A read `ahead` (started with the
   * program, before the screen asks) is the one the next call that is not
   * quiet waits for, instead of a second request.
   */
  fetchRecipes(options?: { quiet?: boolean; ahead?: boolean }): Promise<void>;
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
    /** The list read started ahead of the screen, until a call takes it. */
    let readAhead: Promise<void> | null = null;
    const whileSubmitting = busyFlag((isSubmitting) => set({ isSubmitting }));

    function signedInUser(): User {
      const user = currentUser();
      if (!user) throw new Error(t("common.notAuthenticated"));
      return user;
    }

    /** Removes a photo and its card variant; never raises, hands back what went wrong. */
    function removeImage(path: string): Promise<unknown> {
      return failureOf(() => client.storage.from(RECIPE_IMAGES_BUCKET).remove(photoWithCard(path)));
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
        if (!options.ahead && !options.quiet && readAhead) {
          const joined = readAhead;
          readAhead = null;
          return joined;
        }
        let keptShown!: () => void;
        const shownFromCopy = new Promise<void>((resolve) => (keptShown = resolve));
        const read = async () => {
          let answered = false;
          let showsKept = false;
          // Read once: shown at once when the list is empty, and the list
          // to fall back on when the service does not answer.
          const keptRead = copy && get().recipes.length === 0 ? copy.recipeList() : null;
          if (keptRead) {
            void keptRead.then((kept) => {
              if (answered || !kept?.length || get().recipes.length > 0) return;
              set({ recipes: kept.map(toRecipeSummary) });
              showsKept = true;
              keptShown();
            });
          }
          const { data, error } = await attempt(offline, () =>
            client.from("recipes").select(RecipeListSelect).order("created_at", { ascending: false }),
          );
          answered = true;
          if (error) {
            const kept = isUnanswered(error) ? await (keptRead ?? copy?.recipeList()) : undefined;
            if (!kept) {
              // A refusal leaves the list as it was before the read.
              if (showsKept) set({ recipes: [] });
              throw error;
            }
            set({ recipes: kept.map(toRecipeSummary) });
            return;
          }
          const rows = data ?? [];
          set({ recipes: rows.map(toRecipeSummary) });
          void copy?.keepRecipeList(rows);
        };
        const answer = read();
        const run = options.quiet ? answer : whileLoading(() => Promise.race([answer, shownFromCopy])).then(() => answer);
        if (options.ahead) {
          readAhead = run;
          run.catch(() => {});
        }
        return run;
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
        // Turned, scaled and encoded as the editor began when the file was
        // chosen; a file that is no picture fails here, before anything is written.
        const { preparePhoto } = await import("@ui/recipe/photo-canvas");
        const { photo, card } = await preparePhoto(file, "recipe");
        const path = await uploadImageFile(photo, RECIPE_IMAGES_BUCKET, recipeImageBasePath(user.id), false, client);
        if (card) {
          // Without its card variant a photo is still shown (cards fall back to it).
          const cardAt = cardPath(path);
          const cardFile = new File([card], cardAt.slice(cardAt.lastIndexOf("/") + 1), { type: "image/webp" });
          const { error } = await client.storage.from(RECIPE_IMAGES_BUCKET).upload(cardAt, cardFile, { upsert: false, contentType: "image/webp" });
          if (error) console.warn("Failed to upload the photo's card variant:", error.message);
        }
        return path;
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
