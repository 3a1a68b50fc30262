// The menu bar speaks the interface's language: its German menus and items
// are reached by their mnemonics (Alt+letter, then the item's letter) and
// do what they did before, and "Über Kellenglanz" shows the about dialog
// with the emblem. Saves the dialog as about.png in the results folder.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { join } from "node:path";
import { promisify } from "node:util";
import { exitWithin, findWindows, sendKeys, sleep, spawnApp, startDisplay, waitFor, waitForWindow } from "./webdriver.mjs";
import { RESULTS } from "./interface.mjs";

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
