// Where a member's new recipe photo is stored: a name of its own from the
// time and a random part, in the member's folder.
import type { Id } from "@ui/backend/records";

/** `<milliseconds since 1970>-<up to 9 random base-36 characters>`: the name of a new photo. */
export function imageStamp(now: number = Date.now(), random: number = Math.random()): string {
  return `${now}-${random.toString(36).substring(2, 11)}`;
}

/** Where a member's new photo goes in "recipe-images", before its extension. */
export function recipeImageBasePath(userId: Id, stamp: string = imageStamp()): string {
  return `${userId}/${stamp}`;
}
