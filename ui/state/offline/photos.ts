// Recipe photos as the screens show them: from the service while it can be
// reached, from the offline copy while it can't (or when the photo did not
// load), each copy shown through a local object address that is given up
// as soon as it is no longer shown.
import { useEffect, useState } from "react";
import { publicRecipeImageUrl } from "@ui/backend/storage";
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

export function useRecipePhoto(path: string | null, copy: OfflineCopy | null = appOffline.copy): RecipePhotoSource {
  const online = useConnectionStore((s) => s.online);
  const [broken, setBroken] = useState<string | null>(null);
  const [kept, setKept] = useState<{ path: string; url: string | null } | null>(null);

  // A change of connection gives the service's address another chance.
  useEffect(() => setBroken(null), [online]);

  const fromCopy = path !== null && (!online || broken === path);
  useEffect(() => {
    if (!fromCopy || path === null) return;
    let shown = true;
    let url: string | null = null;
    void (copy ? copy.photo(path) : Promise.resolve(undefined)).then((photo) => {
      if (!shown) return;
      url = photo ? URL.createObjectURL(photo) : null;
      setKept({ path, url });
    });
    return () => {
      shown = false;
      if (url) URL.revokeObjectURL(url);
      setKept(null);
    };
  }, [fromCopy, path, copy]);

  const markBroken = () => setBroken(path);
  if (path === null) return { src: null, pending: false, broken: markBroken };
  if (!fromCopy) return { src: publicRecipeImageUrl(path), pending: false, broken: markBroken };
  if (kept?.path === path) return { src: kept.url, pending: false, broken: markBroken };
  return { src: null, pending: true, broken: markBroken };
}
