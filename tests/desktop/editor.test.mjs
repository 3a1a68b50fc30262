// The recipe editor in the real window against the test run's emulator: a
// fresh member writes a recipe with a photo, tags, a utensil, ingredients in
// three units and two steps, then changes its photo; a HEIC photo makes the
// save fail without writing anything; amounts typed with a comma, a fraction
// character and a slash are saved as numbers and shown with a comma, and a
// negative amount is refused. Photos as phones and cameras take them (4000 x
// 3000 with an EXIF orientation, 20 MB) are stored turned and scaled with
// a card variant beside them; a file that is no picture writes nothing.
// What was saved is read back over HTTP with the service key: the rows, the
// photo's bytes at its public address, and the replaced photo and its card
// variant gone from the bucket.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { startDisplay, startApp, tempDir, waitFor } from "./webdriver.mjs";
import {
  api, attachFile, clickText, load, newMember, pageState, saveScreenshot, SELECT, sendKeysTo, sharedEmulator,
  signInThroughForm, typeInto, waitForPage, waitForToast,
} from "./interface.mjs";

const SAVE_FAILED = "Rezept konnte nicht gespeichert werden";
const RECIPE = {
  title: "Ofenkartoffeln mit Kräuterquark",
  description: "Knusprig aus dem Ofen.",
  category: "Hauptgerichte",
  tags: ["ofen", "schnell"],
  utensil: "Backblech",
  ingredients: [
    { amount: "500", unit: "g", label: "g", name: "Kartoffeln" },
    { amount: "2", unit: "EL", label: "EL", name: "Olivenöl" },
    { amount: "1", unit: "Stk", label: "Stück", name: "Zwiebel" },
  ],
  steps: ["Kartoffeln halbieren und mit Öl mischen.", "30 Minuten bei 200 Grad backen."],
  prepTime: 25,
  servings: 6,
};

const files = tempDir("kg-editor-files-");
/** A small picture made by ImageMagick; its bytes are what the bucket must serve. */
function picture(name, colour) {
  const file = join(files, name);
  execFileSync("convert", ["-size", "48x32", `xc:${colour}`, file]);
  return { file, bytes: readFileSync(file) };
}

let emu;
let service;
/** Reads the REST interface with the service key, past every row-level rule. */
const read = (path, query) => api(emu.url, { path, query, headers: service });

async function recipesOf(member) {
  const r = await read("/rest/v1/recipes", [["select", SELECT.recipeDetail], ["author_id", `eq.${member.id}`], ["order", "created_at"]]);
  assert.equal(r.status, 200, r.text);
  return r.json;
}

/** The object's bytes through the storage interface with the service key, or null when it is not there. */
async function bucketObject(path) {
  const res = await fetch(`${emu.url}/storage/v1/object/authenticated/recipe-images/${path}`, { headers: service });
  if (res.status === 404 || res.status === 400) return null;
  assert.equal(res.status, 200, `reading ${path}`);
  return Buffer.from(await res.arrayBuffer());
}

/** Where a photo's card variant lies: its extension replaced by card.webp. */
const cardOf = (path) => path.replace(/\.[^./]*$/, "") + ".card.webp";

/** Format and size of a picture, as ImageMagick reads it. */
function pictureInfo(bytes) {
  const [format, width, height] = execFileSync("identify", ["-format", "%m %w %h\n", "-"], { input: bytes }).toString().split("\n")[0].split(" ");
  return { format, width: Number(width), height: Number(height), bytes: bytes.length };
}

/**
 * A photo as a phone takes it: a JPEG of `width` x `height` pixels, held
 * sideways with EXIF orientation 6 ("turn 90 degrees clockwise to show").
 */
