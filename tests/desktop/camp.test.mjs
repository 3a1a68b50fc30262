// A camp planned in the real window, against the test run's emulator with
// its demo data: two seeded recipes planned from their details, the
// participants set, two days with a dish on a meal of each, some adults
// away, a vegan alternative, the second day marked for shopping, and the
// camp handbook printed into a PDF file (test builds told so print without
// a dialog) whose text is checked for the week's portions, the two
// shopping days' amounts, the recipes at their portions and the allergen
// page with the recipes' marked allergens. And a planned recipe put on a
// meal of the camp from its detail, through the menu of the camp's days.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";
import { startDisplay, tempDir, waitFor } from "./webdriver.mjs";
import {
  accessibilityViolations, appForBlock, api, chooseServings, clickCentered, clickText, openRecipe, printInto, sendKeysTo, sharedEmulator, waitForPage,
  waitForToast, KEY,
} from "./interface.mjs";

// Seeded recipes (supabase/seed.sql names them by number).
const PFANNKUCHEN = "d0000000-0000-4000-8000-000000000005";
const LINSENEINTOPF = "d0000000-0000-4000-8000-000000000002";

let emulator;
let display;

before(async () => {
  emulator = await sharedEmulator();
  display = await startDisplay();
  // The amounts below are worked out from these rows.
  const r = await api(emulator.url, {
    path: "/rest/v1/recipes",
    query: [["select", "id,servings,allergens,ingredients(amount,unit,name)"], ["id", `in.(${PFANNKUCHEN},${LINSENEINTOPF})`]],
  });
  assert.equal(r.status, 200, r.text);
  const rows = Object.fromEntries(r.json.map((row) => [row.id, row]));
  const has = (id, servings, ...ingredients) => {
    assert.equal(rows[id].servings, servings);
    for (const [amount, unit, name] of ingredients) {
      assert.ok(rows[id].ingredients.some((i) => i.amount === amount && i.unit === unit && i.name === name), `${name} in ${id}`);
    }
  };
  has(PFANNKUCHEN, 4, [250, "g", "Mehl"], [3, "Stk", "Eier"], [2, "EL", "Öl"], [0.5, "l", "Milch"]);
  has(LINSENEINTOPF, 6, [500, "g", "Tellerlinsen"], [2, "Stk", "Karotten"], [2, "EL", "Essig"]);
  // The authors' marks, which the allergen page names.
  assert.deepEqual([...rows[PFANNKUCHEN].allergens].sort(), ["eggs", "gluten", "milk"]);
  assert.deepEqual([...rows[LINSENEINTOPF].allergens].sort(), ["celery", "mustard"]);
});
after(async () => {
  await display?.stop();
});

/** Plans the recipe at these servings from its detail. */
async function planFromDetail(app, id, servings) {
  assert.equal(await openRecipe(app, id), "recipe-detail");
  await chooseServings(app, servings);
  await clickCentered(app, '[data-testid="add-to-plan"]');
  await waitForToast(app, "Zum Kochplan hinzugefügt");
}

/** The day's label as the plan writes it, counted from today: "Mo., 26.7.". */
function dayLabel(offset) {
  const now = new Date();
  const day = new Date(Date.UTC(now.getFullYear(), now.getMonth(), now.getDate() + offset));
  return new Intl.DateTimeFormat("de-DE", { weekday: "short", day: "numeric", month: "numeric", timeZone: "UTC" }).format(day);
}

