#!/usr/bin/env node
// Benchmark helper: writes the interface's first screen as a page without
// script, to show in the bare engine window beside the app. It opens the
// interface served by serve-interface.mjs in Debian's chromium (headless),
// waits until "/" shows its first recipe card, and writes the drawn markup
// with the built style sheet inlined; the logos come from the same server
// (the page's base address) and the photos from the backend, as in the
// app. What the app costs beyond this page is what its script costs; what
// this page costs beyond the one-element page is what the interface's
// markup, style sheet and pictures cost in the engine.
//
// It also prints what the first page's photos cost: the bytes each one
// downloads and the pixels it decodes to.
//
//   static-markup.mjs <server address> <interface folder> <output file>
import { chromium } from "playwright-core";
import { readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const [server, uiFolder, output] = process.argv.slice(2);
if (!server || !uiFolder || !output) {
  console.error("usage: static-markup.mjs <server address> <interface folder> <output file>");
  process.exit(2);
}

const styleSheets = readdirSync(join(uiFolder, "assets")).filter((name) => name.endsWith(".css"));
if (styleSheets.length !== 1) {
  console.error(`static-markup: expected one style sheet in ${uiFolder}/assets, found ${styleSheets.length}`);
  process.exit(1);
}
const css = readFileSync(join(uiFolder, "assets", styleSheets[0]), "utf8");

const browser = await chromium.launch({
  executablePath: process.env.KG_CHROMIUM ?? "/usr/bin/chromium",
  args: ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking"],
});
try {
  const page = await browser.newPage({ viewport: { width: 1200, height: 800 } });
  await page.goto(`${server}/`);
  await page.waitForSelector('[data-testid="recipe-card"]', { timeout: 30000 });
  const root = await page.evaluate(() => document.getElementById("root").outerHTML);
  // "</style" cannot occur in the built sheet's rules; checked all the same.
  if (css.includes("</style")) throw new Error("the style sheet holds </style");
  writeFileSync(
    output,
    `<!doctype html><html lang="de"><head><meta charset="UTF-8"><base href="${server}/">` +
      `<title>Kellenglanz</title><style>${css}</style></head><body>${root}</body></html>`,
  );
  await printFirstPagePhotos(page);
} finally {
  await browser.close();
}

/** The first page's photos, each loaded now (also those below the window's edge): bytes and decoded pixels. */
async function printFirstPagePhotos(page) {
  const shown = () =>
    page.evaluate(async () => {
      const images = [...document.querySelectorAll('[data-testid="recipe-card"] img')];
      for (const img of images) img.loading = "eager";
      await Promise.all(images.map((img) => img.decode().catch(() => {})));
      return images.map((img) => ({ src: img.currentSrc || img.src, width: img.naturalWidth, height: img.naturalHeight }));
    });
  await shown();
  // A card whose variant is missing shows the photo instead: the addresses settle.
  await page.waitForTimeout(500);
  const photos = await shown();
  let bytes = 0;
  let pixels = 0;
  for (const photo of photos) {
    const size = (await (await fetch(photo.src)).arrayBuffer()).byteLength;
    bytes += size;
    pixels += photo.width * photo.height;
    console.log(`  ${decodeURIComponent(photo.src.split("/").slice(-2).join("/"))}: ${size} bytes, ${photo.width}x${photo.height} px`);
  }
  console.log(
    `  the first page's ${photos.length} photos: ${bytes} bytes to download (${Math.round(bytes / 1000)} KB), ` +
      `${pixels} pixels decoded (${((pixels * 4) / 1e6).toFixed(1)} MB as RGBA)`,
  );
}
