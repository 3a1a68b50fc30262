// Preparing a chosen picture in the web view: decoded and turned by its
// orientation, drawn at its stored size and encoded, and for a recipe photo
// its card variant beside it. The rules are in photo-sizes.ts.
import { IMAGE_TYPES } from "@ui/backend/picture-types";
import {
  CARD_BYTES,
  CARD_QUALITIES,
  LONG_EDGE,
  PHOTO_QUALITY,
  cardSize,
  fitWithin,
  jpegOrientation,
  preparedName,
  storeAsChosen,
  type PhotoKind,
  type Size,
} from "./photo-sizes";

export interface PreparedPhoto {
  /** What is uploaded as the picture: the chosen file itself or its drawn copy. */
  photo: File;
  /** The card variant (WebP) of a recipe photo; null for a profile picture or a file handed on as it is. */
  card: Blob | null;
}

/** A chosen file that the web view cannot decode as a picture. */
export class UnreadablePhotoError extends Error {
  constructor(fileName: string) {
    super(`The picture ${fileName} could not be read`);
    this.name = "UnreadablePhotoError";
  }
}

/** EXIF lies within a JPEG's first segments; this much of the file is read for it. */
const HEAD_BYTES = 256 * 1024;

/** Preparations by chosen file: choosing starts one, saving waits for the same. */
const prepared = new WeakMap<File, Map<PhotoKind, Promise<PreparedPhoto>>>();

/**
 * Prepares a chosen picture once per file and kind; the same promise for a
 * second call. A file of another type than the buckets take is handed on
 * as it is (the upload refuses it); one the web view cannot decode rejects
 * with `UnreadablePhotoError`.
 */
export function preparePhoto(file: File, kind: PhotoKind): Promise<PreparedPhoto> {
  let byKind = prepared.get(file);
  if (!byKind) prepared.set(file, (byKind = new Map()));
  let promise = byKind.get(kind);
  if (!promise) {
    promise = prepare(file, kind);
    byKind.set(kind, promise);
  }
  return promise;
}

async function prepare(file: File, kind: PhotoKind): Promise<PreparedPhoto> {
  // Without a picture decoder (a test's document) the file goes as chosen.
  if (!IMAGE_TYPES.includes(file.type) || typeof createImageBitmap !== "function") return { photo: file, card: null };
  const orientation = file.type === "image/jpeg" ? jpegOrientation(new Uint8Array(await file.slice(0, HEAD_BYTES).arrayBuffer())) : 1;
  let bitmap: ImageBitmap;
  try {
    bitmap = await createImageBitmap(file, { imageOrientation: "from-image" });
  } catch {
    throw new UnreadablePhotoError(file.name);
  }
  try {
    const size = { width: bitmap.width, height: bitmap.height };
    const asChosen = storeAsChosen({ type: file.type, bytes: file.size, size, orientation }, kind);
    let photo = file;
    let source: CanvasImageSource = bitmap;
    let sourceSize: Size = size;
    if (!asChosen) {
      const canvas = draw(bitmap, fitWithin(size, LONG_EDGE[kind]), true);
      const blob = await encode(canvas, "image/jpeg", PHOTO_QUALITY);
      if (!blob || blob.type !== "image/jpeg") throw new UnreadablePhotoError(file.name);
      photo = new File([blob], preparedName(file.name, "jpg"), { type: "image/jpeg" });
      // The card is drawn from the scaled photo: a smaller step looks better.
      source = canvas;
      sourceSize = { width: canvas.width, height: canvas.height };
    }
    const card = kind === "recipe" ? await cardOf(source, sourceSize) : null;
    return { photo, card };
  } finally {
    bitmap.close();
  }
}

/** The card variant: WebP at most 800 px wide, its quality stepped down until it is at most 100 KB. */
async function cardOf(source: CanvasImageSource, size: Size): Promise<Blob> {
  const canvas = draw(source, cardSize(size), false);
  const webp = await webpEncoder(canvas);
  let last: Blob | null = null;
  for (const quality of CARD_QUALITIES) {
    last = await webp(quality);
    if (last.size <= CARD_BYTES) break;
  }
  return last!;
}

type WebpEncoder = (quality: number) => Promise<Blob>;

/**
 * The canvas's own WebP encoder where the engine has one; else libwebp
 * compiled to WebAssembly, loaded only now (this engine's canvas hands back
 * PNG when asked for WebP).
 */
async function webpEncoder(canvas: HTMLCanvasElement): Promise<WebpEncoder> {
  const probe = await encode(canvas, "image/webp", CARD_QUALITIES[0]);
  if (probe?.type === "image/webp") {
    return async (quality) => {
      const blob = quality === CARD_QUALITIES[0] ? probe : await encode(canvas, "image/webp", quality);
      if (!blob) throw new Error("The card variant could not be encoded");
      return blob;
    };
  }
  const { default: encodeWebp } = await import("@jsquash/webp/encode");
  const pixels = canvas.getContext("2d")!.getImageData(0, 0, canvas.width, canvas.height);
  return async (quality) =>
    new Blob([await encodeWebp(pixels, { quality: Math.round(quality * 100) })], { type: "image/webp" });
}

function draw(source: CanvasImageSource, size: Size, opaque: boolean): HTMLCanvasElement {
  const canvas = document.createElement("canvas");
  canvas.width = size.width;
  canvas.height = size.height;
  const context = canvas.getContext("2d", { alpha: !opaque });
  if (!context) throw new Error("No 2D canvas");
  if (opaque) {
    // JPEG has no transparency: transparent parts become white, not black.
    context.fillStyle = "#fff";
    context.fillRect(0, 0, size.width, size.height);
  }
  context.imageSmoothingEnabled = true;
  context.imageSmoothingQuality = "high";
  context.drawImage(source, 0, 0, size.width, size.height);
  return canvas;
}

function encode(canvas: HTMLCanvasElement, type: string, quality: number): Promise<Blob | null> {
  return new Promise((resolve) => canvas.toBlob(resolve, type, quality));
}
