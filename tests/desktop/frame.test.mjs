// The interface's frame in the real window, against the emulator with demo
// data: the start-up wait, the header for visitors and members, signing in
// and out through the header, the member-only guard on a page load, routing
// on the application scheme, the global shortcuts, and a member who stays
// signed in across a restart. Saves screenshots of the header at 1200 x 800.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";
import {
  startDisplay, newDataHome, findWindows, sendKeys, elementRef, waitFor, sleep,
} from "./webdriver.mjs";
import {
  appForBlock, ORIGIN, DEMO_MEMBERS, pageState as state, waitForPage as waitForState, load, signInThroughForm,
  openUserMenu, clickMenuEntry, saveScreenshot as saveWindow, recordKeys, waitForKey,
} from "./interface.mjs";

const ANNA = DEMO_MEMBERS.anna;
const MENU = ["Info", "|", "Profil bearbeiten", "Passwort ändern", "|", "Account löschen", "Abmelden"];

const signIn = (app) => signInThroughForm(app, ANNA);

/** Saves the 1200 x 800 window as a PNG in the results folder. */
async function saveScreenshot(app, name) {
  const rect = await app.windowRect();
  assert.deepEqual([rect.width, rect.height], [1200, 800]);
  return saveWindow(app, name);
}

/**
 * Starts the interface once more inside the running page, into a new root
 * element, and records every element drawn straight into that root, in
 * order, until the header is there. The script is the page's own, loaded
 * again under another address so that it runs anew.
 */
function restartInterface(app) {
  return app.executeAsync(`
    const done = arguments[arguments.length - 1];
    const src = document.querySelector('script[type="module"]').getAttribute("src");
    const old = document.getElementById("root");
    old.removeAttribute("id");
    old.hidden = true;
    const root = document.createElement("div");
    root.id = "root";
    document.body.prepend(root);
    const drawn = [];
    new MutationObserver((records) => {
      for (const r of records) for (const n of r.addedNodes) drawn.push(n.textContent);
    }).observe(root, { childList: true });
    const finish = () => done({ drawn, header: root.querySelector("header")?.textContent ?? null });
    import(src + "?again=" + Date.now()).then(() => {
      const end = Date.now() + 10000;
      const poll = () => {
        if (root.querySelector("header [data-testid='sign-in-button'], header [data-testid='user-menu-trigger']") || Date.now() > end) finish();
        else setTimeout(poll, 20);
      };
      poll();
    }, (e) => done({ error: String(e) }));`);
}

let display;
before(async () => {
  display = await startDisplay();
});
after(async () => {
  await display?.stop();
});