function phonePhoto(name, width, height, { quality = 92, noise = false } = {}) {
  const file = join(files, name);
  const art = noise ? ["gradient:orange-seagreen", "-attenuate", "0.6", "+noise", "Gaussian"] : ["plasma:orange-green", "-blur", "0x1"];
  const plain = execFileSync("convert", ["-size", `${width}x${height}`, ...art, "-quality", String(quality), "jpg:-"], { maxBuffer: 1 << 28 });
  // An APP1 block right after the start marker: "Exif", a big-endian TIFF
  // header and one directory entry, the orientation (tag 0x0112, SHORT) 6.
  const tiff = Buffer.alloc(26);
  tiff.write("MM", 0, "latin1");
  tiff.writeUInt16BE(42, 2);
  tiff.writeUInt32BE(8, 4);
  tiff.writeUInt16BE(1, 8);
  tiff.writeUInt16BE(0x0112, 10);
  tiff.writeUInt16BE(3, 12);
  tiff.writeUInt32BE(1, 14);
  tiff.writeUInt16BE(6, 18);
  const body = Buffer.concat([Buffer.from("Exif\0\0", "latin1"), tiff]);
  const head = Buffer.alloc(4);
  head.writeUInt16BE(0xffe1, 0);
  head.writeUInt16BE(body.length + 2, 2);
  writeFileSync(file, Buffer.concat([plain.subarray(0, 2), head, body, plain.subarray(2)]));
  assert.equal(execFileSync("identify", ["-format", "%[orientation]", file]).toString(), "RightTop");
  return { file, bytes: readFileSync(file) };
}

/** The bytes served at the photo's public address (what the app shows). */
async function publicPhoto(path) {
  const res = await fetch(`${emu.url}/storage/v1/object/public/recipe-images/${path}`);
  return res.ok ? Buffer.from(await res.arrayBuffer()) : null;
}

/** What the recipe holds, in the order the detail shows it, without ids and times. */
function content(recipe) {
  const bySort = (rows) => [...rows].sort((a, b) => a.sort_order - b.sort_order);
  return {
    title: recipe.title,
    description: recipe.description,
    prep_time_minutes: recipe.prep_time_minutes,
    servings: recipe.servings,
    category: recipe.category?.name ?? null,
    tags: recipe.tags.map((t) => t.tag).sort(),
    utensils: recipe.utensils.map((u) => u.name),
    ingredients: bySort(recipe.ingredients).map((i) => [Number(i.amount), i.unit, i.name, i.sort_order]),
    steps: bySort(recipe.steps).map((s) => [s.instruction, s.sort_order]),
  };
}

const EXPECTED = {
  title: RECIPE.title,
  description: RECIPE.description,
  prep_time_minutes: RECIPE.prepTime,
  servings: RECIPE.servings,
  category: RECIPE.category,
  tags: [...RECIPE.tags].sort(),
  utensils: [RECIPE.utensil],
  ingredients: RECIPE.ingredients.map((i, n) => [Number(i.amount), i.unit, i.name, n]),
  steps: RECIPE.steps.map((s, n) => [s, n]),
};

/** The editor's form holding RECIPE, as `formShown` reads it (no photo picked). */
const FORM = {
  title: RECIPE.title,
  description: RECIPE.description,
  prepTime: String(RECIPE.prepTime),
  servings: String(RECIPE.servings),
  category: RECIPE.category,
  tags: RECIPE.tags,
  utensils: [RECIPE.utensil],
  ingredients: RECIPE.ingredients.map((i) => [i.amount, i.label, i.name]),
  steps: RECIPE.steps,
  preview: null,
};

/** Marks the index-th match of `css` so that one selector reaches it; returns that selector. */
async function nth(app, css, index) {
  const found = await app.execute(`
    document.querySelectorAll("[data-test-nth]").forEach((el) => el.removeAttribute("data-test-nth"));
    const el = document.querySelectorAll(arguments[0])[arguments[1]];
    if (el) el.setAttribute("data-test-nth", "");
    return Boolean(el);`, css, index);
  assert.ok(found, `no ${css} number ${index + 1}`);
  return "[data-test-nth]";
}

/** Opens a drop-down list and chooses the entry with this text. */
async function choose(app, triggerCss, label) {
  await app.click(await app.find(triggerCss));
  await waitFor(() => app.execute(`return document.querySelector('[role="listbox"][data-state="open"]')?.getAnimations({ subtree: true }).length === 0`),
    { what: "the open list" });
  await clickText(app, '[role="option"]', label);
  await waitFor(async () => !(await app.execute(`return document.querySelector('[role="listbox"]')`)), { what: "the list to close" });
}

