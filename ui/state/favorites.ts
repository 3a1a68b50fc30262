// FavoritesStore: the signed-in member's favourites — the set of marked
// recipe ids, the favourite recipes for the favourites view, and the toggle
// of the detail, which changes everything at once and rolls back when the
// service refuses. It keeps the recipe list's counts in step and empties
// itself when the member signs out.
import { create, type StoreApi, type UseBoundStore } from "zustand";
import { backend } from "@ui/backend/instance";
import type { Id, User } from "@ui/backend/records";
import { inList } from "@ui/backend/query";
import { RecipeListSelect } from "@ui/backend/selects";
import { toRecipeSummary } from "@ui/recipe/forms";
import { busyFlag, failureOf, type StoreClient } from "./client";
import { appOffline, attempt, isOffline, isUnanswered, type OfflineSupport } from "./offline";
import { useRecipeStore, type RecipeStore, type RecipeSummary } from "./recipes";
import { useSessionStore } from "./session";

export interface FavoritesStore {
  /** The signed-in member's favourites. */
  favoriteRecipeIds: Set<Id>;
  /** The favourite recipes, newest recipe first. */
  favoriteRecipes: RecipeSummary[];
  /** True while `fetchFavoriteRecipes` runs. */
  isLoading: boolean;

  /**
   * Replaces both fields by the member's favourites; raises the service's
   * error. Without a connection they come from the offline copy. A quiet
   * read leaves `isLoading` alone.
   */
  fetchFavoriteRecipes(options?: { quiet?: boolean }): Promise<void>;
  /** Marks or unmarks at once and rolls back when the service refuses; changes nothing offline. Never raises. */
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

/**
 * Room for the ids of one `in` filter, counted as the address carries them
 * (percent-encoded, with the encoded comma between them). Together with the
 * select list this keeps a read well below the 8 KiB that the service and
 * common gateways accept as an address.
 */
export const ID_LIST_BUDGET = 4000;
const ENCODED_COMMA = "%2C";

/** Splits ids into shares whose encoded `in` list fits into the budget; order kept. */
export function idBatches(ids: readonly Id[], budget: number = ID_LIST_BUDGET): Id[][] {
  const batches: Id[][] = [];
  let batch: Id[] = [];
  let used = 0;
  for (const id of ids) {
    // The id as the list writes it (quoted where needed), encoded, plus the comma.
    const cost = new URLSearchParams([["", inList([id]).slice(1, -1)]]).toString().length - 1 + ENCODED_COMMA.length;
    if (batch.length > 0 && used + cost > budget) {
      batches.push(batch);
      batch = [];
      used = 0;
    }
    batch.push(id);
    used += cost;
  }
  if (batch.length > 0) batches.push(batch);
  return batches;
}

/**
 * Microseconds since 1970 of an ISO 8601 timestamp as the service writes it
 * ("2025-03-01T10:00:00.123456+00:00", "...Z", fraction and offset
 * optional); NaN when it is not one.
 */
function timestampMicros(text: string): number {
  const m = /^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2}):(\d{2})(?:\.(\d+))?(Z|[+-]\d{2}(?::?\d{2})?)?$/.exec(text);
  if (!m) return Number.NaN;
  const [, y, mo, d, h, mi, s, fraction = "", zone = "Z"] = m;
  let offsetMinutes = 0;
  if (zone !== "Z") {
    const sign = zone.startsWith("-") ? -1 : 1;
    const digits = zone.slice(1).replace(":", "");
    offsetMinutes = sign * (Number(digits.slice(0, 2)) * 60 + Number(digits.slice(2, 4) || "0"));
  }
  const millis = Date.UTC(Number(y), Number(mo) - 1, Number(d), Number(h), Number(mi), Number(s)) - offsetMinutes * 60_000;
  return millis * 1000 + Number(fraction.slice(0, 6).padEnd(6, "0"));
}

/**
 * Joins the answers of several reads into one list, newest `created_at`
 * first. The sort is stable, so recipes of equal time keep the order in
 * which they came; a time that can't be read sorts last.
 */
function newestFirst<T extends { created_at: string }>(rows: readonly T[]): T[] {
  const keyed = rows.map((row) => ({ row, time: timestampMicros(row.created_at) }));
  keyed.sort((a, b) => {
    if (Number.isNaN(a.time) || Number.isNaN(b.time)) return Number(Number.isNaN(a.time)) - Number(Number.isNaN(b.time));
    return b.time - a.time;
  });
  return keyed.map((entry) => entry.row);
}

/**
 * The store over a client. With `offline`, the member's favourites are kept
 * in the offline copy and read from it while the service is out of reach,
 * and the toggle changes nothing then.
 */
export function createFavoritesStore(
  client: StoreClient,
  currentUser: () => User | null,
  recipeList: RecipeListAccess,
  offline?: OfflineSupport,
): FavoritesStoreHook {
  const copy = offline?.copy ?? null;
  return create<FavoritesStore>()((set, get) => {
    const whileLoading = busyFlag((isLoading) => set({ isLoading }));

    /** Whether the member an operation started for is still the one signed in. */
    const stillSignedIn = (userId: Id) => currentUser()?.id === userId;

    /** The member's favourites as last read on this device; false when there are none. */
    async function fromCopy(userId: Id): Promise<boolean> {
      const kept = await copy?.favorites(userId);
      if (!kept) return false;
      if (stillSignedIn(userId)) set({ favoriteRecipeIds: new Set(kept.ids), favoriteRecipes: kept.recipes.map(toRecipeSummary) });
      return true;
    }

    async function read(): Promise<void> {
      const user = currentUser();
      if (!user) {
        set({ favoriteRecipes: [] });
        return;
      }
      const marks = await attempt(offline, () => client.from("favorites").select<{ recipe_id: Id }>("recipe_id").eq("user_id", user.id));
      if (marks.error) {
        if (isUnanswered(marks.error) && (await fromCopy(user.id))) return;
        throw marks.error;
      }
      // Answers for a member who has signed out meanwhile are dropped.
      if (!stillSignedIn(user.id)) return;
      const ids = (marks.data ?? []).map((mark) => mark.recipe_id);
      if (ids.length === 0) {
        set({ favoriteRecipeIds: new Set(), favoriteRecipes: [] });
        void copy?.keepFavorites(user.id, [], []);
        return;
      }
      const unique = new Set(ids);
      set({ favoriteRecipeIds: unique });

      // One read per share of the ids, so that no request outgrows the
      // address length that the service and gateways accept.
      const answers = await Promise.all(
        idBatches([...unique]).map((batch) =>
          attempt(offline, () => client.from("recipes").select(RecipeListSelect).in("id", batch).order("created_at", { ascending: false })),
        ),
      );
      const refused = answers.find((answer) => answer.error);
      if (refused?.error) {
        if (isUnanswered(refused.error) && (await fromCopy(user.id))) return;
        throw refused.error;
      }
      if (!stillSignedIn(user.id)) return;
      const rows = newestFirst(answers.flatMap((answer) => answer.data ?? []));
      set({ favoriteRecipes: rows.map(toRecipeSummary) });
      void copy?.keepFavorites(user.id, [...unique], rows);
    }

    return {
      favoriteRecipeIds: new Set(),
      favoriteRecipes: [],
      isLoading: false,

      fetchFavoriteRecipes(options = {}) {
        return options.quiet ? read() : whileLoading(read);
      },

      async toggleFavorite(recipeId) {
        const user = currentUser();
        if (!user || isOffline(offline)) return;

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
  appOffline,
);
resetFavoritesOnSignOut(useSessionStore, useFavoritesStore);
