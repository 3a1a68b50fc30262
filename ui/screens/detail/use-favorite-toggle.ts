import { useCallback, useRef, type Dispatch, type SetStateAction } from "react";
import type { Id } from "@ui/backend/records";
import { refusedOffline } from "@ui/screens/offline";
import { useFavoritesStore, type FullRecipe } from "@ui/state";

/**
 * The favourite button of the detail. Pressing it flips the screen's own
 * copy of the recipe (mark and count) at once, lets the favourites store
 * make the change, and puts the copy back when the store's mark shows that
 * the change did not take effect.
 *
 * The store decides from its own marks whether it adds or removes. Those are
 * loaded by the recipe list; a detail opened without it (a page load, or
 * after signing in elsewhere) may hold a mark the store does not know, and
 * a toggle would then try the opposite of what the button shows. So a
 * freshly loaded recipe whose mark differs from the store's has the store
 * reloaded, and a press waits for that before toggling.
 */
export function useFavoriteToggle(setRecipe: Dispatch<SetStateAction<FullRecipe | null>>) {
  const storeInStep = useRef<Promise<void> | null>(null);

  /** Call with each recipe the screen has just loaded for a signed-in member. */
  const noteLoaded = useCallback((recipe: FullRecipe) => {
    const favorites = useFavoritesStore.getState();
    storeInStep.current =
      favorites.isFavorited(recipe.id) === recipe.is_favorited
        ? null
        : favorites.fetchFavoriteRecipes().catch(() => {
            // Left as it is; a press then finds the store out of step and changes nothing.
          });
  }, []);

  const toggle = useCallback(
    async (recipe: FullRecipe) => {
      // Offline the mark stays as it is: nothing is changed or sent.
      if (refusedOffline()) return;
      const id: Id = recipe.id;
      const oldFlag = recipe.is_favorited;
      const oldCount = recipe.favorites_count;
      const restore = () =>
        setRecipe((shown) =>
          shown && shown.id === id ? { ...shown, is_favorited: oldFlag, favorites_count: oldCount } : shown,
        );

      setRecipe((shown) =>
        shown && shown.id === id
          ? { ...shown, is_favorited: !oldFlag, favorites_count: oldCount + (oldFlag ? -1 : 1) }
          : shown,
      );

      await storeInStep.current;
      const favorites = useFavoritesStore.getState();
      if (favorites.isFavorited(id) !== oldFlag) {
        // The store would do the opposite of what was asked.
        restore();
        return;
      }
      await favorites.toggleFavorite(id);
      // Still the old mark: the service refused and the store rolled back.
      if (useFavoritesStore.getState().isFavorited(id) === oldFlag) restore();
    },
    [setRecipe],
  );

  return { noteLoaded, toggle };
}