const focused = (app) => app.execute(`
  const el = document.activeElement;
  return { label: el.getAttribute("aria-label"), last: [...document.querySelectorAll(el.tagName)].filter((e) => e.getAttribute("aria-label") === el.getAttribute("aria-label")).at(-1) === el };`);

/** Fills the editor's form with RECIPE (without the photo). */
async function fillRecipe(app) {
  await typeInto(app, "#title", RECIPE.title);
  await typeInto(app, "#description", RECIPE.description);

  // Time: a digit typed on the value opens direct entry.
  await sendKeysTo(app, 'button[aria-label^="Zeit (Min) direkt eingeben:"]', "2");
  await sendKeysTo(app, 'input[aria-label="Zeit (Min)"]', "5\uE007");
  for (let n = 4; n < RECIPE.servings; n++) await app.click(await app.find('button[aria-label="Portionen * erhöhen"]'));

  await choose(app, "#category", RECIPE.category);
  for (const tag of RECIPE.tags) await sendKeysTo(app, 'input[aria-label="Tags hinzufügen"]', `${tag}\uE007`);
  // Not confirmed: leaving the field takes it.
  await sendKeysTo(app, 'input[aria-label="Utensilien hinzufügen"]', RECIPE.utensil);

  for (const [n, ingredient] of RECIPE.ingredients.entries()) {
    if (n > 0) {
      await clickText(app, "button", "Zutat hinzufügen");
      assert.deepEqual(await focused(app), { label: "Menge", last: true }, "the new row's amount has the focus");
    }
    await typeInto(app, await nth(app, 'input[aria-label="Menge"]', n), ingredient.amount);
    await choose(app, await nth(app, '[data-slot="ingredient-row"] [data-slot="dropdown-select"]', n), ingredient.label);
    await typeInto(app, await nth(app, 'input[aria-label="Zutat"]', n), ingredient.name);
  }
  for (const [n, step] of RECIPE.steps.entries()) {
    if (n > 0) {
      await clickText(app, "button", "Schritt hinzufügen");
      assert.deepEqual(await focused(app), { label: `Schritt ${n + 1} Anleitung`, last: true });
    }
    await typeInto(app, `textarea[aria-label="Schritt ${n + 1} Anleitung"]`, step);
  }
}

/** Opens a new recipe's editor and fills in a title, one ingredient (with an amount, if given) and one step. */
async function smallestRecipe(app, { title, amount, ingredient, step }) {
  await load(app, "/recipes/new");
  await waitForPage(app, { path: "/recipes/new", route: "/recipes/new", member: true }, "the editor");
  await typeInto(app, "#title", title);
  if (amount !== undefined) await typeInto(app, 'input[aria-label="Menge"]', amount);
  await typeInto(app, 'input[aria-label="Zutat"]', ingredient);
  await typeInto(app, 'textarea[aria-label="Schritt 1 Anleitung"]', step);
}

/** What the editor's form shows. */
const formShown = (app) => app.execute(`
  const all = (s) => [...document.querySelectorAll(s)];
  const chips = (label) => all('[data-slot="tag-list-input"]').find((l) => l.querySelector('input[aria-label="' + label + '"]'))
    ?.querySelectorAll('[data-slot="chip"]') ?? [];
  return {
    title: document.getElementById("title").value,
    description: document.getElementById("description").value,
    prepTime: document.querySelector('button[aria-label^="Zeit (Min) direkt eingeben:"]').textContent,
    servings: document.querySelector('button[aria-label^="Portionen * direkt eingeben:"]').textContent,
    category: document.getElementById("category").textContent,
    tags: [...chips("Tags hinzufügen")].map((c) => c.textContent),
    utensils: [...chips("Utensilien hinzufügen")].map((c) => c.textContent),
    ingredients: all('[data-slot="ingredient-row"]').map((row) => [
      row.querySelector('input[aria-label="Menge"]').value,
      row.querySelector('[data-slot="dropdown-select"]').textContent,
      row.querySelector('input[aria-label="Zutat"]').value]),
    steps: all('[data-slot="step-row"] textarea').map((t) => t.value),
    preview: document.querySelector('img[alt="Preview"]')?.getAttribute("src") ?? null,
  };`);

