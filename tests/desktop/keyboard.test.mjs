// The keyboard in the real window: Tab walks the header in document order
// into the screen and Shift+Tab walks back, for a visitor and for a signed-in
// member, with real key presses (xdotool). The header's new-recipe link and
// the user menu swap in their full controls as the focus first reaches them;
// neither may hold the focus.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";
import { findWindows, sendKeys, startDisplay, waitFor } from "./webdriver.mjs";
import { appForBlock, DEMO_MEMBERS } from "./interface.mjs";

let display;
before(async () => {
  display = await startDisplay();
});
after(async () => {
  await display?.stop();
});

// What names the focused element: its test id, else its link target, else
// its tag; "main:" before it when it is in the screen below the header.
const FOCUSED = `
  const el = document.activeElement;
  if (!el || el === document.body) return "(page)";
  const name = el.dataset.testid ?? el.getAttribute("href") ?? el.tagName.toLowerCase();
  return el.closest("main") ? "main:" + name : name;`;

/** Presses `key` once for each name in `order`, checking after each press that the focus has come to that element. */
async function press(app, key, order, seen) {
  const [window] = await findWindows(display);
  for (const want of order) {
    await sendKeys(display, window, key);
    let now;
    try {
      await waitFor(async () => (now = await app.execute(FOCUSED)) === want, { timeout: 3000, what: `${key} to ${want}` });
    } catch {
      assert.fail(`after ${seen.join(" → ")}, ${key} left the focus on ${now} instead of ${want}`);
    }
    seen.push(want);
  }
}

/**
 * From the header's logo link, Tab through the header into the screen and
 * Shift+Tab back to the logo, twice: the second round passes over the
 * controls that the first swapped in.
 */
async function walkHeader(app, header) {
  await app.execute(`document.querySelector('header a[href="/"]').focus()`);
  assert.equal(await app.execute(FOCUSED), header[0]);
  const seen = [header[0]];
  await press(app, "Tab", header.slice(1), seen);
  // The next Tab leaves the header for the screen.
  const [window] = await findWindows(display);
  await sendKeys(display, window, "Tab");
  let inScreen;
  try {
    inScreen = await waitFor(async () => {
      const now = await app.execute(FOCUSED);
      return now.startsWith("main:") && now;
    }, { timeout: 3000, what: "Tab into the screen" });
  } catch {
    assert.fail(`after ${seen.join(" → ")}, Tab left the focus on ${await app.execute(FOCUSED)} instead of the screen`);
  }
  seen.push(inScreen);
  const back = [...header].reverse();
  await press(app, "shift+Tab", back, seen);
  // Once more over the controls that the first round swapped in.
  await press(app, "Tab", [...header.slice(1), inScreen], seen);
  await press(app, "shift+Tab", back, seen);
}

describe("visitor", () => {
  let app;
  appForBlock(() => ({ display }), (started) => (app = started));

  test("Tab walks the header into the screen and Shift+Tab walks back", async () => {
    await walkHeader(app, ["/", "plan-link", "sign-in-button"]);
  });
});

describe("member", () => {
  let app;
  appForBlock(() => ({ display, member: DEMO_MEMBERS.anna }), (started) => (app = started));

  test("Tab walks the header past the new-recipe link and the user menu, and Shift+Tab walks back", async () => {
    await walkHeader(app, ["/", "plan-link", "new-recipe-button", "user-menu-trigger"]);
  });
});
