// The menu bar speaks the interface's language: its German menus and items
// are reached by their mnemonics (Alt+letter, then the item's letter) and
// do what they did before, and "Über Kellenglanz" shows the about dialog
// with the emblem. The items that ask the page ("Neues Rezept", "Drucken…",
// "Info") work by their keys and mnemonics in the member's window. Saves the
// dialog as about.png in the results folder.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { existsSync, rmSync } from "node:fs";
import { join } from "node:path";
import { promisify } from "node:util";
import { exitWithin, findWindows, sendKeys, sleep, spawnApp, startDisplay, tempDir, waitFor, waitForWindow } from "./webdriver.mjs";
import {
  api, appForBlock, DEMO_MEMBERS, load, pdfPages, RESULTS, sharedEmulator, waitForPage,
} from "./interface.mjs";

const exec = promisify(execFile);

let display;
before(async () => {
  display = await startDisplay();
});
after(async () => {
  await display?.stop();
});

const onDisplay = () => ({ ...process.env, DISPLAY: display.display });

/** Opens a menu by its mnemonic and activates an item by its own. */
async function chooseFromMenu(window, menuKey, itemKey) {
  await sendKeys(display, window, menuKey);
  await sleep(400); // the menu pops up and takes the keyboard
  await exec("xdotool", ["key", itemKey], { env: onDisplay() });
}

describe("menus and items by their German mnemonics", () => {
  const rows = [
    ["Datei › Fenster schließen", "alt+d", "s"],
    ["Fenster › Fenster schließen", "alt+f", "s"],
    ["Kellenglanz › Beenden", "alt+k", "b"],
  ];
  for (const [name, menuKey, itemKey] of rows) {
    test(`${name} ends the app with status 0`, async () => {
      const app = spawnApp({ display });
      try {
        const window = await waitForWindow(display, { app });
        await sleep(500);
        await chooseFromMenu(window, menuKey, itemKey);
        assert.deepEqual(await exitWithin(app), { code: 0, signal: null }, app.stderr());
      } finally {
        app.child.kill("SIGKILL");
      }
    });
  }
});

test("Kellenglanz › Über Kellenglanz shows the about dialog with the emblem", async () => {
  const app = spawnApp({ display });
  try {
    const window = await waitForWindow(display, { app });
    await sleep(500);
    await chooseFromMenu(window, "alt+k", "k");
    const dialog = await waitForWindow(display, { app, title: "Über Kellenglanz" });
    await sleep(500);
    const shot = join(RESULTS, "about.png");
    await exec("import", ["-window", dialog, shot], { env: onDisplay() });
    // The emblem's orange (#FF8C00) is nowhere else in the dialog.
    const { stdout } = await exec("convert", [shot, "-fuzz", "6%", "-fill", "black", "+opaque", "#FF8C00",
      "-fill", "white", "-opaque", "#FF8C00", "-format", "%[fx:mean*w*h]", "info:"]);
    assert.ok(Number(stdout) > 200, `orange pixels of the emblem in ${shot}: ${stdout}`);
    await sendKeys(display, dialog, "Escape");
    await waitFor(async () => (await findWindows(display, "Über Kellenglanz")).length === 0, { what: "the dialog to close" });
    await sendKeys(display, window, "ctrl+q");
    assert.deepEqual(await exitWithin(app), { code: 0, signal: null }, app.stderr());
  } finally {
    app.child.kill("SIGKILL");
  }
});

describe("items that ask the page, in the member's window", () => {
  const pdf = join(tempDir(), "printed.pdf");
  let app;
  let recipe;
  appForBlock(() => ({ display, member: DEMO_MEMBERS.anna, args: [`--print-to-pdf=${pdf}`] }), (started) => (app = started));
  before(async () => {
    const emulator = await sharedEmulator();
    const seeded = await api(emulator.url, { path: "/rest/v1/recipes", query: [["select", "id,title"], ["order", "created_at.asc"], ["limit", "1"]] });
    recipe = seeded.json[0];
  });
  const window = async () => (await findWindows(display))[0];

  test("Ctrl+N (Datei › Neues Rezept) opens the editor, also from the search field", async () => {
    await load(app, "/");
    await waitForPage(app, { path: "/", member: true, loading: false }, "/");
    await waitFor(() => app.execute(`const f = document.querySelector("[data-search-input]"); f?.focus(); return document.activeElement === f;`),
      { what: "the focus in the search field" });
    await sendKeys(display, await window(), "ctrl+n");
    await waitForPage(app, { path: "/recipes/new", route: "/recipes/new" }, "the editor after Ctrl+N");
  });

  test("Alt+D then N (Datei › Neues Rezept) opens the editor", async () => {
    await load(app, "/info");
    await waitForPage(app, { path: "/info", member: true }, "/info");
    await chooseFromMenu(await window(), "alt+d", "n");
    await waitForPage(app, { path: "/recipes/new", route: "/recipes/new" }, "the editor from the menu");
  });

  test("Alt+H then I (Hilfe › Info) shows the info screen", async () => {
    await load(app, "/plan");
    await waitForPage(app, { path: "/plan", member: true }, "/plan");
    await chooseFromMenu(await window(), "alt+h", "i");
    await waitForPage(app, { path: "/info", route: "/info" }, "/info from the menu");
  });

  test("Ctrl+P (Datei › Drucken…) prints the recipe as its print button does; Alt+D then D too", async () => {
    for (const keys of [["ctrl+p"], ["alt+d", "d"]]) {
      await load(app, `/recipes/${recipe.id}`);
      await waitForPage(app, { route: "/recipes/:id", loading: false }, "the recipe");
      await waitFor(() => app.execute(`return document.querySelector("main h1")?.textContent`), { what: "the recipe's title" });
      rmSync(pdf, { force: true });
      if (keys.length === 1) await sendKeys(display, await window(), keys[0]);
      else await chooseFromMenu(await window(), ...keys);
      await waitFor(() => existsSync(pdf), { what: `the PDF after ${keys.join(", ")}`, timeout: 30000 });
      assert.match(pdfPages(pdf)[0], new RegExp(recipe.title));
    }
  });

  test("Drucken… prints nothing on a screen without a print button", async () => {
    await load(app, "/info");
    await waitForPage(app, { path: "/info", route: "/info" }, "/info");
    rmSync(pdf, { force: true });
    await sendKeys(display, await window(), "ctrl+p");
    await sleep(1500);
    assert.equal(existsSync(pdf), false);
  });
});
