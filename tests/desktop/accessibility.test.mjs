// The accessibility engine (axe-core) over every screen and state in the
// real window, for a visitor and for the demo member: no serious or critical
// violation anywhere (nor the lower ones the interface has mended, see
// accessibilityViolations). Screens are loaded by their addresses; the
// states (a planned recipe counted in the header, the open user menu, the
// deletion dialog) are reached as a member reaches them. Each test lists what it found on every place it checked.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";
import { startDisplay, waitFor } from "./webdriver.mjs";
import {
  accessibilityViolations, api, appForBlock, clickMenuEntry, DEMO_MEMBERS, load, openUserMenu, sharedEmulator, waitForPage,
} from "./interface.mjs";

let display;
let recipe;
before(async () => {
  display = await startDisplay();
  const emulator = await sharedEmulator();
  const seeded = await api(emulator.url, { path: "/rest/v1/recipes", query: [["select", "id"], ["order", "created_at.asc"], ["limit", "1"]] });
  recipe = seeded.json[0].id;
});
after(async () => {
  await display?.stop();
});

/** Loads `path`, waits for the screen of `route` with nothing left loading, and returns what the engine finds. */
async function checkScreen(app, path, route) {
  await load(app, path);
  await waitForPage(app, { path, route, loading: false }, path);
  // Lists, pictures and texts that come from the backend are in.
  await waitFor(async () => !(await app.execute(`return document.querySelector("main")?.textContent.includes("Laden...")`)),
    { what: `${path} loaded` });
  return accessibilityViolations(app);
}

/** Checks each [path, route] and fails with everything found, by path. */
async function checkScreens(app, screens) {
  const found = {};
  for (const [path, route] of screens) {
    const violations = await checkScreen(app, path, route);
    if (violations.length) found[path] = violations;
  }
  assert.deepEqual(found, {});
}

const EVERYONE = () => [
  ["/", "/"],
  ["/favorites", "/favorites"],
  [`/recipes/${recipe}`, "/recipes/:id"],
  ["/plan", "/plan"],
  ["/info", "/info"],
];

describe("visitor", () => {
  let app;
  appForBlock(() => ({ display }), (started) => (app = started));

  test("every screen a visitor reaches", async () => {
    await checkScreens(app, [...EVERYONE(), ["/login", "/login"], ["/invite-code", "/invite-code"]]);
  });
});

describe("member", () => {
  let app;
  appForBlock(() => ({ display, member: DEMO_MEMBERS.anna }), (started) => (app = started));

  test("every screen a member reaches, with a recipe planned", async () => {
    await load(app, `/recipes/${recipe}`);
    await waitForPage(app, { route: "/recipes/:id", loading: false }, "the recipe");
    await app.click(await waitFor(() => app.find('[data-testid="add-to-plan"]').catch(() => null), { what: "Zum Kochplan" }));
    await waitFor(async () => (await app.execute(`return document.querySelector('[data-testid="plan-count"]')?.textContent`)) === "1",
      { what: "the planned recipe counted in the header" });
    await checkScreens(app, [
      ...EVERYONE(),
      ["/recipes/new", "/recipes/new"],
      [`/recipes/${recipe}/edit`, "/recipes/:id/edit"],
      ["/profile", "/profile"],
      ["/profile/edit", "/profile/edit"],
      ["/profile/change-password", "/profile/change-password"],
    ]);
  });

  test("the open user menu and the account deletion dialog", async () => {
    await load(app, "/");
    await waitForPage(app, { path: "/", member: true, loading: false }, "/");
    const found = {};
    await openUserMenu(app);
    // The open menu holds the focus and hides the page behind it from
    // assistive technology, its heading and its links included, until it closes.
    found.menu = (await accessibilityViolations(app)).filter((v) => !/^(aria-hidden-focus|page-has-heading-one): /.test(v));
    await clickMenuEntry(app, "Account löschen");
    await waitFor(() => app.execute(`return document.querySelector('[role="dialog"]')?.getAnimations({ subtree: true }).length === 0`),
      { what: "the deletion dialog" });
    found.dialog = await accessibilityViolations(app);
    assert.deepEqual(found, { menu: [], dialog: [] });
  });
});
