// The recipe detail in the real window, against the test run's emulator: a
// visitor's view, scaling the ingredients, a member's favourite (kept after a
// reload, given back when the service refuses), writing and deleting a
// comment, and the owner deleting a recipe. Journeys that write use a fresh
// member and recipes of its own; the demo data is only read.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";
import { startDisplay, waitFor } from "./webdriver.mjs";
import {
  appForBlock, api, chooseServings, createRecipe as createRecipeOverHttp, newMember, openRecipe, pageState,
  saveScreenshot, sharedEmulator, typeInto, waitForNoDialog, waitForPage,
} from "./interface.mjs";

let emulator;
let display;
let author;

/** Creates a recipe of `member` over HTTP; gives its id. */
const createRecipe = (member, recipe) => createRecipeOverHttp(emulator.url, member, recipe);

/** Reads a table with the service key, past every access rule. */
function serviceRead(path, query) {
  return api(emulator.url, { path, query, token: emulator.serviceKey, headers: { apikey: emulator.serviceKey } });
}

/** What the detail shows: title, favourite button, count, comment form, owner actions, ingredient lines. */
function detailState(app) {
  return app.execute(`
    const q = (s) => document.querySelector(s);
    const fav = q('[data-testid="favorite-button"]');
    return {
      title: q("main h1")?.textContent ?? null,
      favorite: fav ? fav.dataset.favorited : null,
      favoriteLabel: fav?.getAttribute("aria-label") ?? null,
      count: q('[data-testid="favorite-count"]')?.textContent ?? null,
      comments: Boolean(q('[data-testid="comments-section"]')),
      commentForm: Boolean(q('[data-testid="comment-input"]')),
      edit: Boolean(q('[data-testid="edit-recipe"]')),
      delete: Boolean(q('[data-testid="delete-recipe"]')),
      servings: q('[data-slot="number-stepper-value"]')?.textContent ?? null,
      lines: [...document.querySelectorAll('[data-testid="ingredient-line"]')]
        .map((line) => [...line.children].map((cell) => cell.textContent).join(" ").trim()),
    };`);
}

/** Waits for the open dialog to finish opening, then presses its destructive button. */
async function confirmDialog(app) {
  await waitFor(() => app.execute(`
    const d = document.querySelector('[role="dialog"][data-state="open"]');
    return d && d.getAnimations({ subtree: true }).length === 0;`), { what: "the open dialog" });
  await app.click(await app.find('[role="dialog"] button[data-variant="destructive"]'));
}

/** Records every change of the favourite button's mark and the count, from now on. */
function watchFavorite(app) {
  return app.execute(`
    window.__favorite = [];
    const read = () => [document.querySelector('[data-testid="favorite-button"]')?.dataset.favorited,
                        document.querySelector('[data-testid="favorite-count"]')?.textContent];
    let last = JSON.stringify(read());
    window.__favoriteWatch?.disconnect();
    window.__favoriteWatch = new MutationObserver(() => {
      const now = read();
      if (JSON.stringify(now) !== last) { last = JSON.stringify(now); window.__favorite.push(now); }
    });
    window.__favoriteWatch.observe(document.querySelector("main"), { subtree: true, attributes: true, childList: true, characterData: true });`);
}

before(async () => {
  emulator = await sharedEmulator();
  assert.ok(emulator.serviceKey, "the test run's emulator keys are readable");
  display = await startDisplay();
  author = await newMember(emulator.url);
});
after(async () => {
  await display?.stop();
});

describe("visitor", () => {
  let app;
  appForBlock(() => ({ display }), (started) => (app = started));

  test("a seeded recipe shows without favourite button, comments or the author's actions", async () => {
    const seeded = await api(emulator.url, { path: "/rest/v1/recipes", query: [["select", "id,title"], ["order", "created_at.asc"], ["limit", "1"]] });
    const [{ id, title }] = seeded.json;
    assert.equal(await openRecipe(app, id), "recipe-detail");
    const s = await detailState(app);
    assert.equal(s.title, title);
    assert.deepEqual([s.favorite, s.comments, s.commentForm, s.edit, s.delete], [null, false, false, false, false]);
    assert.ok(await app.execute(`return Boolean(document.querySelector('main button[aria-label="Zurück"]'))`));
  });

  test("250 g at 4 servings shows 1 kg at 16 servings and 62,5 g at 1", async () => {
    const id = await createRecipe(author, {
      title: "Pfannkuchen",
      ingredients: [[250, "g", "Mehl"], [null, null, "Salz"], [0.5, "l", "Milch"], [1, "Packung", "Vanillezucker"]],
    });
    await openRecipe(app, id);
    assert.deepEqual((await detailState(app)).lines, ["250 g Mehl", "Salz", "500 ml Milch", "1 Packung Vanillezucker"]);
    // A unit longer than its column pushes the names aside instead of running into them.
    const overlaps = await app.execute(`
      const text = (el) => { const r = document.createRange(); r.selectNodeContents(el); return r.getBoundingClientRect(); };
      return [...document.querySelectorAll('[data-testid="ingredient-line"]')].filter((line) =>
        text(line.querySelector('[data-testid="ingredient-unit"]')).right >
        text(line.querySelector('[data-testid="ingredient-name"]')).left).length;`);
    assert.equal(overlaps, 0);
    assert.equal((await detailState(app)).servings, "4");

    await chooseServings(app, 16);
    assert.deepEqual((await detailState(app)).lines, ["1 kg Mehl", "Salz", "2 l Milch", "4 Packung Vanillezucker"]);

    await chooseServings(app, 1);
    assert.deepEqual((await detailState(app)).lines, ["62,5 g Mehl", "Salz", "125 ml Milch", "0,25 Packung Vanillezucker"]);
    assert.equal(await app.execute(`return document.querySelector('button[aria-label="Portionen verringern"]').disabled`), true);
  });
});

