// The cooking plan in the real window, against the test run's emulator with
// its demo data: two seeded recipes planned from their details, the summed
// shopping list compared with the recipes' rows read over HTTP, a tick and
// the plan kept across a restart, removing a recipe, copying the list, a
// planned recipe deleted meanwhile, printing the detail and the plan into
// PDF files (test builds told so print without a dialog), and the print
// dialog otherwise. The plan lives in
// the web view's local storage; only the deleted recipe is written, by a
// fresh member of its own.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";
import { findWindows, newDataHome, sendKeys, startDisplay, tempDir, waitFor } from "./webdriver.mjs";
import {
  appForBlock, api, chooseServings, clickCentered, createRecipe, newMember, openRecipe, printInto, saveScreenshot,
  sharedEmulator, waitForPage, waitForToast,
} from "./interface.mjs";

// Seeded recipes (supabase/seed.sql names them by number), both for 4 servings
// and both with flour, milk, eggs and salt; 8 and 6 servings of them ask for
// 14,5 eggs, bought as 15.
const KAISERSCHMARRN = "d0000000-0000-4000-8000-000000000001";
const PFANNKUCHEN = "d0000000-0000-4000-8000-000000000005";

let emulator;
let display;
const rows = new Map();

/** The recipes with their servings and ingredients, as the service holds them. */
async function readRecipes(...ids) {
  const r = await api(emulator.url, {
    path: "/rest/v1/recipes",
    query: [["select", "id,title,servings,ingredients(amount,unit,name,sort_order)"], ["id", `in.(${ids.join(",")})`]],
  });
  assert.equal(r.status, 200, r.text);
  for (const recipe of r.json) rows.set(recipe.id, recipe);
}

const german = new Intl.NumberFormat("de-DE", { maximumFractionDigits: 2 });
const BASE = { g: ["g", 1], kg: ["g", 1000], ml: ["ml", 1], l: ["ml", 1000], TL: ["ml", 5], EL: ["ml", 15] };
const SPOONS = { TL: 5, EL: 15 };
const PIECES = new Set(["Stk", "Bund", "Packung", "Dose", "Zehe", "Becher", "Glas", "Scheibe", null]);

/**
 * The shopping list's lines worked out here from the rows: each amount
 * scaled to the planned servings, added up by name and by unit (g with kg;
 * ml, l, TL and EL), 1000 g and more written in kg; pieces rounded up;
 * volumes from 100 ml on in whole ml, from 1000 ml on in l, smaller ones in
 * their spoon. Sorted, since the order is the unit tests' business.
 */
function expectedLines(plan) {
  const sums = new Map();
  for (const [id, servings] of plan) {
    const recipe = rows.get(id);
    for (const { amount, unit, name } of recipe.ingredients) {
      const [base, factor] = amount !== null && BASE[unit] ? BASE[unit] : [unit, 1];
      const key = JSON.stringify([name.trim().toLowerCase(), amount === null, base]);
      const scaled = amount === null ? null : (amount * factor * servings) / recipe.servings;
      const sum = sums.get(key) ?? { name: name.trim(), unit: base, amount: amount === null ? null : 0, given: new Set() };
      if (scaled !== null) sum.amount += scaled;
      sum.given.add(unit);
      sums.set(key, sum);
    }
  }
  return [...sums.values()].map(({ name, unit, amount, given }) => {
    if (amount === null) return [unit, name].filter(Boolean).join(" ");
    let shown = [amount, unit];
    if (PIECES.has(unit)) shown = [Math.ceil(amount), unit];
    else if (unit === "ml" && amount < 100 && given.size === 1 && SPOONS[[...given][0]]) shown = [amount / SPOONS[[...given][0]], [...given][0]];
    else if (unit === "ml") shown = Math.ceil(amount) >= 1000 ? [Math.ceil(amount) / 1000, "l"] : [Math.ceil(amount), "ml"];
    else if (unit === "g" && amount >= 1000) shown = [amount / 1000, "kg"];
    return [german.format(shown[0]), shown[1], name].filter(Boolean).join(" ");
  }).sort();
}

/** What /plan shows: the planned recipes with their servings, the list's lines and which are ticked, the header's count. */
function planState(app) {
  return app.execute(`
    const all = (s) => [...document.querySelectorAll(s)];
    const plan = document.querySelector('[data-testid="plan"]');
    return {
      status: plan?.dataset.status ?? null,
      count: document.querySelector('[data-testid="plan-link"]')?.dataset.count ?? null,
      recipes: all('[data-testid="planned-recipe"]').map((r) => [
        r.querySelector('[data-testid="planned-title"]').textContent,
        r.querySelector('[data-slot="number-stepper-value"]')?.textContent ?? null]),
      lines: all('[data-testid="shopping-line"]').map((l) => l.querySelector("label").textContent.trim()),
      ticked: all('[data-testid="shopping-line"][data-ticked="true"]').map((l) => l.querySelector("label").textContent.trim()),
      sources: Object.fromEntries(all('[data-testid="shopping-line"]').map((l) =>
        [l.querySelector("label").textContent.trim(), l.querySelector('[data-testid="shopping-sources"]').textContent])),
    };`);
}

