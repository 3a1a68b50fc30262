// The categories of one screen: read when the screen opens and again when
// the connection returns, from the offline copy while the service cannot be
// reached; a failure is reported in the state, never raised.
import { useEffect, useState } from "react";
import { backend } from "@ui/backend/instance";
import type { Category } from "@ui/backend/records";
import type { StoreClient } from "./client";
import { appOffline, attempt, isUnanswered, useReadOnReconnect, type OfflineSupport } from "./offline";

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
