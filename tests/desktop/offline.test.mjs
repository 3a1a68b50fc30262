// Reading without a network, in the real window: a member reads the list,
// the favourites and two recipes; then the backend is stopped and the app
// started again, offline from its first request. It shows the copy kept on
// the device (list with search, favourites, a favourite with its photo,
// scaling), the offline banner, the not-found text for a recipe never
// opened, and refuses a favourite mark without sending it. The cooking plan
// still takes a recipe, shows its recipes from the copy (one the copy lacks
// stays planned) and prints without the banner. Once the backend is back,
// the banner goes and a recipe added meanwhile appears.
//
// The test build talks to a fixed loopback port where the test run's shared
// emulator answers; stopping that one would break the other files. So the
// app runs in a network of its own (private-network.mjs) whose backend port
// leads to an emulator this file starts, stops and starts again.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startEmulator } from "../emulator/helpers.mjs";
import { appBackendPort, privateNetwork } from "./private-network.mjs";
import { join } from "node:path";
import { newDataHome, startApp, startDisplay, tempDir, waitFor } from "./webdriver.mjs";
import {
  api, clickCentered, createRecipe, load, newMember, pageState, printInto, saveScreenshot, signInThroughForm, typeInto,
  waitForPage, waitForToast,
} from "./interface.mjs";

const OFFLINE_BANNER = "Du bist offline";
const OFFLINE_REFUSAL = "Diese Funktion ist offline nicht verfügbar.";
/** An id no recipe has. */
const NEVER = "00000000-0000-4000-8000-00000000abcd";
/** Where the offline app prints to (test builds print into a PDF file when told one). */
const PDF = join(tempDir("kg-offline-print-"), "printed.pdf");

let display;
let network;
let emulator;
let member;
let author;
let favorite;
let opened;
const dataHome = newDataHome();
let app;

/** Reads over HTTP with the service key, past every access rule. */
function serviceRead(path, query) {
  return api(emulator.url, { path, query, token: emulator.serviceKey, headers: { apikey: emulator.serviceKey } });
}

/** The member's favourite recipe ids as the service holds them. */
async function storedFavorites() {
  const r = await serviceRead("/rest/v1/favorites", [["select", "recipe_id"], ["user_id", `eq.${member.id}`]]);
  assert.equal(r.status, 200, r.text);
  return r.json.map((row) => row.recipe_id).sort();
}

/** The keys of the copy kept on the device (none before the app has made it). */
function keptKeys() {
  return app.executeAsync(`
    const done = arguments[arguments.length - 1];
    setTimeout(() => done(["(no answer)"]), 5000);
    const open = indexedDB.open("kellenglanz-offline");
    open.onupgradeneeded = () => done(["(upgrade)"]);
    open.onblocked = () => done(["(blocked)"]);
    open.onerror = () => done(["(error)"]);
    open.onsuccess = () => {
      const db = open.result;
      const read = db.transaction("copy").objectStore("copy").getAllKeys();
      read.onsuccess = () => { db.close(); done(read.result); };
      read.onerror = () => { db.close(); done(["(read error)"]); };
    };`);
}

/** Titles of the cards shown. */
const cardTitles = () => app.execute(`return [...document.querySelectorAll('[data-testid="recipe-card-title"]')].map((e) => e.textContent)`);

const bannerShown = () => app.execute(`return document.querySelector('[data-testid="offline-banner"]')?.textContent ?? null`);

/** Loads a path and waits for the screen's route. */
async function open(path, route) {
  await load(app, path);
  await waitForPage(app, { path, route }, path);
}

/**
 * Goes to a path inside the running page, as its links do, so that what the
 * page still has to write to the copy is not cut off by a page load.
 */
async function goTo(path, route) {
  await app.execute(`history.pushState({}, "", arguments[0]); dispatchEvent(new PopStateEvent("popstate"));`, path);
  await waitForPage(app, { path, route }, path);
}

/** Opens a recipe (by a page load, or inside the page with `go`) and waits until it or the not-found text is shown; gives which. */
async function openRecipe(id, go = open) {
  await go(`/recipes/${id}`, "/recipes/:id");
  return waitFor(() => app.execute(`
    return document.querySelector('[data-testid="recipe-detail"], [data-testid="recipe-not-found"]')?.dataset.testid;`),
  { what: `recipe ${id}` });
}

/** The ingredient lines and the servings shown on the detail. */
const detailLines = () => app.execute(`return {
  servings: document.querySelector('[data-slot="number-stepper-value"]')?.textContent ?? null,
  lines: [...document.querySelectorAll('[data-testid="ingredient-line"]')].map((l) => l.textContent) };`);

