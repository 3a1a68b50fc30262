// Where a member's new recipe photo is stored: a name of its own from the
// time and a random part, in the member's folder; and beside it its card
// variant, the smaller WebP that cards, the plan's thumbnails and the
// offline copy of lists show.
import type { Id } from "@ui/backend/records";

/** `<milliseconds since 1970>-<up to 9 random base-36 characters>`: the name of a new photo. */
export function imageStamp(now: number = Date.now(), random: number = Math.random()): string {
  return `${now}-${random.toString(36).substring(2, 11)}`;
}

/** Where a member's new photo goes in "recipe-images", before its extension. */
export function recipeImageBasePath(userId: Id, stamp: string = imageStamp()): string {
  return `${userId}/${stamp}`;
}

export const CARD_SUFFIX = ".card.webp";

/**
 * The card variant's object path beside a photo's: the extension replaced by
 * `card.webp` (`<user id>/<stamp>.jpg` → `<user id>/<stamp>.card.webp`), or
 * appended when the name has none.
 */
export function cardPath(photoPath: string): string {
  const slash = photoPath.lastIndexOf("/");
  const dot = photoPath.lastIndexOf(".");
  const base = dot > slash + 1 ? photoPath.slice(0, dot) : photoPath;
  return `${base}${CARD_SUFFIX}`;
}

/** The paths removed with a photo: the photo and its card variant. */
export function photoWithCard(photoPath: string): string[] {
  return [photoPath, cardPath(photoPath)];
}
