// The recipe browser in the real window against the test run's emulator:
// pages of twelve over a search, the return to page 1 when typing, tabs
// that keep search, category and sort, a fresh start after opening a recipe,
// and the guest texts of the favourites tab. The recipes searched for are a
// fresh member's own, named with a word nothing else contains, so the counts
// hold whatever other journeys add.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";
import { startDisplay, waitFor } from "./webdriver.mjs";
import {
  appForBlock, api, createRecipe, newMember, sharedEmulator, load, sendKeysTo, clickText, saveScreenshot, waitForPage,
} from "./interface.mjs";

const SOUPS = "c0000000-0000-4000-8000-000000000002"; // "Suppen & Eintöpfe" of the demo data
const SALADS = "c0000000-0000-4000-8000-000000000003"; // "Salate"
// A word in the titles of this file's recipes and nowhere else.
const WORD = `Quarkelprobe${process.pid.toString(36)}${Date.now().toString(36)}`;
const PICKER = '[aria-label="Sortierung wählen"]';

/** What the browser shows: controls, cards, pages and empty texts. */
function browserState(app) {
  return app.execute(`
    const q = (s) => document.querySelector(s);
    const nav = q('nav[aria-label="pagination"]');
    return {
      path: location.pathname,
      route: q("main [data-route]")?.dataset.route ?? null,
      loading: Boolean(q('[data-testid="browser-loading"]')),
      tab: q('[role="tab"][aria-selected="true"]')?.textContent ?? null,
      search: q("[data-search-input]")?.value ?? null,
      placeholder: q("[data-search-input]")?.placeholder ?? null,
      sort: q(${JSON.stringify(PICKER)})?.textContent ?? null,
      category: [...document.querySelectorAll('[aria-label="Kategoriefilter"] button[aria-pressed="true"]')].map((b) => b.textContent),
      cards: [...document.querySelectorAll('[data-testid="recipe-card-title"]')].map((e) => e.textContent),
      page: nav?.querySelector('[aria-current="page"]')?.textContent ?? null,
      pageItems: nav ? [...nav.querySelectorAll("li")].slice(1, -1).map((li) => li.textContent) : [],
      empty: [...(q('[data-testid="browser-empty"]')?.querySelectorAll("p") ?? [])].map((p) => p.textContent),
      history: history.length,
    };`);
}

/** Waits until every field of `want` equals the browser's state. */
async function waitForBrowser(app, want, what) {
  let last;
  try {
    return await waitFor(async () => {
      last = await browserState(app);
      return !last.loading && Object.entries(want).every(([k, v]) => JSON.stringify(last[k]) === JSON.stringify(v)) && last;
    }, { what });
  } catch (e) {
    throw new Error(`${e.message}; last state ${JSON.stringify(last)}`);
  }
}

async function clickNext(app) {
  await app.click(await app.find('[data-testid="page-next"]'));
}

async function chooseSort(app, label) {
  await app.click(await app.find(PICKER));
  await waitFor(() => app.execute(`return document.querySelector('[role="listbox"]') !== null`), { what: "the sort list" });
  await clickText(app, '[role="option"]', label);
  await waitFor(async () => !(await app.execute(`return document.querySelector('[role="listbox"]')`)), { what: "the sort list to close" });
}

async function markFavorite(base, member, recipeId) {
  const r = await api(base, { method: "POST", path: "/rest/v1/favorites", token: member.token, body: { user_id: member.id, recipe_id: recipeId } });
  assert.equal(r.status, 201, r.text);
}

let display;
let emulator;
let owner;
// Titles newest first, as the browser lists them.
const titles = Array.from({ length: 13 }, (_, i) => `${WORD} Nr. ${13 - i}`);
const soupTitles = titles.filter((t) => Number(t.split(" ").pop()) % 2 === 1);

before(async () => {
  emulator = await sharedEmulator();
  owner = await newMember(emulator.url);
  // Odd numbers are soups, even ones salads; created oldest first.
  const ids = {};
  for (let n = 1; n <= 13; n++) ids[n] = await createRecipe(emulator.url, owner, {
    title: `${WORD} Nr. ${n}`, servings: 2, categoryId: n % 2 ? SOUPS : SALADS, ingredients: [[100, "g", "Quark"]], steps: ["Verrühren"],
  });
  // The owner's favourites: soups 3 and 9 and salad 4. Soup 3 is marked by a
  // second member too, so the most popular order differs from the newest.
  for (const n of [3, 9, 4]) await markFavorite(emulator.url, owner, ids[n]);
  await markFavorite(emulator.url, await newMember(emulator.url), ids[3]);
  display = await startDisplay();
});
after(async () => {
  await display?.stop();
});