before(async () => {
  display = await startDisplay();
  emulator = await startEmulator();
  network = await privateNetwork({ backendPort: appBackendPort() });
  network.backendTo(emulator.port);

  member = await newMember(emulator.url);
  author = await newMember(emulator.url);
  // Two seeded recipes with photos and amounts; the member marks the first.
  const r = await serviceRead("/rest/v1/recipes", [
    ["select", "id,title,image_path,servings,ingredients(amount)"],
    ["image_path", "not.is.null"],
    ["order", "created_at.desc"],
  ]);
  assert.equal(r.status, 200, r.text);
  const withAmounts = r.json.filter((recipe) => recipe.ingredients.some((i) => i.amount));
  [favorite, opened] = withAmounts;
  const mark = await api(emulator.url, {
    method: "POST", path: "/rest/v1/favorites", token: member.token, body: { user_id: member.id, recipe_id: favorite.id },
  });
  assert.equal(mark.status, 201, mark.text);
});

after(async () => {
  await app?.stop();
  await network?.stop();
  await emulator?.stop();
  await display?.stop();
});

// Top-level tests, each with its own time limit; they run in order and build on each other.
test("online, the member reads the list, the favourites and two recipes", async () => {
  app = await startApp({ display, dataHome, network });
  await waitForPage(app, { path: "/", signIn: true }, "the visitor's start");
  await signInThroughForm(app, member);
  await waitFor(async () => (await cardTitles()).includes(favorite.title), { what: "the recipe list" });

  await goTo("/favorites", "/favorites");
  await waitFor(async () => JSON.stringify(await cardTitles()) === JSON.stringify([favorite.title]), { what: "the favourites" });
  for (const recipe of [favorite, opened]) assert.equal(await openRecipe(recipe.id, goTo), "recipe-detail");

  // The copy is written, and the photos fetched for it, in the background.
  const wanted = [`member:${member.id}:favorites`, `photo:${favorite.image_path}`, `photo:${opened.image_path}`,
    `recipe:${favorite.id}`, `recipe:${opened.id}`];
  let keys = [];
  await waitFor(async () => {
    keys = await keptKeys();
    return wanted.every((key) => keys.includes(key));
  }, { what: "the recipes and photos in the copy", timeout: 30000 }).catch((e) => assert.fail(`${e.message}: ${JSON.stringify(keys)}`));
  assert.equal(await bannerShown(), null);
});

test("after a restart without the backend, the app shows the copy with the banner", async () => {
  await app.stop();
  app = null;
  await emulator.stop();
  app = await startApp({ display, dataHome, network, args: [`--print-to-pdf=${PDF}`] });

  // Still signed in, the list from the copy, and the banner under the header.
  await waitForPage(app, { path: "/", member: true }, "the member's start");
  await waitFor(async () => (await cardTitles()).includes(favorite.title), { what: "the list from the copy" });
  assert.equal(await waitFor(bannerShown, { what: "the banner" }), OFFLINE_BANNER);
  const banner = await app.execute(`
    const b = document.querySelector('[data-testid="offline-banner"]').getBoundingClientRect();
    return { top: Math.round(b.top), headerBottom: Math.round(document.querySelector("header").getBoundingClientRect().bottom) };`);
  assert.equal(banner.top, banner.headerBottom);
  assert.deepEqual((await pageState(app)).toasts, []);

  // Search works over the copy: the favourite's title finds it, a word nothing holds finds nothing.
  const all = (await cardTitles()).length;
  await typeInto(app, "[data-search-input]", favorite.title);
  const found = await waitFor(async () => {
    const titles = await cardTitles();
    return titles.includes(favorite.title) && titles.length < all && titles;
  }, { what: `the search for "${favorite.title}"` });
  assert.ok(found.length >= 1);
  await typeInto(app, "[data-search-input]", "Zzyzxnichtsdergleichen");
  await waitFor(() => app.execute(`return Boolean(document.querySelector('[data-testid="browser-empty"]'))`), { what: "no match" });
  await typeInto(app, "[data-search-input]", favorite.title);
  await waitFor(async () => (await cardTitles()).includes(favorite.title), { what: "the favourite found again" });
  await saveScreenshot(app, "offline-list.png");

  await open("/favorites", "/favorites");
  await waitFor(async () => JSON.stringify(await cardTitles()) === JSON.stringify([favorite.title]), { what: "the favourites from the copy" });
});

test("offline, a favourite opens with its photo from the copy and scales", async () => {
  assert.equal(await openRecipe(favorite.id), "recipe-detail");
  const photo = await waitFor(() => app.execute(`
    const img = document.querySelector('[data-testid="recipe-photo"]');
    return img && img.complete && img.naturalWidth > 0 && img.getAttribute("src");`), { what: "the photo" });
  assert.match(photo, /^blob:/);
  assert.equal(await bannerShown(), OFFLINE_BANNER);

  const before = await detailLines();
  assert.equal(before.servings, String(favorite.servings));
  await app.click(await app.find('[data-slot="number-stepper"] button[aria-label$="erhöhen"]'));
  await waitFor(async () => (await detailLines()).servings === String(favorite.servings + 1), { what: "one serving more" });
  const after = await detailLines();
  assert.equal(after.lines.length, before.lines.length);
  assert.notDeepEqual(after.lines, before.lines);
  await saveScreenshot(app, "offline-detail.png");
});

