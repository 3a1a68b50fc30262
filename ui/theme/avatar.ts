/** The colours behind a member's initials, in the order the hash indexes them. */
export const avatarPalette = [
  { name: "emerald", value: "#1D738A" },
  { name: "petrol", value: "#429FA1" },
  { name: "violet", value: "#74056F" },
  { name: "purple", value: "#9B0687" },
  { name: "darkBlue", value: "#285DA7" },
] as const;

export type AvatarColorName = (typeof avatarPalette)[number]["name"];

/**
 * Initials of a display name: the first characters of the first and the last
 * word (or of the only word), upper-cased; "?" for a name without words.
 * Characters are code points, so a leading emoji or other astral character
 * is kept whole.
 */
export function avatarInitials(name: string): string {
  const words = name.trim().split(/\s+/).filter((word) => word.length > 0);
  const first = words[0];
  if (first === undefined) return "?";
  const initialOf = (word: string) => String.fromCodePoint(word.codePointAt(0) ?? 0x3f);
  const last = words[words.length - 1] ?? first;
  const initials = words.length >= 2 ? initialOf(first) + initialOf(last) : initialOf(first);
  return initials.toUpperCase();
}

/**
 * Index into `avatarPalette` for a name: h = h * 31 + c over the UTF-16 code
 * units of the untrimmed name, wrapped to a signed 32-bit integer after each
 * step, then |h| mod 5. The absolute value is taken as a double, so the
 * smallest 32-bit value gives 2147483648 and not a negative index.
 */
export function avatarColorIndex(name: string): number {
  let h = 0;
  for (let i = 0; i < name.length; i++) {
    h = (Math.imul(h, 31) + name.charCodeAt(i)) | 0;
  }
  return Math.abs(h) % avatarPalette.length;
}

/** The palette entry for a name. */
export function avatarColor(name: string): (typeof avatarPalette)[number] {
  // The index is always within the palette.
  return avatarPalette[avatarColorIndex(name)]!;
}