/** What the recipe's detail shows once it has loaded, and whether its photo has loaded. */
const detailShown = (app) => waitFor(() => app.execute(`
  const q = (s) => document.querySelector(s);
  const photo = q('[data-testid="recipe-photo"]');
  if (!q('[data-testid="recipe-detail"]') || !photo?.complete) return null;
  const texts = (s) => [...document.querySelectorAll(s)].map((el) => el.textContent.trim());
  return {
    title: q("main h1").textContent,
    author: q('[data-testid="recipe-author"]')?.textContent ?? null,
    prepTime: q('[data-testid="recipe-prep-time"]')?.textContent ?? null,
    badges: texts('[data-testid="recipe-badges"] > *'),
    description: texts("main p").includes(arguments[0]),
    utensils: q('[data-testid="recipe-utensils"]')?.textContent ?? null,
    servings: q('[data-slot="number-stepper-value"]')?.textContent ?? null,
    lines: [...document.querySelectorAll('[data-testid="ingredient-line"]')]
      .map((line) => ["amount", "unit", "name"].map((part) => line.querySelector('[data-testid="ingredient-' + part + '"]').textContent)),
    steps: texts('[data-testid="recipe-step"] p'),
    photo: photo.getAttribute("src"),
    photoLoaded: photo.naturalWidth > 0,
  };`, RECIPE.description), { what: "the recipe's detail with its photo" });

/** The detail of RECIPE showing the photo at `path`. */
const DETAIL = (path) => ({
  title: RECIPE.title,
  author: "Test Mitglied",
  prepTime: `${RECIPE.prepTime} Min`,
  badges: [RECIPE.category, ...RECIPE.tags],
  description: true,
  utensils: RECIPE.utensil,
  servings: String(RECIPE.servings),
  // The stored unit codes, not the editor's labels.
  lines: RECIPE.ingredients.map((i) => [i.amount, i.unit, i.name]),
  steps: RECIPE.steps,
  photo: `${emu.url}/storage/v1/object/public/recipe-images/${path}`,
  photoLoaded: true,
});

/** Records the method and address of every request the page sends from now on. */
const recordRequests = (app) => app.execute(`
  window.__requests = [];
  const send = window.fetch;
  window.fetch = (input, init) => {
    window.__requests.push((init?.method ?? "GET") + " " + String(input));
    return send(input, init);
  };`);

let display;
let app;
let member;
before(async () => {
  emu = await sharedEmulator();
  assert.ok(emu.serviceKey, "the emulator's service key");
  service = { apikey: emu.serviceKey, Authorization: `Bearer ${emu.serviceKey}` };
  member = await newMember(emu.url);
  display = await startDisplay();
  app = await startApp({ display });
  await waitForPage(app, { path: "/", signIn: true }, "the visitor's start");
  await signInThroughForm(app, member);
});
after(async () => {
  await app?.stop();
  await display?.stop();
});

