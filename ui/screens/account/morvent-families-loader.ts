import { useEffect, useState } from "react";
import type { BackendClient } from "@ui/backend/client";
import { backend } from "@ui/backend/instance";
import type { MorventFamily } from "@ui/backend/records";

/** Rows per read; the service hands out at most this many at once. */
export const FAMILY_PAGE_SIZE = 1000;

export interface MorventFamiliesResult {
  /** Every family by name; empty after a failure. */
  families: MorventFamily[];
  /** The failed read's message, or null. */
  error: string | null;
}

/**
 * Reads all Morvent families, ordered by name, a page at a time until a page
 * comes back short or empty. A failed read stops and reports its message
 * instead of a partial list.
 */
export async function loadMorventFamilies(client: Pick<BackendClient, "from"> = backend): Promise<MorventFamiliesResult> {
  const families: MorventFamily[] = [];
  for (let offset = 0; ; offset += FAMILY_PAGE_SIZE) {
    let page: MorventFamily[];
    try {
      const { data, error } = await client
        .from("morvent_families")
        .select("*")
        .order("name", { ascending: true })
        .range(offset, offset + FAMILY_PAGE_SIZE - 1);
      if (error) return { families: [], error: error.message };
      page = data ?? [];
    } catch (thrown) {
      return { families: [], error: thrown instanceof Error ? thrown.message : String(thrown) };
    }
    families.push(...page);
    if (page.length < FAMILY_PAGE_SIZE) return { families, error: null };
  }
}

export interface MorventFamiliesState extends MorventFamiliesResult {
  isLoading: boolean;
}

/**
 * All Morvent families for a screen that offers them: read afresh each time
 * the screen opens (nothing is kept between screens).
 */
export function useMorventFamiliesLoader(client: Pick<BackendClient, "from"> = backend): MorventFamiliesState {
  const [state, setState] = useState<MorventFamiliesState>({ families: [], isLoading: true, error: null });
  useEffect(() => {
    let open = true;
    void loadMorventFamilies(client).then((result) => {
      if (open) setState({ ...result, isLoading: false });
    });
    return () => {
      open = false;
    };
  }, [client]);
  return state;
}
