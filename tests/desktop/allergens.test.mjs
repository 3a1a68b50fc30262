// Allergens in the real window against the test run's emulator: a fresh
// member writes a recipe with butter and flour, ticks Milch, takes over the
// suggestion for the rest and saves; the detail says what it contains, the
// row holds the keys, and "Ohne Milch" in the browser hides the recipe while
// a recipe of the same search word without milk stays.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";
import { startDisplay, waitFor } from "./webdriver.mjs";
import {
  api, appForBlock, clickText, createRecipe, load, newMember, pageState, saveScreenshot, SELECT, sendKeysTo, sharedEmulator,
  typeInto, waitForPage,
} from "./interface.mjs";

// A word in the titles of this file's recipes and nowhere else.
const WORD = `Allergenprobe${process.pid.toString(36)}${Date.now().toString(36)}`;
const MARKED = `${WORD} Mehlschwitze`;
const UNMARKED = `${WORD} Gemüsepfanne`;

let emu;
let display;
let app;
let member;
before(async () => {
  emu = await sharedEmulator();
  member = await newMember(emu.url);
  display = await startDisplay();
});
after(async () => {
  await display?.stop();
});

/** The allergen section of the editor: ticked boxes, the vegan switch and the suggestion lines. */
const sectionShown = (app) => app.execute(`
  const section = document.querySelector('[data-testid="allergens"]');
  return {
    ticked: [...section.querySelectorAll('[role="checkbox"][aria-checked="true"]')].map((box) => box.labels[0].textContent),
    vegan: section.querySelector('[role="switch"]').getAttribute("aria-checked"),
    suggestions: [...document.querySelectorAll('[data-testid="allergen-suggestions"] li')].map((li) => li.textContent),
  };`);

const cards = (app) => app.execute(`return [...document.querySelectorAll('[data-testid="recipe-card-title"]')].map((e) => e.textContent)`);

describe("an author marks the allergens of a recipe", () => {
  appForBlock(() => ({ display, member }), (started) => (app = started));
  let saved;

  test("ticks Milch, takes over the suggestion for the flour and saves; the detail says what it contains", async () => {
    await load(app, "/recipes/new");
    await waitForPage(app, { path: "/recipes/new", route: "/recipes/new", member: true }, "the editor");
    await typeInto(app, "#title", MARKED);
    await typeInto(app, 'input[aria-label="Zutat"]', "Butter");
    await clickText(app, "button", "Zutat hinzufügen");
    await app.execute(`[...document.querySelectorAll('input[aria-label="Zutat"]')].at(-1).setAttribute("data-test-last", "")`);
    await typeInto(app, 'input[data-test-last]', "Weizenmehl");
    await typeInto(app, 'textarea[aria-label="Schritt 1 Anleitung"]', "Butter schmelzen, Mehl einrühren.");

    const suggested = await waitFor(async () => {
      const shown = await sectionShown(app);
      return shown.suggestions.length === 2 && shown;
    }, { what: "the suggestions" });
    assert.deepEqual(suggested, {
      ticked: [],
      vegan: "false",
      suggestions: ["Vorschlag: Glutenhaltiges Getreide (Weizenmehl)", "Vorschlag: Milch (Butter)"],
    });

    await app.click(await app.find("#allergen-milk"));
    await waitFor(async () => (await sectionShown(app)).suggestions.length === 1, { what: "Milch no longer suggested" });
    await clickText(app, '[data-testid="allergen-suggestions"] button', "Vorschlag übernehmen");
    assert.deepEqual(await sectionShown(app), { ticked: ["Glutenhaltiges Getreide", "Milch"], vegan: "false", suggestions: [] });
    await app.execute(`document.querySelector('[data-testid="allergens"]').scrollIntoView({ block: "center" })`);
    await saveScreenshot(app, "allergens-editor.png");

    await clickText(app, 'form button[type="submit"]', "Rezept speichern");
    const page = await waitFor(async () => {
      const s = await pageState(app);
      return /^\/recipes\/[0-9a-f-]{36}$/.test(s.path) && s.route === "/recipes/:id" && s;
    }, { what: "the new recipe's detail" });
    saved = page.path.slice("/recipes/".length);

    const line = await waitFor(() => app.execute(`return document.querySelector('[data-testid="recipe-allergens"]')?.textContent ?? null`),
      { what: "the allergen line" });
    assert.equal(line, "Enthält: Glutenhaltiges Getreide, Milch");
    await saveScreenshot(app, "allergens-detail.png");

    const row = await api(emu.url, { path: "/rest/v1/recipes", query: [["select", SELECT.recipeDetail], ["id", `eq.${saved}`]], headers: { Accept: "application/vnd.pgrst.object+json" } });
    assert.equal(row.status, 200, row.text);
    assert.deepEqual([[...row.json.allergens].sort(), row.json.is_vegan], [["gluten", "milk"], false]);
  });

  test("\"Ohne Milch\" in the browser hides that recipe and keeps one without milk", async () => {
    await createRecipe(emu.url, member, { title: UNMARKED, ingredients: [[1, "Stk", "Zucchini"]] });
    await load(app, "/");
    await waitForPage(app, { path: "/", route: "/" }, "the browser");
    await sendKeysTo(app, "[data-search-input]", WORD);
    await waitFor(async () => (await cards(app)).length === 2, { what: "both recipes found" });
    assert.deepEqual((await cards(app)).sort(), [MARKED, UNMARKED].sort());

    await app.click(await app.find('[data-testid="allergen-filter-toggle"]'));
    await clickText(app, '[aria-label="Ohne Allergene"] button', "Milch");
    await waitFor(async () => JSON.stringify(await cards(app)) === JSON.stringify([UNMARKED]), { what: "the recipe with milk hidden" });
    assert.equal(await app.execute(`return document.querySelector('[data-testid="allergen-filter-toggle"]').textContent`), "Ohne Milch");
    await saveScreenshot(app, "allergens-browser.png");

    // Leaving milk in again brings the recipe back.
    await clickText(app, '[aria-label="Ohne Allergene"] button', "Milch");
    await waitFor(async () => (await cards(app)).length === 2, { what: "both recipes again" });
  });
});