/** Opens /plan through the header and waits until its recipes are loaded. */
async function openPlan(app) {
  await app.click(await app.find('header [data-testid="plan-link"]'));
  await waitForPage(app, { path: "/plan", route: "/plan" }, "the cooking plan");
  const loaded = await waitFor(async () => {
    const s = await planState(app);
    return s.status === "loaded" && s;
  }, { what: "the planned recipes loaded" });
  // The window keeps the detail's scrolling, which on the plan's longer page
  // can leave its top out of sight.
  await app.execute("window.scrollTo(0, 0)");
  return loaded;
}

/** Plans the recipe at these servings from its detail. */
async function planFromDetail(app, id, servings) {
  assert.equal(await openRecipe(app, id), "recipe-detail");
  await chooseServings(app, servings);
  await clickCentered(app, '[data-testid="add-to-plan"]');
}

before(async () => {
  emulator = await sharedEmulator();
  display = await startDisplay();
  await readRecipes(KAISERSCHMARRN, PFANNKUCHEN);
  assert.deepEqual([rows.get(KAISERSCHMARRN)?.title, rows.get(PFANNKUCHEN)?.title], ["Kaiserschmarrn", "Pfannkuchen"]);
});
after(async () => {
  await display?.stop();
});

describe("a visitor's cooking plan", () => {
  const dataHome = newDataHome();
  let app;
  const block = appForBlock(() => ({ display, dataHome }), (started) => (app = started));

  test("two recipes planned from their details give one summed shopping list", async () => {
    assert.equal((await planState(app)).count, "0");
    await planFromDetail(app, KAISERSCHMARRN, 8);
    await waitForToast(app, "Zum Kochplan hinzugefügt");
    await planFromDetail(app, PFANNKUCHEN, 5);
    // Planning a planned recipe again changes its servings.
    await chooseServings(app, 6);
    await clickCentered(app, '[data-testid="add-to-plan"]');
    await waitForToast(app, "Portionen im Kochplan aktualisiert");

    const s = await openPlan(app);
    assert.equal(s.count, "2");
    assert.deepEqual(s.recipes, [["Kaiserschmarrn", "8"], ["Pfannkuchen", "6"]]);
    assert.deepEqual([...s.lines].sort(), expectedLines([[KAISERSCHMARRN, 8], [PFANNKUCHEN, 6]]));
    assert.ok(s.lines.includes("875 g Mehl"), s.lines.join(" | "));
    assert.ok(s.lines.includes("15 Stk Eier"), s.lines.join(" | "));
    assert.equal(s.sources["875 g Mehl"], "aus Kaiserschmarrn, Pfannkuchen");
  });

  test("changing a recipe's servings on /plan sums anew; a tick and the plan survive a restart", async () => {
    await chooseServings(app, 12, `[data-testid="planned-recipe"][data-recipe-id="${PFANNKUCHEN}"]`);
    let s = await waitFor(async () => {
      const now = await planState(app);
      return now.lines.includes("1,25 kg Mehl") && now;
    }, { what: "the list for 12 pancakes" });
    assert.deepEqual([...s.lines].sort(), expectedLines([[KAISERSCHMARRN, 8], [PFANNKUCHEN, 12]]));

    await clickCentered(app, '[data-testid="shopping-line"] button[role="checkbox"]');
    s = await waitFor(async () => {
      const now = await planState(app);
      return now.ticked.length === 1 && now;
    }, { what: "one ticked line" });
    const ticked = s.ticked[0];
    await app.execute("window.scrollTo(0, 0)");
    await saveScreenshot(app, "plan.png");

    await block.restart();
    await waitForPage(app, { path: "/", signIn: true }, "the start after the restart");
    // The header counts the stored plan from the start, before the plan's own module is loaded.
    assert.equal((await planState(app)).count, "2");
    s = await openPlan(app);
    assert.deepEqual(s.recipes, [["Kaiserschmarrn", "8"], ["Pfannkuchen", "12"]]);
    assert.deepEqual(s.ticked, [ticked]);
    assert.equal(s.count, "2");
  });

  test("removing a recipe leaves the other's lines; the list is copied as text", async () => {
    await clickCentered(app, `[data-recipe-id="${KAISERSCHMARRN}"] [data-testid="remove-planned"]`);
    const s = await waitFor(async () => {
      const now = await planState(app);
      return now.recipes.length === 1 && now;
    }, { what: "one planned recipe" });
    assert.deepEqual(s.recipes, [["Pfannkuchen", "12"]]);
    assert.equal(s.count, "1");
    assert.deepEqual([...s.lines].sort(), expectedLines([[PFANNKUCHEN, 12]]));
    assert.equal(s.sources["750 g Mehl"], "aus Pfannkuchen");

    await clickCentered(app, '[data-testid="copy-list"]');
    await waitForToast(app, "Einkaufsliste kopiert");
    // The page may read the clipboard only in answer to a click.
    await app.execute(`
      const reader = document.createElement("button");
      reader.id = "read-clipboard";
      reader.textContent = "Zwischenablage lesen";
      reader.onclick = () => navigator.clipboard.readText().then((text) => (window.__clipboard = text), (e) => (window.__clipboard = String(e)));
      document.querySelector("main").prepend(reader);`);
    await clickCentered(app, "#read-clipboard");
    const copied = await waitFor(() => app.execute(`return window.__clipboard`), { what: "the clipboard's text" });
    assert.equal(copied, s.lines.join("\n"));
  });

  test("a planned recipe deleted meanwhile is dropped with one notification", async () => {
    const author = await newMember(emulator.url);
    const id = await createRecipe(emulator.url, author, { title: "Verschwindet aus dem Plan", ingredients: [[2, "EL", "Senf"]] });
    await planFromDetail(app, id, 3);
    await waitForToast(app, "Zum Kochplan hinzugefügt");
    const removal = await api(emulator.url, { method: "DELETE", path: "/rest/v1/recipes", query: [["id", `eq.${id}`]], token: author.token });
    assert.equal(removal.status, 204, removal.text);

    const s = await openPlan(app);
    const toasts = await waitForToast(app, "„Verschwindet aus dem Plan“ wurde gelöscht und aus dem Kochplan entfernt.");
    assert.equal(toasts.filter((text) => text.includes("gelöscht")).length, 1, toasts.join(" | "));
    assert.deepEqual(s.recipes, [["Pfannkuchen", "12"]]);
    assert.equal(s.count, "1");
    assert.ok(!s.lines.some((line) => line.includes("Senf")));
  });
});

