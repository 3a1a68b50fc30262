// When the connection comes back after it was lost, what the screens show
// from the offline copy is read again from the service, quietly (no loading
// text): the recipe list, and for a member the favourites and the profile.
// The open screen reads its own part again (the detail its recipe and
// comments, each screen its categories).
import { useFavoritesStore } from "./favorites";
import { onReconnect, useConnectionStore } from "./offline";
import { useRecipeStore } from "./recipes";
import { useSessionStore } from "./session";

/** Starts reading again at each return of the connection; returns the function that stops it. */
export function rereadOnReconnect(): () => void {
  return onReconnect(useConnectionStore, () => {
    useRecipeStore.getState().fetchRecipes({ quiet: true }).catch(() => {});
    if (!useSessionStore.getState().user) return;
    useFavoritesStore.getState().fetchFavoriteRecipes({ quiet: true }).catch(() => {});
    void useSessionStore.getState().fetchProfile();
  });
}
