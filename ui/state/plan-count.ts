// The number of recipes in the cooking plan, for the header, which shows it
// from the first paint without loading the plan's store: read from what
// local storage holds when the program starts, then kept by the plan's
// store (`followPlanEntries`) once a screen that needs the store has loaded
// it.
import { create, type StoreApi, type UseBoundStore } from "zustand";

/** The local-storage key of the plan. */
export const PLAN_STORAGE_KEY = "kellenglanz-cooking-plan";

export interface PlanCount {
  /** The planned recipes. */
  count: number;
}

export type PlanCountHook = UseBoundStore<StoreApi<PlanCount>>;

export const isObject = (value: unknown): value is Record<string, unknown> => typeof value === "object" && value !== null;

/**
 * How many recipes the stored plan holds, as the plan's store counts them
 * when it reads it: each recipe id once, entries without one left out. Both
 * stored forms keep their entries under `state.entries`; nothing stored, or
 * anything unreadable, is an empty plan.
 */
export function storedPlanCount(storage: () => Pick<Storage, "getItem">): number {
  let stored: unknown;
  try {
    const text = storage().getItem(PLAN_STORAGE_KEY);
    stored = text === null ? null : JSON.parse(text);
  } catch {
    return 0;
  }
  const entries = isObject(stored) && isObject(stored.state) ? stored.state.entries : undefined;
  if (!Array.isArray(entries)) return 0;
  const ids = new Set<string>();
  for (const entry of entries as unknown[]) {
    if (isObject(entry) && typeof entry.recipeId === "string" && entry.recipeId !== "") ids.add(entry.recipeId);
  }
  return ids.size;
}

/** The application-wide count, from this web view's local storage. */
export const usePlanCount: PlanCountHook = create<PlanCount>()(() => ({ count: storedPlanCount(() => window.localStorage) }));

/** What `followPlanEntries` reads of the plan's store. */
export interface PlanEntriesSource {
  getState(): { entries: readonly unknown[] };
  subscribe(listener: (state: { entries: readonly unknown[] }) => void): () => void;
}

/** Sets the count from the plan's store now and on every change of its entries. */
export function followPlanEntries(plan: PlanEntriesSource, count: PlanCountHook = usePlanCount): () => void {
  const take = (entries: readonly unknown[]) => {
    if (count.getState().count !== entries.length) count.setState({ count: entries.length });
  };
  take(plan.getState().entries);
  return plan.subscribe((state) => take(state.entries));
}
