import { useEffect, useState } from "react";
import { toast } from "sonner";
import type { Id } from "@ui/backend/records";
import { useConnectionStore, useReadOnReconnect, type RecipeWithRows } from "@ui/state";
import { usePlanStore, type PlanLoad, type UnavailablePlanned } from "@ui/state/plan";
import { t } from "@ui/texts";
import "@ui/texts/plan";

export type PlanDataStatus = "loading" | "loaded" | "failed";

export interface PlanData {
  /** The planned recipes read, by id: this screen's own copies. */
  recipes: ReadonlyMap<Id, RecipeWithRows>;
  /** Offline: the planned recipes the offline copy lacks. */
  unavailable: ReadonlyMap<Id, UnavailablePlanned>;
  status: PlanDataStatus;
  /** Reads the recipes again, showing "Laden..." meanwhile. */
  retry: () => void;
}

/** One notification for the planned recipes that were deleted meanwhile. */
function announceRemoved(removed: PlanLoad["removed"]) {
  if (removed.length === 0) return;
  const [only] = removed;
  if (removed.length === 1 && only && only.title !== "") toast.info(t("plan.removedSingular", { title: only.title }));
  else toast.info(t("plan.removedPlural", { count: removed.length }));
}

/**
 * The planned recipes, read when the screen opens, on request, and quietly
 * again when a lost connection comes back; a quiet attempt keeps what is
 * shown until its answer is in, and keeps it when it fails. The deleted ones
 * leave the plan with one notification.
 */
export function usePlanData(): PlanData {
  const [recipes, setRecipes] = useState<ReadonlyMap<Id, RecipeWithRows>>(new Map());
  const [unavailable, setUnavailable] = useState<ReadonlyMap<Id, UnavailablePlanned>>(new Map());
  const [status, setStatus] = useState<PlanDataStatus>("loading");
  const [attempt, setAttempt] = useState({ count: 0, quiet: false });

  useReadOnReconnect(useConnectionStore, () => setAttempt((a) => ({ count: a.count + 1, quiet: true })), []);

  useEffect(() => {
    // An answer for a screen that has closed, or been asked again, is dropped.
    let current = true;
    if (!attempt.quiet) setStatus("loading");
    usePlanStore
      .getState()
      .loadRecipes()
      .then(
        ({ recipes: loaded, removed, unavailable: missing }) => {
          if (!current) return;
          setRecipes(new Map(loaded.map((recipe) => [recipe.id, recipe])));
          setUnavailable(new Map(missing.map((recipe) => [recipe.recipeId, recipe])));
          setStatus("loaded");
          announceRemoved(removed);
        },
        () => {
          if (current && !attempt.quiet) setStatus("failed");
        },
      );
    return () => {
      current = false;
    };
  }, [attempt]);

  return { recipes, unavailable, status, retry: () => setAttempt((a) => ({ count: a.count + 1, quiet: false })) };
}