describe("a member writes and changes a recipe", () => {
  const first = picture("kartoffeln.png", "orange");
  const second = picture("kartoffeln-neu.jpg", "seagreen");
  let saved;

  test("a new recipe with photo, tags, utensil, three ingredients and two steps opens on its detail", async () => {
    await app.click(await app.find('[data-testid="new-recipe-button"]'));
    await waitForPage(app, { path: "/recipes/new", route: "/recipes/new" }, "the editor");
    await fillRecipe(app);
    await attachFile(app, "#image", first.file);
    const shown = await waitFor(async () => {
      const form = await formShown(app);
      return form.preview?.startsWith("blob:") && form;
    }, { what: "the photo's preview" });
    assert.deepEqual({ ...shown, preview: null }, FORM);
    await app.execute("window.scrollTo(0, 0)");
    await saveScreenshot(app, "editor-new.png");

    await clickText(app, 'form button[type="submit"]', "Rezept speichern");
    const page = await waitFor(async () => {
      const s = await pageState(app);
      return /^\/recipes\/[0-9a-f-]{36}$/.test(s.path) && s.route === "/recipes/:id" && s;
    }, { what: "the new recipe's detail" });
    assert.deepEqual(page.toasts, []);

    const rows = await recipesOf(member);
    assert.equal(rows.length, 1);
    saved = rows[0];
    assert.equal(page.path, `/recipes/${saved.id}`);
    assert.deepEqual(content(saved), EXPECTED);
    assert.match(saved.image_path, new RegExp(`^${member.id}/\\d+-[0-9a-z]{1,9}\\.png$`));
    assert.deepEqual(await bucketObject(saved.image_path), first.bytes);
    assert.deepEqual(await publicPhoto(saved.image_path), first.bytes);
    const card = await publicPhoto(cardOf(saved.image_path));
    assert.deepEqual(pictureInfo(card), { format: "WEBP", width: 48, height: 32, bytes: card.length }, "the card variant beside it");
    assert.deepEqual(await detailShown(app), DETAIL(saved.image_path));
    await saveScreenshot(app, "editor-saved.png");
  });

  test("stepping back from the detail does not return to the editor", async () => {
    await app.execute("history.back()");
    await waitForPage(app, { path: "/", route: "/" }, "the start page before the editor");
  });

  test("a new photo replaces the old one, which leaves the bucket; everything else stays", async () => {
    await load(app, `/recipes/${saved.id}`);
    await detailShown(app);
    await app.click(await app.find('[data-testid="edit-recipe"]'));
    await waitForPage(app, { path: `/recipes/${saved.id}/edit`, route: "/recipes/:id/edit", member: true }, "the editor");
    const loaded = await waitFor(async () => {
      const form = await formShown(app);
      return form.title === RECIPE.title && form.category === RECIPE.category && form;
    }, { what: "the stored recipe in the form" });
    assert.deepEqual(loaded, FORM, "the stored recipe, without its photo");

    await attachFile(app, "#image", second.file);
    await waitFor(async () => (await formShown(app)).preview?.startsWith("blob:"), { what: "the new photo's preview" });
    await clickText(app, 'form button[type="submit"]', "Rezept aktualisieren");
    await waitForPage(app, { path: `/recipes/${saved.id}`, route: "/recipes/:id" }, "the recipe's detail");

    const [changed] = await recipesOf(member);
    assert.equal(changed.id, saved.id);
    assert.deepEqual(content(changed), EXPECTED);
    assert.notEqual(changed.image_path, saved.image_path);
    assert.match(changed.image_path, new RegExp(`^${member.id}/\\d+-[0-9a-z]{1,9}\\.jpg$`));
    assert.deepEqual(await publicPhoto(changed.image_path), second.bytes);
    assert.deepEqual(await detailShown(app), DETAIL(changed.image_path));
    // The old photo goes once the recipe no longer names it.
    await waitFor(async () => (await bucketObject(saved.image_path)) === null, { what: "the old photo's removal" });
    assert.equal(await publicPhoto(saved.image_path), null);
    assert.equal(await bucketObject(cardOf(saved.image_path)), null, "the old card variant goes with it");
    assert.equal(pictureInfo(await bucketObject(cardOf(changed.image_path))).format, "WEBP", "the new photo's card variant");

    // One step back leads to the detail the editor was opened from, not to the editor.
    await app.execute(`
      window.__steps = [];
      addEventListener("popstate", () => window.__steps.push(location.pathname), { capture: true });
      history.back();`);
    await waitFor(async () => (await app.execute("return window.__steps.length")) > 0, { what: "the step back" });
    assert.deepEqual(await app.execute("return window.__steps"), [`/recipes/${saved.id}`]);
    await waitForPage(app, { path: `/recipes/${saved.id}`, route: "/recipes/:id" }, "the detail before the editor");
  });
});