describe("visitor", () => {
  let app;
  appForBlock(() => ({ display, start: null }), (started) => (app = started));

  test("the app starts on / with the sign-in button in the header", async () => {
    const s = await waitForState(app, { path: "/", signIn: true }, "the visitor's header");
    assert.equal(s.member, false);
    assert.equal(s.route, "/");
    assert.equal(await app.url(), `${ORIGIN}/`);
    const header = await app.execute(`
      const h = document.querySelector("header");
      const logo = h.querySelector('a[href="/"] img');
      const button = h.querySelector('[data-testid="sign-in-button"]');
      return { title: h.querySelector('[data-testid="product-title"]').textContent,
               logo: logo.getAttribute("src"), alt: logo.alt, loaded: logo.complete && logo.naturalWidth > 0,
               file: logo.currentSrc.split("/").pop(), drawnFrom: [logo.naturalWidth, logo.naturalHeight],
               logoHeight: logo.getBoundingClientRect().height,
               button: button.textContent, href: button.getAttribute("href"),
               buttonBg: getComputedStyle(button).backgroundColor,
               headerHeight: h.getBoundingClientRect().height, position: getComputedStyle(h).position };`);
    assert.deepEqual(header, {
      title: "Kellenglanz", logo: "/logo-compact.png", alt: "", loaded: true, logoHeight: 32,
      file: "logo-compact-32.png", drawnFrom: [32, 32],
      button: "Anmelden", href: "/login", buttonBg: "rgb(255, 136, 0)", headerHeight: 57, position: "sticky",
    });
    await saveScreenshot(app, "header-visitor.png");
  });

  test("the content column is 64rem wide and centred in a 1200px window", async () => {
    const rect = await app.windowRect();
    assert.equal(rect.width, 1200);
    const column = await app.execute(`
      const r = (s) => { const b = document.querySelector(s).getBoundingClientRect(); return [Math.round(b.left), Math.round(b.width)]; };
      return { header: r('[data-testid="header-column"]'), main: r("main"), viewport: document.documentElement.clientWidth };`);
    const left = (column.viewport - 1024) / 2;
    assert.deepEqual(column.header, [left, 1024]);
    assert.deepEqual(column.main, [left, 1024]);
  });

  test("a start draws 'Laden...' first and then the header", async () => {
    const run = await restartInterface(app);
    assert.equal(run.error, undefined, run.error);
    assert.equal(run.drawn[0], "Laden...", JSON.stringify(run.drawn));
    assert.match(run.header ?? "", /Anmelden$/);
    await app.execute(`document.getElementById("root").remove(); const o = document.querySelector("body > div[hidden]"); o.hidden = false; o.id = "root";`);
  });

  test("/recipes/new loaded while signed out lands on /login; stepping back is sent there again", async () => {
    await load(app, "/recipes/new");
    await waitForState(app, { path: "/login", loginForm: true, signIn: true }, "/login after /recipes/new");
    assert.equal(await app.url(), `${ORIGIN}/login`);
    // The interface's own way back (the screens' back buttons and Escape).
    await app.execute(`
      window.__steps = [];
      addEventListener("popstate", () => window.__steps.push(location.pathname), { capture: true });
      history.back();`);
    await waitFor(async () => (await app.execute("return window.__steps.length")) > 0, { what: "the step back" });
    await waitForState(app, { path: "/login", loginForm: true }, "/login again after stepping back");
    assert.deepEqual(await app.execute("return window.__steps"), ["/recipes/new"]);
  });

  test("a path that is in no route leads to /", async () => {
    await load(app, "/no/such/place");
    await waitForState(app, { path: "/", route: "/" }, "/ after an unknown path");
  });

  test("Ctrl+N does nothing for a visitor", async () => {
    const [window] = await findWindows(display);
    // Ctrl+N is the menu's "Neues Rezept", which hands the page its command.
    await app.execute(`window.__newRecipeCommands = 0;
      addEventListener("kellenglanz:new-recipe", () => window.__newRecipeCommands++);`);
    await sendKeys(display, window, "ctrl+n");
    // The command reached the page, whose frame acts on it at once.
    await waitFor(async () => (await app.execute("return window.__newRecipeCommands")) === 1,
      { what: "the menu's new-recipe command in the page" });
    await sleep(300);
    const s = await state(app);
    assert.equal(s.path, "/");
  });
});

