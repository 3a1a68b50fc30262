// FavoritesStore: the signed-in member's favourites — the set of marked
// recipe ids, the favourite recipes for the favourites view, and the toggle
// of the detail, which changes everything at once and rolls back when the
// service refuses. It keeps the recipe list's counts in step and empties
// itself when the member signs out.
import { create, type StoreApi, type UseBoundStore } from "zustand";
import { backend } from "@ui/backend/instance";
import type { Id, User } from "@ui/backend/records";
import { RecipeListSelect } from "@ui/backend/selects";
import { busyFlag, failureOf, type StoreClient } from "./client";
import { toRecipeSummary, useRecipeStore, type RecipeStore, type RecipeSummary } from "./recipes";
import { useSessionStore } from "./session";

export interface FavoritesStore {
  /** The signed-in member's favourites. */
  favoriteRecipeIds: Set<Id>;
  /** The favourite recipes, newest recipe first. */
  favoriteRecipes: RecipeSummary[];
  /** True while `fetchFavoriteRecipes` runs. */
  isLoading: boolean;

  /** Replaces both fields by the member's favourites; raises the service's error. */
  fetchFavoriteRecipes(): Promise<void>;
  /** Marks or unmarks at once and rolls back when the service refuses. Never raises. */
  toggleFavorite(recipeId: Id): Promise<void>;
  isFavorited(recipeId: Id): boolean;
  /** Empties both fields. */
  reset(): void;
}

export type FavoritesStoreHook = UseBoundStore<StoreApi<FavoritesStore>>;

/** What the favourites need of the recipe store. */
export type RecipeListAccess = () => Pick<RecipeStore, "recipes" | "updateFavoritesCount">;

/** A copy of the ids with the recipe marked or unmarked. */
function withMark(ids: ReadonlySet<Id>, recipeId: Id, marked: boolean): Set<Id> {
  const next = new Set(ids);
  if (marked) next.add(recipeId);
  else next.delete(recipeId);
  return next;
}

export function createFavoritesStore(client: StoreClient, currentUser: () => User | null, recipeList: RecipeListAccess): FavoritesStoreHook {
  return create<FavoritesStore>()((set, get) => {
    const whileLoading = busyFlag((isLoading) => set({ isLoading }));

    /** Whether the member an operation started for is still the one signed in. */
    const stillSignedIn = (userId: Id) => currentUser()?.id === userId;

    return {
      favoriteRecipeIds: new Set(),
      favoriteRecipes: [],
      isLoading: false,

      fetchFavoriteRecipes() {
        return whileLoading(async () => {
          const user = currentUser();
          if (!user) {
            set({ favoriteRecipes: [] });
            return;
          }
          const marks = await client.from("favorites").select<{ recipe_id: Id }>("recipe_id").eq("user_id", user.id);
          if (marks.error) throw marks.error;
          // Answers for a member who has signed out meanwhile are dropped.
          if (!stillSignedIn(user.id)) return;
          const ids = (marks.data ?? []).map((mark) => mark.recipe_id);
          if (ids.length === 0) {
            set({ favoriteRecipeIds: new Set(), favoriteRecipes: [] });
            return;
          }
          set({ favoriteRecipeIds: new Set(ids) });

          const { data, error } = await client
            .from("recipes")
            .select(RecipeListSelect)
            .in("id", ids)
            .order("created_at", { ascending: false });
          if (error) throw error;
          if (!stillSignedIn(user.id)) return;
          set({ favoriteRecipes: (data ?? []).map(toRecipeSummary) });
        });
      },

      async toggleFavorite(recipeId) {
        const user = currentUser();
        if (!user) return;

        const wasFavorite = get().favoriteRecipeIds.has(recipeId);
        const before = get().favoriteRecipes;
        set({ favoriteRecipeIds: withMark(get().favoriteRecipeIds, recipeId, !wasFavorite) });

        const change = wasFavorite ? -1 : 1;
        recipeList().updateFavoritesCount(recipeId, change);

        if (wasFavorite) {
          set({ favoriteRecipes: before.filter((recipe) => recipe.id !== recipeId) });
        } else {
          // Taken after the count changed, so the entry carries the new count.
          const entry = recipeList().recipes.find((recipe) => recipe.id === recipeId);
          if (entry) set({ favoriteRecipes: [entry, ...before] });
        }

        const failure = await failureOf(() =>
          wasFavorite
            ? client.from("favorites").delete().eq("user_id", user.id).eq("recipe_id", recipeId)
            : client.from("favorites").insert({ user_id: user.id, recipe_id: recipeId }),
        );
        if (!failure) return;

        // Undo against the state of this moment. After a sign-out the lists
        // stay empty; only the count goes back.
        if (stillSignedIn(user.id)) {
          const present = get().favoriteRecipes;
          set({
            favoriteRecipeIds: withMark(get().favoriteRecipeIds, recipeId, wasFavorite),
            favoriteRecipes: wasFavorite
              ? [...present, ...before.filter((recipe) => recipe.id === recipeId)]
              : present.filter((recipe) => recipe.id !== recipeId),
          });
        }
        recipeList().updateFavoritesCount(recipeId, -change);
      },

      isFavorited(recipeId) {
        return get().favoriteRecipeIds.has(recipeId);
      },

      reset() {
        set({ favoriteRecipeIds: new Set(), favoriteRecipes: [] });
      },
    };
  });
}

/**
 * Empties the favourites whenever the session goes from a user to none
 * (sign-out, account deletion, end of the session), so no favourites of an
 * earlier member stay visible. Returns the function that stops watching.
 */
export function resetFavoritesOnSignOut(
  session: Pick<StoreApi<{ user: User | null }>, "subscribe">,
  favorites: Pick<StoreApi<FavoritesStore>, "getState">,
): () => void {
  return session.subscribe((state, previous) => {
    if (previous.user && !state.user) favorites.getState().reset();
  });
}

/** The application-wide favourites store, emptied on every sign-out. */
export const useFavoritesStore: FavoritesStoreHook = createFavoritesStore(
  backend,
  () => useSessionStore.getState().user,
  () => useRecipeStore.getState(),
);
resetFavoritesOnSignOut(useSessionStore, useFavoritesStore);