describe("visitor", () => {
  let app;
  appForBlock(() => ({ display, start: { path: "/", signIn: true, route: "/" } }), (started) => (app = started));

  test("typing on page 3 returns to page 1; 13 matches give two pages with one card on the second", async () => {
    const start = await waitForBrowser(app, { tab: "Rezepte", page: "1" }, "the list of all recipes");
    assert.equal(start.cards.length, 12);
    assert.equal(start.placeholder, "Rezept suchen...");
    await saveScreenshot(app, "browser.png");

    await clickNext(app);
    await clickNext(app);
    await waitForBrowser(app, { page: "3" }, "page 3");

    await sendKeysTo(app, "[data-search-input]", WORD.toLowerCase());
    const found = await waitForBrowser(app, { search: WORD.toLowerCase(), page: "1", pageItems: ["1", "2"] }, "page 1 of the search");
    assert.deepEqual(found.cards, titles.slice(0, 12));

    await clickText(app, 'nav[aria-label="pagination"] button', "2");
    const second = await waitForBrowser(app, { page: "2" }, "page 2 of the search");
    assert.deepEqual(second.cards, [`${WORD} Nr. 1`]);
  });

  test("a visitor sees the guest texts on /favorites", async () => {
    await load(app, "/favorites");
    const s = await waitForBrowser(app, { path: "/favorites", route: "/favorites", tab: "Favoriten" }, "the favourites tab");
    assert.deepEqual(s.empty, ["Favoriten", "Melde dich an, um Rezepte zu favorisieren."]);
    assert.deepEqual(s.cards, []);
    assert.equal(s.placeholder, "Favoriten durchsuchen");
  });
});

describe("member", () => {
  let app;
  appForBlock(() => ({ display, member: owner }), (started) => (app = started));

  test("switching tabs keeps search, category and sort and adds no history entry", async () => {
    await waitForBrowser(app, { tab: "Rezepte", page: "1" }, "the list of all recipes");
    await sendKeysTo(app, "[data-search-input]", WORD);
    await waitForBrowser(app, { cards: titles.slice(0, 12) }, "the search");
    await clickText(app, '[aria-label="Kategoriefilter"] button', "Suppen & Eintöpfe");
    await waitForBrowser(app, { category: ["Suppen & Eintöpfe"], cards: soupTitles }, "the soups");
    await chooseSort(app, "Beliebteste");
    const before = await waitForBrowser(app, { sort: "Beliebteste" }, "the most popular first");
    assert.equal(before.cards[0], `${WORD} Nr. 3`);

    await clickText(app, '[role="tab"]', "Favoriten");
    const favorites = await waitForBrowser(app, { path: "/favorites", tab: "Favoriten" }, "the favourites tab");
    assert.deepEqual(
      { search: favorites.search, category: favorites.category, sort: favorites.sort, cards: favorites.cards, history: favorites.history },
      { search: WORD, category: ["Suppen & Eintöpfe"], sort: "Beliebteste", cards: [`${WORD} Nr. 3`, `${WORD} Nr. 9`], history: before.history },
    );

    await clickText(app, '[role="tab"]', "Rezepte");
    const back = await waitForBrowser(app, { path: "/", tab: "Rezepte" }, "the recipes tab again");
    assert.deepEqual(
      { search: back.search, category: back.category, sort: back.sort, history: back.history },
      { search: WORD, category: ["Suppen & Eintöpfe"], sort: "Beliebteste", history: before.history },
    );
  });

  test("opening a recipe and stepping back brings the browser back reset", async () => {
    await clickText(app, '[data-testid="recipe-card-title"]', `${WORD} Nr. 3`);
    await waitForPage(app, { route: "/recipes/:id" }, "the recipe's detail");
    assert.match((await browserState(app)).path, /^\/recipes\/[0-9a-f-]{36}$/);
    await app.command("POST", "/back", {});
    const s = await waitForBrowser(app, { path: "/", route: "/" }, "the browser after stepping back");
    assert.deepEqual(
      { search: s.search, category: s.category, sort: s.sort, page: s.page, cards: s.cards.length },
      { search: "", category: ["Alle"], sort: "Neueste", page: "1", cards: 12 },
    );
  });
});