describe("member", () => {
  let app;
  appForBlock(() => ({ display, member: author }), (started) => (app = started));

  test("marking a favourite fills the heart and raises the count at once; both stay after a reload", async () => {
    const id = await createRecipe(author, { title: "Favoritensuppe", ingredients: [[1, "l", "Brühe"]] });
    await openRecipe(app, id);
    const before = await detailState(app);
    assert.deepEqual([before.favorite, before.favoriteLabel, before.count], ["false", "Als Favorit merken", "0"]);
    // Only the owner of a recipe sees its actions.
    assert.deepEqual([before.edit, before.delete, before.commentForm], [true, true, true]);

    await watchFavorite(app);
    await app.click(await app.find('[data-testid="favorite-button"]'));
    await waitFor(async () => {
      const rows = await serviceRead("/rest/v1/favorites", [["select", "user_id"], ["recipe_id", `eq.${id}`]]);
      return rows.json.length === 1 && rows.json[0].user_id === author.id;
    }, { what: "the stored favourite" });
    // One change only, straight to the marked state: it never went back.
    assert.deepEqual(await app.execute("return window.__favorite"), [["true", "1"]]);
    assert.equal((await detailState(app)).favoriteLabel, "Favorit entfernen");

    assert.equal(await openRecipe(app, id), "recipe-detail");
    const reloaded = await detailState(app);
    assert.deepEqual([reloaded.favorite, reloaded.count], ["true", "1"]);
    await saveScreenshot(app, "recipe-detail.png");
  });

  test("when the service refuses the mark, heart and count go back", async () => {
    const id = await createRecipe(author, { title: "Verschwindet gleich" });
    await openRecipe(app, id);
    assert.deepEqual((await detailState(app)).favorite, "false");
    // Gone from the service while the page still shows it: the mark is refused.
    const removal = await api(emulator.url, {
      method: "DELETE", path: "/rest/v1/recipes", query: [["id", `eq.${id}`]],
      token: emulator.serviceKey, headers: { apikey: emulator.serviceKey },
    });
    assert.equal(removal.status, 204, removal.text);

    await watchFavorite(app);
    await app.click(await app.find('[data-testid="favorite-button"]'));
    await waitFor(async () => (await app.execute("return window.__favorite")).length >= 2, { what: "the mark and its rollback" });
    assert.deepEqual(await app.execute("return window.__favorite"), [["true", "1"], ["false", "0"]]);
    const s = await detailState(app);
    assert.deepEqual([s.favorite, s.favoriteLabel, s.count], ["false", "Als Favorit merken", "0"]);
    assert.deepEqual((await pageState(app)).toasts, []);
  });

  test("a member writes a comment and deletes it again", async () => {
    const id = await createRecipe(author, { title: "Kommentarsalat" });
    await openRecipe(app, id);
    await waitFor(() => app.execute(`return document.querySelector('[data-testid="comments-section"] h2')?.textContent === "Kommentare (0)"`),
      { what: "the empty comments" });

    await typeInto(app, '[data-testid="comment-input"]', "  Sehr lecker!  ");
    await app.click(await app.find('[data-testid="comment-send"]'));
    const shown = await waitFor(() => app.execute(`
      const c = document.querySelector('[data-testid="comment"]');
      const input = document.querySelector('[data-testid="comment-input"]');
      return c && input.value === "" && {
        content: c.querySelector('[data-testid="comment-content"]').textContent,
        author: c.querySelector('[data-testid="comment-author"]').textContent,
        age: c.querySelector('[data-testid="comment-age"]').textContent,
        heading: document.querySelector('[data-testid="comments-section"] h2').textContent };`), { what: "the new comment" });
    assert.deepEqual(shown, { content: "Sehr lecker!", author: "Test Mitglied", age: "gerade eben", heading: "Kommentare (1)" });
    const stored = await serviceRead("/rest/v1/comments", [["select", "content,author_id"], ["recipe_id", `eq.${id}`]]);
    assert.deepEqual(stored.json, [{ content: "Sehr lecker!", author_id: author.id }]);

    await app.click(await app.find('[data-testid="comment-delete"]'));
    await confirmDialog(app);
    await waitForNoDialog(app);
    await waitFor(() => app.execute(`return !document.querySelector('[data-testid="comment"]')`), { what: "the comment gone" });
    await waitFor(async () => (await serviceRead("/rest/v1/comments", [["select", "id"], ["recipe_id", `eq.${id}`]])).json.length === 0,
      { what: "the comment deleted in the service" });
  });

  test("the owner deletes a recipe, lands on /, and stepping back shows 'Rezept nicht gefunden.'", async () => {
    const id = await createRecipe(author, { title: "Wird gelöscht" });
    await openRecipe(app, id);
    await app.click(await app.find('[data-testid="delete-recipe"]'));
    await confirmDialog(app);
    await waitForPage(app, { path: "/", route: "/" }, "/ after deleting");
    const left = await serviceRead("/rest/v1/recipes", [["select", "id"], ["id", `eq.${id}`]]);
    assert.deepEqual(left.json, []);

    await app.execute("history.back()");
    await waitForPage(app, { path: `/recipes/${id}`, route: "/recipes/:id" }, "the deleted recipe's page");
    const text = await waitFor(() => app.execute(`return document.querySelector('[data-testid="recipe-not-found"]')?.textContent`),
      { what: "the not-found text" });
    assert.equal(text, "Rezept nicht gefunden.");
  });
});
