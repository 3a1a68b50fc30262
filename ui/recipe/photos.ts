// Where a recipe photo's card variant lies beside it: the smaller WebP that
// cards, the plan's thumbnails and the offline copy of lists show. How a
// chosen picture is prepared is in photo-sizes.ts and photo-canvas.ts.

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