describe("a photo the store does not take", () => {
  test("a HEIC photo fails the save with one notification and writes nothing", async () => {
    const heic = join(files, "urlaub.heic");
    writeFileSync(heic, Buffer.from("000000186674797068656963000000006d69663168656963", "hex"));
    const before = await recipesOf(member);

    await smallestRecipe(app, { title: "Foto aus dem Urlaub", ingredient: "Tomaten", step: "Waschen." });
    await attachFile(app, "#image", heic);
    const type = await app.execute(`return document.getElementById("image").files[0]?.type ?? null`);
    assert.notEqual(type, null, "the file is chosen");

    await recordRequests(app);
    await clickText(app, 'form button[type="submit"]', "Rezept speichern");
    const toasts = await waitForToast(app, SAVE_FAILED);
    assert.deepEqual(toasts, [SAVE_FAILED]);
    const s = await pageState(app);
    assert.equal(s.path, "/recipes/new");
    assert.equal((await formShown(app)).title, "Foto aus dem Urlaub");

    // Nothing was sent that writes: no upload, no recipe.
    const sent = await app.execute("return window.__requests");
    assert.deepEqual(sent.filter((r) => !r.startsWith("GET ")), [], `requests: ${sent.join(", ")} (type ${type})`);
    assert.deepEqual((await recipesOf(member)).map((r) => r.id), before.map((r) => r.id));
  });
});

describe("photos as members take them", () => {
  /** Saves the smallest recipe with this photo and gives its stored row. */
  async function saveWithPhoto(title, file) {
    await smallestRecipe(app, { title, ingredient: "Kartoffeln", step: "Kochen." });
    await attachFile(app, "#image", file);
    await clickText(app, 'form button[type="submit"]', "Rezept speichern");
    const page = await waitFor(async () => {
      const s = await pageState(app);
      return s.route === "/recipes/:id" && s;
    }, { what: "the new recipe's detail", timeout: 60000 });
    assert.deepEqual(page.toasts, []);
    const [row] = (await recipesOf(member)).filter((r) => r.title === title);
    return row;
  }

  test("a 12-megapixel photo taken upright is stored upright within 2048 px, with a card variant of at most 800 px and 100 KB", async () => {
    const photo = phonePhoto("handy.jpg", 4000, 3000);
    assert.ok(photo.bytes.length > 1.5 * 1024 * 1024, `a phone's size (${photo.bytes.length} bytes)`);
    const row = await saveWithPhoto("Kartoffeln vom Handy", photo.file);
    assert.match(row.image_path, new RegExp(`^${member.id}/\\d+-[0-9a-z]{1,9}\\.jpg$`));
    const stored = pictureInfo(await bucketObject(row.image_path));
    assert.deepEqual({ ...stored, bytes: stored.bytes < 1.5 * 1024 * 1024 }, { format: "JPEG", width: 1536, height: 2048, bytes: true });
    const card = pictureInfo(await bucketObject(cardOf(row.image_path)));
    assert.deepEqual({ ...card, bytes: card.bytes <= 100 * 1024 }, { format: "WEBP", width: 800, height: 1067, bytes: true });

    // The list's card shows the variant; the detail the photo.
    assert.equal(await app.execute(`return document.querySelector('[data-testid="recipe-photo"]')?.getAttribute("src")`),
      `${emu.url}/storage/v1/object/public/recipe-images/${row.image_path}`);
    await load(app, "/");
    const src = await waitFor(() => app.execute(`
      const card = [...document.querySelectorAll('[data-testid="recipe-card"]')].find((c) => c.textContent.includes(arguments[0]));
      return card?.querySelector("img")?.getAttribute("src");`, "Kartoffeln vom Handy"), { what: "the recipe's card" });
    assert.equal(src, `${emu.url}/storage/v1/object/public/recipe-images/${cardOf(row.image_path)}`);
  });

  test("a 20 MB photo from a good camera is saved, scaled to 2048 px", async () => {
    const photo = phonePhoto("kamera.jpg", 6000, 4000, { quality: 93, noise: true });
    assert.ok(photo.bytes.length > 19e6, `a camera's size (${photo.bytes.length} bytes)`);
    const row = await saveWithPhoto("Kartoffeln von der Kamera", photo.file);
    const stored = pictureInfo(await bucketObject(row.image_path));
    assert.deepEqual([stored.format, stored.width, stored.height], ["JPEG", 1365, 2048]);
    assert.ok(stored.bytes < 10 * 1024 * 1024, `within the bucket's limit (${stored.bytes} bytes)`);
    assert.equal(pictureInfo(await bucketObject(cardOf(row.image_path))).width, 800);
  });

  test("a file named as a JPEG that is no picture fails the save with one notification and writes nothing", async () => {
    const broken = join(files, "kaputt.jpg");
    writeFileSync(broken, Buffer.from("this is no picture at all"));
    const before = await recipesOf(member);
    await smallestRecipe(app, { title: "Kaputtes Foto", ingredient: "Tomaten", step: "Waschen." });
    await attachFile(app, "#image", broken);
    await recordRequests(app);
    await clickText(app, 'form button[type="submit"]', "Rezept speichern");
    assert.deepEqual(await waitForToast(app, SAVE_FAILED), [SAVE_FAILED]);
    assert.equal((await pageState(app)).path, "/recipes/new");
    const sent = await app.execute("return window.__requests");
    assert.deepEqual(sent.filter((r) => !r.startsWith("GET ")), [], `requests: ${sent.join(", ")}`);
    assert.deepEqual((await recipesOf(member)).map((r) => r.id), before.map((r) => r.id));
  });
});