describe("printing", () => {
  const pdf = join(tempDir("kg-print-"), "printed.pdf");
  let app;
  appForBlock(() => ({ display, args: [`--print-to-pdf=${pdf}`] }), (started) => (app = started));

  test("the detail at 16 servings prints the recipe with its scaled amounts and no buttons", async () => {
    assert.equal(await openRecipe(app, KAISERSCHMARRN), "recipe-detail");
    await chooseServings(app, 16);
    const pages = await printInto(app, pdf, '[data-testid="print-recipe"]');
    assert.ok(pages.length >= 1);
    const text = pages.join("\n");
    assert.match(text, /Kaiserschmarrn/);
    assert.match(text, /Portionen:\s+16/);
    // 250 g flour and 0.5 l milk for 4 servings.
    assert.match(text, /1\s+kg\s+Mehl/);
    assert.match(text, /2\s+l\s+Milch/);
    for (const label of ["Zum Kochplan", "Drucken", "Anmelden", "Kochplan"]) assert.doesNotMatch(text, new RegExp(label));
  });

  test("/plan prints the shopping list first, then each recipe on pages of its own", async () => {
    await planFromDetail(app, KAISERSCHMARRN, 8);
    await planFromDetail(app, PFANNKUCHEN, 6);
    await openPlan(app);
    const pages = await printInto(app, pdf, '[data-testid="print-plan"]');
    assert.ok(pages.length >= 3, `${pages.length} pages`);
    // A recipe's title stands on a line of its own; the list names recipes only after "aus".
    const titlePage = (title) => pages.findIndex((page) => new RegExp(`^\\s*${title}\\s*$`, "m").test(page));
    assert.match(pages[0], /Einkaufsliste/);
    assert.match(pages[0], /875\s+g\s+Mehl/);
    assert.doesNotMatch(pages[0], /Zubereitung/);
    const first = titlePage("Kaiserschmarrn");
    const second = titlePage("Pfannkuchen");
    assert.ok(first >= 1 && second > first, `recipes start on pages ${first} and ${second}`);
    for (const label of ["Als Text kopieren", "Liste zurücksetzen", "Drucken", "Anmelden"]) {
      assert.doesNotMatch(pages.join("\n"), new RegExp(label));
    }
  });
});

describe("the print dialog", () => {
  let app;
  appForBlock(() => ({ display }), (started) => (app = started));

  test("without a PDF file to print into, 'Drucken' opens GTK's print dialog over the window; Escape cancels it", async () => {
    const before = await findWindows(display, ".+");
    assert.equal(await openRecipe(app, KAISERSCHMARRN), "recipe-detail");
    await clickCentered(app, '[data-testid="print-recipe"]');
    const [dialog] = await waitFor(async () => {
      const added = (await findWindows(display, ".+")).filter((id) => !before.includes(id));
      return added.length > 0 && added;
    }, { what: "the print dialog" });
    await sendKeys(display, dialog, "Escape");
    await waitFor(async () => !(await findWindows(display, ".+")).includes(dialog), { what: "the dialog to close" });
    // The page goes on as before.
    assert.equal(await openRecipe(app, PFANNKUCHEN), "recipe-detail");
  });
});
