// Checks the theme in a real browser: the fixture page (built by the suite
// from tests/browser/fixture with the app's style pipeline) is served on the
// loopback address and opened in Debian's chromium. Colours are compared as
// sRGB bytes, read back from a canvas, whatever syntax the browser reports.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { extname, join, normalize } from "node:path";
import { chromium } from "playwright-core";

const fixtureDir = process.env.KG_FIXTURE_DIR;
if (!fixtureDir) throw new Error("KG_FIXTURE_DIR must name the built fixture folder");

const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css" };

let server;
let baseUrl;
let browser;

before(async () => {
  server = createServer(async (req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url, "http://x").pathname)).replace(/^(\.\.[/\\])+/, "");
    try {
      const body = await readFile(join(fixtureDir, path === "/" ? "index.html" : path));
      res.writeHead(200, { "content-type": types[extname(path)] ?? "text/html" });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  baseUrl = `http://127.0.0.1:${server.address().port}/`;
  browser = await chromium.launch({
    executablePath: "/usr/bin/chromium",
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--no-first-run",
    ],
  });
});

after(async () => {
  await browser?.close();
  await new Promise((done) => server?.close(done));
});

async function openFixture(colorScheme = "light") {
  const page = await browser.newPage({ viewport: { width: 1200, height: 800 }, colorScheme });
  await page.goto(baseUrl);
  await page.getByTestId("card").waitFor();
  return page;
}

/** A computed style property of the element that a selector or test id names. */
function style(page, target, property, pseudo) {
  const selector = target.startsWith("[") || target === "body" ? target : `[data-testid="${target}"]`;
  return page.$eval(
    selector,
    (el, [prop, pseudoElement]) => getComputedStyle(el, pseudoElement ?? null).getPropertyValue(prop),
    [property, pseudo],
  );
}

/** Any CSS colour as [r, g, b, alpha 0..255], drawn onto a canvas and read back. */
function rgba(page, color) {
  return page.evaluate((c) => {
    const canvas = document.createElement("canvas");
    canvas.width = canvas.height = 1;
    const ctx = canvas.getContext("2d", { willReadFrequently: true });
    ctx.clearRect(0, 0, 1, 1);
    ctx.fillStyle = c;
    ctx.fillRect(0, 0, 1, 1);
    return Array.from(ctx.getImageData(0, 0, 1, 1).data);
  }, color);
}

function hex(bytes) {
  return "#" + bytes.slice(0, 3).map((b) => b.toString(16).padStart(2, "0").toUpperCase()).join("");
}

async function assertColor(page, color, expectedHex, expectedAlpha = 255) {
  const bytes = await rgba(page, color);
  const want = [1, 3, 5].map((i) => parseInt(expectedHex.slice(i, i + 2), 16));
  const close = want.every((v, i) => Math.abs(v - bytes[i]) <= 2) && Math.abs(bytes[3] - expectedAlpha) <= 2;
  assert.ok(close, `${color} is ${hex(bytes)} alpha ${bytes[3]}, expected ${expectedHex} alpha ${expectedAlpha}`);
}