/** A pattern matching the text as it is, whatever spaces the PDF's layout puts between its words. */
const literally = (text) => new RegExp(text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&").replace(/ /g, "\\s+"));

/** Types a number into the stepper inside `within`, scrolled clear of the header first. */
async function setNumber(app, n, within) {
  await app.execute(`document.querySelector(arguments[0]).scrollIntoView({ block: "center" })`, within);
  await chooseServings(app, n, within);
}

const meal = (day, kind) => `[data-testid="camp-day"][data-day="${day}"] [data-meal="${kind}"]`;

/** The dishes shown on the plan, as "day meal title: portions". */
function dishes(app) {
  return app.execute(`return [...document.querySelectorAll('[data-testid="camp-dish"]')].map((d) =>
    d.closest('[data-testid="camp-day"]').dataset.day + " " + d.closest('[data-testid="camp-meal"]').dataset.meal + " " +
    d.querySelector("span").textContent + ": " + d.querySelector('[data-testid="dish-portions"]').textContent)`);
}

/** Puts a planned recipe on a meal through the meal's drop-down. */
async function putOnMeal(app, day, kind, title) {
  await clickCentered(app, `${meal(day, kind)} [data-slot="dropdown-select"]`);
  await waitFor(() => app.execute(`return document.querySelector('[role="listbox"][data-state="open"]')?.getAnimations({ subtree: true }).length === 0`),
    { what: "the open list" });
  await clickText(app, '[role="option"]', title);
  await waitFor(async () => !(await app.execute(`return document.querySelector('[role="listbox"]')`)), { what: "the list to close" });
}

describe("a camp", () => {
  const pdf = join(tempDir("kg-camp-"), "handbook.pdf");
  let app;
  appForBlock(() => ({ display, args: [`--print-to-pdf=${pdf}`] }), (started) => (app = started));

  test("participants, two days, a vegan alternative and two shopping days give the handbook's portions and amounts", async () => {
    await planFromDetail(app, PFANNKUCHEN, 4);
    await planFromDetail(app, LINSENEINTOPF, 6);
    await app.click(await app.find('header [data-testid="plan-link"]'));
    await waitForPage(app, { path: "/plan", route: "/plan" }, "the cooking plan");
    await waitFor(() => app.execute(`return document.querySelector('[data-testid="plan"]')?.dataset.status === "loaded"`), { what: "the planned recipes" });

    // 10 children of 5 to 10 and 20 adults, 2 of them vegan.
    await setNumber(app, 10, '[data-group-id="from5"] [data-field="count"]');
    await setNumber(app, 20, '[data-group-id="adults"] [data-field="count"]');
    await setNumber(app, 2, '[data-group-id="adults"] [data-field="vegan"]');
    await waitFor(() => app.execute(`return document.querySelector('[data-testid="participants-total"]').textContent === "30 Teilnehmende, davon 2 vegan"`),
      { what: "the participants' total" });
    // The camp starts today.
    await setNumber(app, 2, '[data-testid="camp-days"]');
    const days = await waitFor(async () => {
      const labels = await app.execute(`return [...document.querySelectorAll('[data-testid="camp-day-label"]')].map((d) => d.textContent)`);
      return labels.length === 2 && labels;
    }, { what: "two days" });
    assert.deepEqual(days, [dayLabel(0), dayLabel(1)]);

    await putOnMeal(app, 0, "breakfast", "Pfannkuchen");
    await putOnMeal(app, 1, "lunch", "Pfannkuchen");
    await putOnMeal(app, 1, "lunch", "Linseneintopf");
    await clickCentered(app, `${meal(1, "lunch")} [data-recipe-id="${LINSENEINTOPF}"] button[role="checkbox"]`);
    // Eight adults are away for the second lunch.
    await clickCentered(app, `${meal(1, "lunch")} [data-testid="meal-eaters"] summary`);
    const away = `${meal(1, "lunch")} input[aria-label^="Esser Erwachsene"]`;
    await sendKeysTo(app, away, `−8${KEY.enter}`);
    await waitFor(async () => (await dishes(app)).length === 3 && (await dishes(app)).includes("1 lunch Linseneintopf: 2 Portionen: 2 × 1,0"),
      { what: "the vegan alternative's portions" });
    assert.deepEqual(await dishes(app), [
      "0 breakfast Pfannkuchen: 27 Portionen: 10 × 0,7 + 20 × 1,0",
      "1 lunch Pfannkuchen: 17 Portionen: 10 × 0,7 + 10 × 1,0",
      "1 lunch Linseneintopf: 2 Portionen: 2 × 1,0",
    ]);

    assert.equal(await app.execute(`return document.querySelector('[data-testid="plan-allergens"]').textContent`),
      "Allergene im Plan: Glutenhaltiges Getreide, Eier, Milch, Sellerie, Senf");
    await clickCentered(app, '[data-testid="camp-day"][data-day="1"] button[role="checkbox"]');
    await waitFor(() => app.execute(`return document.querySelectorAll('[data-testid="shopping-list"]').length === 2`), { what: "two shopping lists" });

    const pages = await printInto(app, pdf, '[data-testid="print-handbook"]');
    const text = pages.join("\n");
    const page = (pattern) => pages.findIndex((p) => pattern.test(p));
    // The week first, each dish with its portions.
    assert.match(pages[0], /Lagerhandbuch/);
    assert.match(pages[0], /Wochenübersicht/);
    assert.match(pages[0], /Pfannkuchen:\s+27\s+Portionen/);
    assert.match(pages[0], /Pfannkuchen:\s+17\s+Portionen/);
    assert.match(pages[0], /Linseneintopf\s+\(vegan\):\s+2\s+Portionen/);
    // The first shopping day buys for 27 pancakes: 1687,5 g flour, 20,25 eggs bought as 21, 13,5 EL oil as 203 ml.
    const first = page(literally(`Einkauf am ${days[0]}`));
    assert.ok(first >= 1, text);
    assert.match(pages[first], /1,69\s+kg\s+Mehl/);
    assert.match(pages[first], /21\s+Stk\s+Eier/);
    assert.match(pages[first], /203\s+ml\s+Öl/);
    assert.doesNotMatch(pages[first], /Tellerlinsen/);
    // The second for 17 pancakes and 2 portions of the stew (written for 6): 12,75 eggs as 13, 166,67 g lentils, 0,67 carrots as 1.
    const second = page(literally(`Einkauf am ${days[1]}`));
    assert.ok(second > first, text);
    assert.match(pages[second], /1,06\s+kg\s+Mehl/);
    assert.match(pages[second], /13\s+Stk\s+Eier/);
    assert.match(pages[second], /166,67\s+g\s+Tellerlinsen/);
    assert.match(pages[second], /1\s+Stk\s+Karotten/);
    // Each recipe at its portions, on pages of their own.
    // (The week's "2 Portionen: 2 × 1,0" is not a recipe's "Portionen: 2".)
    for (const portions of [27, 17, 2]) {
      assert.ok(page(new RegExp(`Portionen:\\s+${portions}(?![\\d,]|\\s*×)`)) > second, `the recipe at ${portions} portions`);
    }
    const allergens = page(/Allergeninformation/);
    assert.ok(allergens > second, text);
    assert.match(pages[allergens], /Gericht\s+Allergene/);
    assert.match(pages[allergens], literally("Pfannkuchen Glutenhaltiges Getreide, Eier, Milch"));
    assert.match(pages[allergens], literally("Linseneintopf Sellerie, Senf"));
    for (const label of ["Lagerhandbuch drucken", "Einkaufstag", "Gericht hinzufügen", "Esser ändern", "Anmelden"]) assert.doesNotMatch(text, new RegExp(label));
  });
});

describe("a recipe put on a meal from its detail", () => {
  let app;
  appForBlock(() => ({ display }), (started) => (app = started));

  /** Opens the plan and waits for its recipes. */
  async function openPlan() {
    await app.click(await app.find('header [data-testid="plan-link"]'));
    await waitForPage(app, { path: "/plan", route: "/plan" }, "the cooking plan");
    await waitFor(() => app.execute(`return document.querySelector('[data-testid="plan"]')?.dataset.status === "loaded"`), { what: "the planned recipes" });
  }

  test("the menu beside \"Zum Kochplan\" puts it on the second day's dinner, where the plan shows it with its portions", async () => {
    await planFromDetail(app, LINSENEINTOPF, 6);
    // A camp of two days from today, with 12 adults.
    await openPlan();
    await setNumber(app, 12, '[data-group-id="adults"] [data-field="count"]');
    await setNumber(app, 2, '[data-testid="camp-days"]');
    await waitFor(async () => (await app.execute(`return document.querySelectorAll('[data-testid="camp-day"]').length`)) === 2, { what: "two days" });

    assert.equal(await openRecipe(app, LINSENEINTOPF), "recipe-detail");
    const placed = () => app.execute(`return document.querySelector('[data-testid="placed-meals"]').textContent`);
    assert.equal(await placed(), "Auf keiner Mahlzeit");
    await clickCentered(app, '[data-testid="place-on-meals"]');
    await waitFor(() => app.execute(`return document.querySelector('[role="menu"][data-state="open"]')?.getAnimations({ subtree: true }).length === 0`),
      { what: "the open menu" });
    assert.deepEqual(await app.execute(`return [...document.querySelectorAll('[role="menu"] [role="group"]')].map((g) => g.getAttribute("aria-label"))`),
      [dayLabel(0), dayLabel(1)]);
    // The open menu holds the focus and hides the page behind it from
    // assistive technology, its heading included, until it closes.
    assert.deepEqual((await accessibilityViolations(app)).filter((v) => !/^(aria-hidden-focus|page-has-heading-one): /.test(v)), []);

    await app.click(await app.find(`[role="menuitemcheckbox"][aria-label="Abendessen am ${dayLabel(1)}"]`));
    await waitFor(async () => (await placed()) === "Auf 1 Mahlzeit", { what: "the recipe on one meal" });
    assert.equal(await app.execute(`return document.querySelector('[role="menuitemcheckbox"][aria-checked="true"]')?.getAttribute("aria-label")`),
      `Abendessen am ${dayLabel(1)}`);
    await sendKeysTo(app, `[role="menuitemcheckbox"][aria-label="Abendessen am ${dayLabel(1)}"]`, KEY.escape);
    await waitFor(async () => !(await app.execute(`return document.querySelector('[role="menu"]')`)), { what: "the menu to close" });

    await openPlan();
    await waitFor(async () => (await dishes(app)).length === 1, { what: "the dish on the plan" });
    assert.deepEqual(await dishes(app), ["1 dinner Linseneintopf: 12 Portionen: 12 × 1,0"]);
    assert.deepEqual(await accessibilityViolations(app), []);
  });
});
