// PlanStore: the cooking plan of this device — which recipes are planned for
// how many servings, and which lines of the shopping list are ticked off.
// It is kept in local storage under a key of its own, survives a restart and
// does not depend on who is signed in. Loading the planned recipes drops the
// ones that were deleted meanwhile. Without a connection they come from the
// offline copy, and the ones it does not hold stay planned: being out of
// reach is no sign that a recipe was deleted.
import { create, type StoreApi, type UseBoundStore } from "zustand";
import { createJSONStorage, persist, type StateStorage } from "zustand/middleware";
import { backend } from "@ui/backend/instance";
import type { Id, Recipe, RecipeDetailRow } from "@ui/backend/records";
import { RecipeDetailSelect } from "@ui/backend/selects";
import { withRowsInOrder, type RecipeWithRows } from "@ui/recipe/forms";
import type { StoreClient } from "./client";
import { appOffline, attempt, isUnanswered, type OfflineCopy, type OfflineSupport } from "./offline";

/** The local-storage key of the plan. */
export const PLAN_STORAGE_KEY = "kellenglanz-cooking-plan";

export interface PlanEntry {
  recipeId: Id;
  /** At least 1. */
  servings: number;
  /** The title when it was last seen, for naming a recipe that has gone. */
  title: string;
}

/** A planned recipe that could not be read: the service is out of reach and the offline copy lacks it. */
export interface UnavailablePlanned {
  recipeId: Id;
  /** From the copy of the recipe list where it is listed there, else the title kept in the plan. */
  title: string;
  image_path: string | null;
}

/** What `loadRecipes` found. */
export interface PlanLoad {
  /** The planned recipes that still exist, in no particular order. */
  recipes: RecipeWithRows[];
  /** The entries dropped because their recipe no longer exists. */
  removed: PlanEntry[];
  /** Without a connection: the planned recipes the offline copy does not hold; they stay planned. */
  unavailable: UnavailablePlanned[];
}

export interface PlanStore {
  /** The planned recipes, in the order they were added. */
  entries: PlanEntry[];
  /** Keys of the shopping-list lines ticked off. */
  ticked: string[];

  /** Plans the recipe for these servings; a recipe planned already gets the new servings. */
  addRecipe(recipe: Pick<Recipe, "id" | "title">, servings: number): "added" | "updated";
  setServings(recipeId: Id, servings: number): void;
  removeRecipe(recipeId: Id): void;
  /** Ticks the line off, or back on. */
  toggleTick(key: string): void;
  /** Clears every tick. */
  resetTicks(): void;
  /** Drops the ticks of lines that are no longer on the list. */
  keepTicks(keys: readonly string[]): void;
  /**
   * Reads the planned recipes with all their rows in one request, drops the
   * entries whose recipe no longer exists and brings the kept titles up to
   * date; the recipes read are kept in the offline copy. Without a
   * connection they come from that copy, and the plan is left as it is.
   * Raises the service's error and then changes nothing.
   */
  loadRecipes(): Promise<PlanLoad>;
}

export type PlanStoreHook = UseBoundStore<StoreApi<PlanStore>>;

type StoredPlan = Pick<PlanStore, "entries" | "ticked">;

/** Servings as the plan keeps them: a whole number of at least 1. */
export function planServings(servings: number): number {
  return Number.isFinite(servings) ? Math.max(1, Math.trunc(servings)) : 1;
}

/**
 * The plan from what local storage held: entries without a usable recipe id
 * and duplicates are left out, servings brought into range, ticks kept only
 * when they are text. Anything else gives an empty plan.
 */
export function readStoredPlan(stored: unknown): StoredPlan {
  const plan: StoredPlan = { entries: [], ticked: [] };
  if (typeof stored !== "object" || stored === null) return plan;
  const { entries, ticked } = stored as Record<string, unknown>;
  if (Array.isArray(entries)) {
    for (const entry of entries as unknown[]) {
      if (typeof entry !== "object" || entry === null) continue;
      const { recipeId, servings, title } = entry as Record<string, unknown>;
      if (typeof recipeId !== "string" || recipeId === "" || plan.entries.some((e) => e.recipeId === recipeId)) continue;
      plan.entries.push({
        recipeId,
        servings: planServings(typeof servings === "number" ? servings : 1),
        title: typeof title === "string" ? title : "",
      });
    }
  }
  if (Array.isArray(ticked)) plan.ticked = [...new Set((ticked as unknown[]).filter((key): key is string => typeof key === "string"))];
  return plan;
}