describe("theme in light appearance", () => {
  let page;
  before(async () => {
    page = await openFixture("light");
  });
  after(() => page.close());

  it("paints the palette's roles", async () => {
    const checks = [
      ["body", "background-color", "#F5F5F5"],
      ["body", "color", "#0A0A0A"],
      ["card", "background-color", "#FFFFFF"],
      ["card", "border-top-color", "#E5E5E5"],
      ["button-default", "background-color", "#FF8800"],
      ["button-default", "color", "#1A1A1A"],
      ["button-destructive", "background-color", "#DC2828"],
      ["button-destructive", "color", "#FFFFFF"],
      ["button-outline", "background-color", "#F5F5F5"],
      ["button-white", "background-color", "#FFFFFF"],
      ["chip-default", "background-color", "#2A5CA7"],
      ["chip-default", "color", "#FFFFFF"],
      ["chip-outline", "border-top-color", "#E5E5E5"],
      ["badge-secondary", "color", "#171717"],
      ["text-muted", "color", "#707070"],
      ["field", "border-top-color", "#E5E5E5"],
      ["separator", "background-color", "#E5E5E5"],
      ['[data-slot="member-avatar-initials"]', "background-color", "#429FA1"],
    ];
    for (const [target, property, expected] of checks) {
      await assertColor(page, await style(page, target, property), expected);
    }
    await assertColor(page, await style(page, "button-ghost", "background-color"), "#000000", 0);
  });

  it("draws muted text at a contrast of at least 4.5:1 on the card and on the page", async () => {
    const luminance = (bytes) => {
      const [r, g, b] = bytes.slice(0, 3).map((v) => {
        const c = v / 255;
        return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
      });
      return 0.2126 * r + 0.7152 * g + 0.0722 * b;
    };
    const text = luminance(await rgba(page, await style(page, "text-muted", "color")));
    for (const [target, property] of [
      ["card", "background-color"],
      ["body", "background-color"],
    ]) {
      const ground = luminance(await rgba(page, await style(page, target, property)));
      const ratio = (Math.max(text, ground) + 0.05) / (Math.min(text, ground) + 0.05);
      assert.ok(ratio >= 4.5, `muted text on the ${target}'s ${property}: ${ratio.toFixed(2)}:1`);
    }
  });

  it("sets Open Sans with the system's sans-serif face behind it", async () => {
    const family = await style(page, "body", "font-family");
    assert.match(family, /^"Open Sans",.*sans-serif$/);
    assert.equal(await style(page, "body", "line-height"), "24px");
  });

  it("derives the corners from one radius", async () => {
    assert.equal(await style(page, "button-default", "border-top-left-radius"), "6px");
    assert.equal(await style(page, "field", "border-top-left-radius"), "6px");
    assert.equal(await style(page, "card", "border-top-left-radius"), "12px");
    assert.ok(parseFloat(await style(page, "chip-default", "border-top-left-radius")) > 1000);
  });

  it("sizes the buttons and dims a disabled one", async () => {
    assert.equal(await style(page, "button-default", "height"), "36px");
    assert.equal(await style(page, "button-small", "height"), "32px");
    assert.equal(await style(page, "button-default", "font-weight"), "500");
    assert.equal(await style(page, "button-disabled", "opacity"), "0.5");
    assert.equal(await style(page, "button-disabled", "pointer-events"), "none");
  });

  it("shows a 3px focus ring at half strength and a ring-coloured border on keyboard focus", async () => {
    await page.getByTestId("field").focus();
    await page.keyboard.press("Tab");
    await page.keyboard.press("Shift+Tab");
    // The ring fades in: wait for the end of the transition.
    await page.waitForFunction(() => {
      const field = document.querySelector('[data-testid="field"]');
      return / 0px 0px 0px 3px/.test(getComputedStyle(field).boxShadow);
    }, null, { timeout: 2000 }).catch(() => {});
    const shadow = await style(page, "field", "box-shadow");
    // Split the shadow list at the commas outside parentheses.
    const layers = shadow.split(/,(?![^(]*\))/).map((layer) => layer.trim());
    const ring = layers.find((layer) => layer.endsWith(" 0px 0px 0px 3px"));
    assert.ok(ring, `no 3px ring in "${shadow}"`);
    await assertColor(page, ring.slice(0, -" 0px 0px 0px 3px".length), "#FF8800", 128);
    await assertColor(page, await style(page, "field", "border-top-color"), "#FF8800");
  });

  it("marks an invalid field with a destructive border", async () => {
    await assertColor(page, await style(page, "field-invalid", "border-top-color"), "#DC2828");
  });

  it("selects text in a field on the primary colour", async () => {
    await assertColor(page, await style(page, "field", "background-color", "::selection"), "#FF8800");
    await assertColor(page, await style(page, "field", "color", "::selection"), "#1A1A1A");
  });

  it("dims the page behind the confirmation dialog", async () => {
    await page.getByTestId("open-dialog").click();
    const overlay = '[data-slot="confirm-dialog-overlay"]';
    await page.locator(overlay).waitFor();
    await assertColor(page, await style(page, overlay, "background-color"), "#000000", 128);
    assert.equal(await style(page, '[data-slot="confirm-dialog"]', "border-top-left-radius"), "8px");
    assert.equal(await style(page, '[data-slot="confirm-dialog"]', "max-width"), "512px");
    await page.keyboard.press("Escape");
    await page.locator(overlay).waitFor({ state: "detached" });
  });

  it("colours success and error notifications", async () => {
    await page.getByTestId("toast-success").click();
    await page.getByTestId("toast-error").click();
    const success = '[data-sonner-toast][data-type="success"]';
    const error = '[data-sonner-toast][data-type="error"]';
    await page.locator(success).waitFor();
    await page.locator(error).waitFor();
    await assertColor(page, await style(page, success, "background-color"), "#00A63E");
    await assertColor(page, await style(page, success, "border-top-color"), "#008236");
    await assertColor(page, await style(page, success, "color"), "#FFFFFF");
    await assertColor(page, await style(page, error, "background-color"), "#DC2828");
    await assertColor(page, await style(page, error, "border-top-color"), "#C10007");
    await assertColor(page, await style(page, error, "color"), "#FFFFFF");
    assert.equal(await style(page, error, "border-top-left-radius"), "8px");
  });
});

describe("theme in dark appearance", () => {
  let page;
  before(async () => {
    page = await openFixture("dark");
  });
  after(() => page.close());

  it("keeps the light page and cards", async () => {
    await assertColor(page, await style(page, "body", "background-color"), "#F5F5F5");
    await assertColor(page, await style(page, "body", "color"), "#0A0A0A");
    await assertColor(page, await style(page, "card", "background-color"), "#FFFFFF");
    await assertColor(page, await style(page, "button-default", "background-color"), "#FF8800");
  });

  it("tints fields and outline buttons with the input colour at 30%", async () => {
    for (const target of ["field", "button-outline"]) {
      await assertColor(page, await style(page, target, "background-color"), "#E5E5E5", 77);
    }
  });

  it("softens destructive buttons to 60%", async () => {
    await assertColor(page, await style(page, "button-destructive", "background-color"), "#DC2828", 153);
  });
});