describe("member", () => {
  const dataHome = newDataHome();
  let app;
  const block = appForBlock(() => ({ display, dataHome }), (started) => (app = started));

  test("a demo member signs in; the header shows the new-recipe button and the user menu", async () => {
    await signIn(app);
    const header = await waitFor(() => app.execute(`
      const h = document.querySelector("header");
      const add = h.querySelector('[data-testid="new-recipe-button"]');
      const initials = h.querySelector('[data-slot="member-avatar-initials"]');
      return initials && initials.textContent !== "?" && {
        add: add.textContent, href: add.getAttribute("href"), icon: Boolean(add.querySelector("svg")),
        initials: initials.textContent, signIn: Boolean(h.querySelector('[data-testid="sign-in-button"]')) };`),
    { what: "the member's profile in the header" });
    assert.deepEqual(header, { add: "Neu", href: "/recipes/new", icon: true, initials: ANNA.initials, signIn: false });
    await saveScreenshot(app, "header.png");
  });

  test("the new-recipe button's tooltip shows at once on hover", async () => {
    const add = await app.find('[data-testid="new-recipe-button"]');
    await app.performActions([{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: [
      { type: "pointerMove", origin: elementRef(add), x: 0, y: 0 },
    ] }]);
    const tip = await waitFor(() => app.execute(`return document.querySelector('[role="tooltip"]')?.textContent`),
      { timeout: 2000, what: "the tooltip" });
    assert.equal(tip, "Strg+N");
    await app.performActions([{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: [
      { type: "pointerMove", origin: "viewport", x: 5, y: 400 },
    ] }]);
  });

  test("the user menu lists its five entries in order", async () => {
    assert.deepEqual(await openUserMenu(app), MENU);
    await clickMenuEntry(app, "Info");
    await waitForState(app, { path: "/info", route: "/info" }, "/info from the menu");
  });

  test("the account deletion dialog opens from the menu and cancels without a trace", async () => {
    await openUserMenu(app);
    await clickMenuEntry(app, "Account löschen");
    const dialog = await waitFor(() => app.execute(`
      const d = document.querySelector('[role="dialog"]');
      return d && { title: d.querySelector("h2")?.textContent, buttons: [...d.querySelectorAll("button")].map((b) => b.textContent) };`),
    { what: "the deletion dialog" });
    assert.deepEqual(dialog, { title: "Account löschen", buttons: ["Abbrechen", "Endgültig löschen", "Schließen"] });
    await app.click(await app.find('[role="dialog"] button[data-variant="outline"]'));
    await waitFor(async () => !(await app.execute(`return document.querySelector('[role="dialog"]')`)), { what: "the dialog to close" });
    // The page takes pointer input again: the header's link still works.
    assert.notEqual(await app.execute("return getComputedStyle(document.body).pointerEvents"), "none");
    await app.click(await app.find('header a[href="/"]'));
    await waitForState(app, { path: "/", member: true }, "/ after the dialog");
  });

  test("member-only paths load directly on the application scheme", async () => {
    await load(app, "/profile/edit");
    await waitForState(app, { path: "/profile/edit", route: "/profile/edit", member: true }, "/profile/edit");
    await load(app, "/recipes/abc/edit");
    await waitForState(app, { path: "/recipes/abc/edit", route: "/recipes/:id/edit" }, "/recipes/abc/edit");
  });

  test("Ctrl+N opens the editor; Ctrl+F leaves a screen without search field alone", async () => {
    await load(app, "/info");
    await waitForState(app, { path: "/info", member: true }, "/info");
    const [window] = await findWindows(display);
    await sendKeys(display, window, "ctrl+n");
    await waitForState(app, { path: "/recipes/new", route: "/recipes/new" }, "the editor after Ctrl+N");
    const focused = await app.execute("return document.activeElement === document.body ? 'body' : document.activeElement.outerHTML");
    await recordKeys(app);
    await sendKeys(display, window, "ctrl+f");
    await waitForKey(app, "ctrl+f");
    await sleep(300);
    assert.equal((await state(app)).path, "/recipes/new");
    assert.equal(await app.execute("return document.activeElement === document.body ? 'body' : document.activeElement.outerHTML"), focused);
  });

  test("Ctrl+F puts the cursor into the screen's search field, also from another field", async () => {
    await app.execute(`
      const other = document.createElement("input"); other.id = "other-field";
      const search = document.createElement("input"); search.id = "search-field"; search.setAttribute("data-search-input", "");
      document.querySelector("main").append(other, search);
      other.focus();`);
    const [window] = await findWindows(display);
    await sendKeys(display, window, "ctrl+f");
    await waitFor(async () => (await app.execute("return document.activeElement.id")) === "search-field",
      { timeout: 3000, what: "the focus in the search field" });
    // With the focus in the search field, Ctrl+N goes to the menu's "Neues Rezept"
    // (menu.test.mjs shows it opening the editor from the browser's field); here,
    // on the editor already, the field keeps the focus.
    await sendKeys(display, window, "ctrl+n");
    await sleep(300);
    assert.equal((await state(app)).path, "/recipes/new");
    assert.equal(await app.execute("return document.activeElement.id"), "search-field");
    await app.execute(`document.getElementById("other-field").remove(); document.getElementById("search-field").remove();`);
  });

  test("a start with a stored session draws 'Laden...' first and then the member's header", async () => {
    await load(app, "/");
    await waitForState(app, { path: "/", member: true }, "the member's header");
    const run = await restartInterface(app);
    assert.equal(run.error, undefined, run.error);
    assert.equal(run.drawn[0], "Laden...", JSON.stringify(run.drawn));
    assert.match(run.header ?? "", /Neu/);
    await load(app, "/");
  });

  test("after quitting and starting again the member is still signed in", async () => {
    await waitForState(app, { path: "/", member: true }, "the member's header");
    await app.closeWindow().catch(() => {});
    await block.restart();
    const s = await waitForState(app, { path: "/", member: true }, "the member's header after the restart");
    assert.equal(s.signIn, false);
  });

  test("signing out from the user menu brings back the sign-in button and stays on the page", async () => {
    await load(app, "/favorites");
    await waitForState(app, { path: "/favorites", member: true }, "/favorites");
    await openUserMenu(app);
    await clickMenuEntry(app, "Abmelden");
    const s = await waitForState(app, { signIn: true, member: false }, "the sign-in button after signing out");
    assert.equal(s.path, "/favorites");
    const stored = await app.execute(`return Object.keys(localStorage).filter((k) => k.endsWith("-auth-token"))`);
    assert.deepEqual(stored, []);
  });
});