describe("amounts typed the German way", () => {
  const ingredients = [
    { typed: "2,5", unit: "kg", label: "kg", name: "Äpfel", stored: 2.5, shown: "2,5" },
    { typed: "1 ½", unit: "TL", label: "TL", name: "Zimt", stored: 1.5, shown: "1,5" },
    { typed: "3/4", unit: "l", label: "l", name: "Apfelsaft", stored: 0.75, shown: "750" },
  ];

  test('"2,5" kg, "1 ½" TL and "3/4" l are saved as 2.5, 1.5 and 0.75 and shown with a comma', async () => {
    await load(app, "/recipes/new");
    await waitForPage(app, { path: "/recipes/new", route: "/recipes/new", member: true }, "the editor");
    await typeInto(app, "#title", "Apfelkompott");
    for (const [n, ingredient] of ingredients.entries()) {
      if (n > 0) await clickText(app, "button", "Zutat hinzufügen");
      await typeInto(app, await nth(app, 'input[aria-label="Menge"]', n), ingredient.typed);
      await choose(app, await nth(app, '[data-slot="ingredient-row"] [data-slot="dropdown-select"]', n), ingredient.label);
      await typeInto(app, await nth(app, 'input[aria-label="Zutat"]', n), ingredient.name);
    }
    await typeInto(app, 'textarea[aria-label="Schritt 1 Anleitung"]', "Äpfel schälen und weich kochen.");
    assert.deepEqual((await formShown(app)).ingredients, ingredients.map((i) => [i.typed, i.label, i.name]));

    await clickText(app, 'form button[type="submit"]', "Rezept speichern");
    const page = await waitFor(async () => {
      const s = await pageState(app);
      return s.route === "/recipes/:id" && s;
    }, { what: "the new recipe's detail" });
    assert.deepEqual(page.toasts, []);

    const [row] = (await recipesOf(member)).filter((r) => r.title === "Apfelkompott");
    assert.equal(page.path, `/recipes/${row.id}`);
    assert.deepEqual(content(row).ingredients, ingredients.map((i, n) => [i.stored, i.unit, i.name, n]));

    // 0.75 l reads better as 750 ml.
    const lines = await waitFor(() => app.execute(`
      const lines = [...document.querySelectorAll('[data-testid="ingredient-line"]')];
      return lines.length > 0 && lines.map((line) => ["amount", "unit", "name"]
        .map((part) => line.querySelector('[data-testid="ingredient-' + part + '"]').textContent));`),
    { what: "the ingredients on the detail" });
    assert.deepEqual(lines, [["2,5", "kg", "Äpfel"], ["1,5", "TL", "Zimt"], ["750", "ml", "Apfelsaft"]]);
  });

  test("a negative amount is refused with one notification and nothing is saved", async () => {
    const before = await recipesOf(member);
    await smallestRecipe(app, { title: "Minus-Suppe", amount: "-1,5", ingredient: "Wasser", step: "Kochen." });
    await clickText(app, 'form button[type="submit"]', "Rezept speichern");
    const NEGATIVE = "Mengen dürfen nicht negativ sein";
    assert.deepEqual(await waitForToast(app, NEGATIVE), [NEGATIVE]);
    assert.equal((await pageState(app)).path, "/recipes/new");
    assert.deepEqual((await recipesOf(member)).map((r) => r.id), before.map((r) => r.id));
  });
});