/**
 * The planned recipes as the offline copy holds them; the ones it lacks are
 * named from its recipe list where they are listed there.
 */
async function loadFromCopy(copy: OfflineCopy, requested: readonly PlanEntry[]): Promise<PlanLoad> {
  const recipes: RecipeWithRows[] = [];
  const missing: PlanEntry[] = [];
  for (const entry of requested) {
    const row = await copy.recipe(entry.recipeId);
    if (row) recipes.push(withRowsInOrder(row));
    else missing.push(entry);
  }
  const listed = missing.length > 0 ? ((await copy.recipeList()) ?? []) : [];
  const unavailable = missing.map((entry): UnavailablePlanned => {
    const row = listed.find((r) => r.id === entry.recipeId);
    return { recipeId: entry.recipeId, title: row?.title ?? entry.title, image_path: row?.image_path ?? null };
  });
  return { recipes, removed: [], unavailable };
}

/** With `offline`, the planned recipes read are kept in the offline copy and read from it while the service is out of reach. */
export function createPlanStore(client: StoreClient, storage: () => StateStorage, offline?: OfflineSupport): PlanStoreHook {
  return create<PlanStore>()(
    persist(
      (set, get) => ({
        entries: [],
        ticked: [],

        addRecipe(recipe, servings) {
          const amount = planServings(servings);
          const entries = get().entries;
          if (entries.some((entry) => entry.recipeId === recipe.id)) {
            set({
              entries: entries.map((entry) =>
                entry.recipeId === recipe.id ? { ...entry, servings: amount, title: recipe.title } : entry,
              ),
            });
            return "updated";
          }
          set({ entries: [...entries, { recipeId: recipe.id, servings: amount, title: recipe.title }] });
          return "added";
        },

        setServings(recipeId, servings) {
          const amount = planServings(servings);
          set({ entries: get().entries.map((entry) => (entry.recipeId === recipeId ? { ...entry, servings: amount } : entry)) });
        },

        removeRecipe(recipeId) {
          set({ entries: get().entries.filter((entry) => entry.recipeId !== recipeId) });
        },

        toggleTick(key) {
          const ticked = get().ticked;
          set({ ticked: ticked.includes(key) ? ticked.filter((k) => k !== key) : [...ticked, key] });
        },

        resetTicks() {
          set({ ticked: [] });
        },

        keepTicks(keys) {
          const ticked = get().ticked;
          const kept = ticked.filter((key) => keys.includes(key));
          if (kept.length !== ticked.length) set({ ticked: kept });
        },

        async loadRecipes() {
          const requested = get().entries;
          if (requested.length === 0) return { recipes: [], removed: [], unavailable: [] };
          const { data, error } = await attempt(offline, () =>
            client
              .from("recipes")
              .select(RecipeDetailSelect)
              .in(
                "id",
                requested.map((entry) => entry.recipeId),
              ),
          );
          if (error) {
            // Where the device keeps no copy, a read without an answer fails as any other.
            if (offline?.copy && isUnanswered(error)) return loadFromCopy(offline.copy, requested);
            throw error;
          }
          const rows: RecipeDetailRow[] = data ?? [];
          for (const row of rows) void offline?.copy?.keepRecipe(row);
          const recipes = rows.map(withRowsInOrder);
          const titles = new Map(recipes.map((recipe) => [recipe.id, recipe.title]));
          // Recipes are readable by everybody, so one that did not come back is gone.
          const removed = requested.filter((entry) => !titles.has(entry.recipeId));
          const gone = new Set(removed.map((entry) => entry.recipeId));
          set({
            entries: get()
              .entries.filter((entry) => !gone.has(entry.recipeId))
              .map((entry) => {
                const title = titles.get(entry.recipeId);
                return title !== undefined && title !== entry.title ? { ...entry, title } : entry;
              }),
          });
          return { recipes, removed, unavailable: [] };
        },
      }),
      {
        name: PLAN_STORAGE_KEY,
        version: 1,
        storage: createJSONStorage(storage),
        partialize: (state): StoredPlan => ({ entries: state.entries, ticked: state.ticked }),
        merge: (stored, current) => ({ ...current, ...readStoredPlan(stored) }),
      },
    ),
  );
}

/** The application-wide cooking plan, in the web view's local storage. */
export const usePlanStore: PlanStoreHook = createPlanStore(backend, () => window.localStorage, appOffline);
