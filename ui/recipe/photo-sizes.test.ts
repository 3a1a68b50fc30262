import { describe, expect, it } from "vitest";
import { cardSize, fitWithin, jpegOrientation, preparedName, storeAsChosen } from "./photo-sizes";

/** A JPEG's first bytes: SOI, an APP0, then an APP1 with EXIF whose first directory holds the orientation. */
function jpegWithOrientation(orientation: number, little: boolean): Uint8Array {
  const tiff = new DataView(new ArrayBuffer(8 + 2 + 12 + 4));
  tiff.setUint16(0, little ? 0x4949 : 0x4d4d);
  tiff.setUint16(2, 42, little);
  tiff.setUint32(4, 8, little);
  tiff.setUint16(8, 1, little);
  tiff.setUint16(10, 0x0112, little);
  tiff.setUint16(12, 3, little);
  tiff.setUint32(14, 1, little);
  tiff.setUint16(18, orientation, little);
  const app0 = [0xff, 0xe0, 0x00, 0x04, 0x00, 0x00];
  const exif = [0x45, 0x78, 0x69, 0x66, 0, 0];
  const length = 2 + exif.length + tiff.byteLength;
  return new Uint8Array([
    0xff, 0xd8, ...app0, 0xff, 0xe1, length >> 8, length & 0xff, ...exif, ...new Uint8Array(tiff.buffer),
    0xff, 0xda,
  ]);
}

describe("photo sizes", () => {
  it.each([
    [{ width: 4000, height: 3000 }, 2048, { width: 2048, height: 1536 }],
    [{ width: 3000, height: 4000 }, 2048, { width: 1536, height: 2048 }],
    [{ width: 4000, height: 3000 }, 512, { width: 512, height: 384 }],
    [{ width: 1200, height: 900 }, 2048, { width: 1200, height: 900 }],
    [{ width: 20000, height: 10 }, 2048, { width: 2048, height: 1 }],
  ])("fits %j within %d px as %j", (size, edge, fitted) => {
    expect(fitWithin(size, edge)).toEqual(fitted);
  });

  it.each([
    [{ width: 2048, height: 1536 }, { width: 800, height: 600 }],
    [{ width: 1536, height: 2048 }, { width: 800, height: 1067 }],
    [{ width: 640, height: 480 }, { width: 640, height: 480 }],
  ])("makes a card of %j %j", (size, card) => {
    expect(cardSize(size)).toEqual(card);
  });

  const small = { type: "image/jpeg", bytes: 900_000, size: { width: 1600, height: 1200 }, orientation: 1 };
  it.each([
    ["a small upright JPEG", small, "recipe", true],
    ["a small PNG", { ...small, type: "image/png" }, "recipe", true],
    ["exactly 1.5 MB", { ...small, bytes: 1.5 * 1024 * 1024 }, "recipe", true],
    ["one byte over 1.5 MB", { ...small, bytes: 1.5 * 1024 * 1024 + 1 }, "recipe", false],
    ["one pixel too wide", { ...small, size: { width: 2049, height: 1200 } }, "recipe", false],
    ["too tall for a profile picture", { ...small, size: { width: 400, height: 600 } }, "avatar", false],
    ["a profile picture within 512 px", { ...small, size: { width: 512, height: 512 } }, "avatar", true],
    ["a photo taken upright (orientation 6)", { ...small, orientation: 6 }, "recipe", false],
    ["a type the buckets refuse", { ...small, type: "image/bmp" }, "recipe", false],
  ] as const)("stores %s as chosen: %s", (_, picture, kind, expected) => {
    expect(storeAsChosen(picture, kind)).toBe(expected);
  });

  it.each([
    ["IMG_0001.HEIC", "jpg", "IMG_0001.jpg"],
    ["suppe.png", "jpg", "suppe.jpg"],
    ["ohne", "jpg", "ohne.jpg"],
    ["", "jpg", "foto.jpg"],
  ])("names %j drawn as %s %j", (name, extension, expected) => {
    expect(preparedName(name, extension)).toBe(expected);
  });

  it.each([
    [6, true],
    [6, false],
    [3, true],
    [8, false],
    [1, true],
  ])("reads the EXIF orientation %d (little-endian: %s)", (orientation, little) => {
    expect(jpegOrientation(jpegWithOrientation(orientation, little))).toBe(orientation);
  });

  it.each([
    ["no JPEG", new Uint8Array([0x89, 0x50, 0x4e, 0x47])],
    ["a JPEG without EXIF", new Uint8Array([0xff, 0xd8, 0xff, 0xe0, 0x00, 0x04, 0, 0, 0xff, 0xda])],
    ["a cut-off EXIF block", jpegWithOrientation(6, true).slice(0, 20)],
    ["an orientation out of range", jpegWithOrientation(9, true)],
    ["nothing", new Uint8Array()],
  ])("counts %s as upright", (_, bytes) => {
    expect(jpegOrientation(bytes)).toBe(1);
  });
});
