// Recipe photos as the screens show them: from the service while it can be
// reached, from the offline copy while it can't (or when the photo did not
// load), each copy shown through a local object address that is given up
// as soon as it is no longer shown. Cards show the photo's card variant;
// where a photo has none (written before, or by another client), its card
// shows the photo itself.
import { useEffect, useReducer, useState } from "react";
import { publicRecipeImageUrl } from "@ui/backend/storage";
import { cardPath } from "@ui/recipe/photo-paths";
import type { OfflineCopy } from "./copy";
import { appOffline, useConnectionStore } from "./instance";

export interface RecipePhotoSource {
  /** The address to show; null for the photo stand-in (or while `pending`). */
  src: string | null;
  /** True while the copy is being looked up; show an empty box meanwhile. */
  pending: boolean;
  /** For the image's error event: the photo did not load from its address. */
  broken(): void;
}

/** The photo itself (the detail) or its card variant (cards, thumbnails). */
export type PhotoVariant = "photo" | "card";

/**
 * Card variants that did not load in this run: their cards ask for the photo
 * from then on, without trying the variant again at every drawing.
 */
const missingCards = new Set<string>();

export function useRecipePhoto(
  path: string | null,
  copy: OfflineCopy | null = appOffline.copy,
  variant: PhotoVariant = "photo",
): RecipePhotoSource {
  const online = useConnectionStore((s) => s.online);
  const [broken, setBroken] = useState<string | null>(null);
  const [kept, setKept] = useState<{ path: string; url: string | null } | null>(null);
  const [, cardWentMissing] = useReducer((n: number) => n + 1, 0);
  const card = variant === "card" && path !== null ? cardPath(path) : null;

  // A change of connection gives the service's address another chance.
  useEffect(() => setBroken(null), [online]);

  const fromCopy = path !== null && (!online || broken === path);
  useEffect(() => {
    if (!fromCopy || path === null) return;
    let shown = true;
    let url: string | null = null;
    const lookUp = async () => (copy && card ? await copy.photo(card) : undefined) ?? (await copy?.photo(path));
    void lookUp().then((photo) => {
      if (!shown) return;
      url = photo ? URL.createObjectURL(photo) : null;
      setKept({ path, url });
    });
    return () => {
      shown = false;
      if (url) URL.revokeObjectURL(url);
      setKept(null);
    };
  }, [fromCopy, path, copy, card]);

  const cardShown = card !== null && !missingCards.has(card);
  const markBroken = () => {
    if (cardShown && !fromCopy) {
      missingCards.add(card);
      cardWentMissing();
    } else {
      setBroken(path);
    }
  };
  if (path === null) return { src: null, pending: false, broken: markBroken };
  if (!fromCopy) return { src: publicRecipeImageUrl(cardShown ? card : path), pending: false, broken: markBroken };
  if (kept?.path === path) return { src: kept.url, pending: false, broken: markBroken };
  return { src: null, pending: true, broken: markBroken };
}
