// The rules for preparing a chosen picture before it is uploaded: how large
// it may be, when it goes up byte for byte as chosen, how large its card
// variant is, and the orientation a JPEG carries. The drawing itself is in
// photo-canvas.ts; everything here is plain arithmetic on sizes and bytes.
import { IMAGE_TYPES } from "@ui/backend/picture-types";

/** What a chosen picture becomes: a recipe photo or a profile picture. */
export type PhotoKind = "recipe" | "avatar";

/** The longest edge a stored picture may have, in pixels. */
export const LONG_EDGE: Record<PhotoKind, number> = { recipe: 2048, avatar: 512 };
/** A picture within its size and at most this many bytes is stored as chosen. */
export const KEEP_AS_CHOSEN_BYTES = 1.5 * 1024 * 1024;
/** The card variant's width at most: twice the card's drawn width. */
export const CARD_WIDTH = 800;
/** The card variant's size at most; its quality steps down until it fits. */
export const CARD_BYTES = 100 * 1024;
/** JPEG quality of a scaled photo: no difference a cook would notice. */
export const PHOTO_QUALITY = 0.85;
/** WebP qualities tried for the card variant, best first. */
export const CARD_QUALITIES = [0.8, 0.65, 0.5, 0.35] as const;

export interface Size {
  width: number;
  height: number;
}

/** `size` shrunk (never grown) so that neither edge exceeds `longEdge`, in whole pixels. */
export function fitWithin(size: Size, longEdge: number): Size {
  const scale = Math.min(1, longEdge / Math.max(size.width, size.height));
  return scaled(size, scale);
}

/** The card variant's size: at most `CARD_WIDTH` wide, never grown. */
export function cardSize(size: Size): Size {
  return scaled(size, Math.min(1, CARD_WIDTH / size.width));
}

function scaled(size: Size, scale: number): Size {
  if (scale >= 1) return { width: size.width, height: size.height };
  return {
    width: Math.max(1, Math.round(size.width * scale)),
    height: Math.max(1, Math.round(size.height * scale)),
  };
}

export interface ChosenPicture {
  /** The file's media type and its size in bytes. */
  type: string;
  bytes: number;
  /** Its drawn size, turned by its orientation. */
  size: Size;
  /** Its EXIF orientation (1 upright; 2–8 mirrored and/or turned). */
  orientation: number;
}

/**
 * Whether a chosen picture is stored byte for byte as chosen: of a stored
 * type, within its size, at most `KEEP_AS_CHOSEN_BYTES`, and upright (a turned
 * one is drawn anew, since not every reader applies the orientation).
 */
export function storeAsChosen(picture: ChosenPicture, kind: PhotoKind): boolean {
  const edge = LONG_EDGE[kind];
  return (
    IMAGE_TYPES.includes(picture.type) &&
    picture.bytes <= KEEP_AS_CHOSEN_BYTES &&
    picture.size.width <= edge &&
    picture.size.height <= edge &&
    picture.orientation === 1
  );
}

/** The name of a drawn picture: the chosen name with the new extension. */
export function preparedName(fileName: string, extension: string): string {
  const dot = fileName.lastIndexOf(".");
  return `${dot > 0 ? fileName.slice(0, dot) : fileName || "foto"}.${extension}`;
}

/**
 * The EXIF orientation of a JPEG (the tag 0x0112 of its first image
 * directory), from the file's first bytes; 1 when there is none or the
 * bytes are no JPEG with EXIF data.
 */
export function jpegOrientation(bytes: Uint8Array): number {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  if (view.byteLength < 4 || view.getUint16(0) !== 0xffd8) return 1;
  let at = 2;
  while (at + 4 <= view.byteLength) {
    const marker = view.getUint16(at);
    if ((marker & 0xff00) !== 0xff00 || marker === 0xffda) return 1;
    const length = view.getUint16(at + 2);
    if (marker === 0xffe1 && at + 10 <= view.byteLength && view.getUint32(at + 4) === 0x45786966) {
      return tiffOrientation(view, at + 10, Math.min(view.byteLength, at + 2 + length));
    }
    at += 2 + length;
  }
  return 1;
}

function tiffOrientation(view: DataView, start: number, end: number): number {
  if (start + 8 > end) return 1;
  const order = view.getUint16(start);
  if (order !== 0x4949 && order !== 0x4d4d) return 1;
  const little = order === 0x4949;
  const directory = start + view.getUint32(start + 4, little);
  if (directory + 2 > end) return 1;
  const entries = view.getUint16(directory, little);
  for (let i = 0; i < entries; i++) {
    const entry = directory + 2 + i * 12;
    if (entry + 12 > end) return 1;
    if (view.getUint16(entry, little) === 0x0112) {
      const value = view.getUint16(entry + 8, little);
      return value >= 1 && value <= 8 ? value : 1;
    }
  }
  return 1;
}