test("offline, marking a favourite is refused at once and changes nothing; a recipe never opened is not found", async () => {
  assert.equal(await openRecipe(opened.id), "recipe-detail");
  const button = '[data-testid="favorite-button"]';
  assert.equal(await app.execute(`return document.querySelector(arguments[0]).dataset.favorited`, button), "false");
  await app.click(await app.find(button));
  await waitForToast(app, OFFLINE_REFUSAL);
  assert.equal(await app.execute(`return document.querySelector(arguments[0]).dataset.favorited`, button), "false");

  assert.equal(await openRecipe(NEVER), "recipe-not-found");
  assert.equal(await bannerShown(), OFFLINE_BANNER);
});

/** What /plan shows: its state, the planned recipes (title, whether unavailable), the list's lines, the note on missing ones. */
const planShown = () => app.execute(`
  const all = (s) => [...document.querySelectorAll(s)];
  return {
    status: document.querySelector('[data-testid="plan"]')?.dataset.status ?? null,
    recipes: all('[data-testid="planned-recipe"]').map((r) =>
      [r.querySelector('[data-testid="planned-title"]').textContent, r.dataset.unavailable === "true"]),
    lines: all('[data-testid="shopping-line"]').length,
    missing: document.querySelector('[data-testid="shopping-incomplete"]')?.textContent ?? null,
    printable: document.querySelector('[data-testid="print-plan"]')?.disabled === false,
  };`);

test("offline, the cooking plan takes a recipe, shows its recipes from the copy and prints without the banner", async () => {
  // The plan is kept on the device: planning works offline.
  assert.equal(await openRecipe(favorite.id), "recipe-detail");
  await clickCentered(app, '[data-testid="add-to-plan"]');
  await waitForToast(app, "Zum Kochplan hinzugefügt");
  // Beside it, a recipe planned on this device earlier whose details the copy lacks.
  await app.execute(`
    const stored = JSON.parse(localStorage.getItem("kellenglanz-cooking-plan"));
    stored.state.entries.push({ recipeId: arguments[0], servings: 3, title: "Nie geöffnet" });
    localStorage.setItem("kellenglanz-cooking-plan", JSON.stringify(stored));`, NEVER);

  await open("/plan", "/plan");
  let plan = await waitFor(async () => {
    const shown = await planShown();
    return shown.status === "loaded" && shown.missing !== null && shown;
  }, { what: "the plan from the copy" });
  assert.deepEqual(plan.recipes, [[favorite.title, false], ["Nie geöffnet", true]]);
  assert.ok(plan.lines > 0);
  assert.match(plan.missing, /Nie geöffnet/);
  assert.equal(plan.printable, false);
  // Not taken for deleted: no notice, and it stays planned.
  assert.deepEqual((await pageState(app)).toasts, []);
  assert.equal(await app.execute(`return JSON.parse(localStorage.getItem("kellenglanz-cooking-plan")).state.entries.length`), 2);
  await saveScreenshot(app, "offline-plan.png");

  await clickCentered(app, `[data-recipe-id="${NEVER}"] [data-testid="remove-planned"]`);
  plan = await waitFor(async () => {
    const shown = await planShown();
    return shown.printable && shown;
  }, { what: "the complete plan" });
  assert.deepEqual(plan.recipes, [[favorite.title, false]]);
  const printed = (await printInto(app, PDF, '[data-testid="print-plan"]')).join("\n");
  assert.match(printed, /Einkaufsliste/);
  assert.ok(printed.includes(favorite.title));
  assert.doesNotMatch(printed, new RegExp(OFFLINE_BANNER));
  assert.equal(await bannerShown(), OFFLINE_BANNER);
});

test("back online, the banner goes and a recipe added meanwhile appears", async () => {
  await open("/", "/");
  await waitFor(bannerShown, { what: "the banner" });

  // The backend comes back, another member adds a recipe, and only then does the app reach it.
  network.backendTo(null);
  emulator = await startEmulator({ dataDir: emulator.dataDir, port: emulator.port });
  const title = `Lagerfeuer-Eintopf ${Date.now()}`;
  await createRecipe(emulator.url, author, { title, ingredients: [[500, "g", "Linsen"]] });
  network.backendTo(emulator.port);

  await waitFor(async () => (await bannerShown()) === null, { what: "the banner to go", timeout: 15000 });
  await waitFor(async () => (await cardTitles()).includes(title), { what: "the new recipe", timeout: 15000 });
  assert.deepEqual((await pageState(app)).toasts, []);

  // Nothing was sent for the refused mark.
  assert.deepEqual(await storedFavorites(), [favorite.id]);
});
