// Helpers for journeys through the interface in the real window (on top of
// webdriver.mjs): where the page is, typing, files, the user menu, printing,
// notifications, screenshots, and the test run's emulator for arranging and
// reading back data over HTTP.
//
//   const app = await startApp({ display });
//   await waitForPage(app, { path: "/", signIn: true }, "the visitor's start");
//   await signInThroughForm(app, DEMO_MEMBERS.anna);
//   await attachFile(app, 'input[type="file"]', "/path/to/photo.png");
//
// or one app for the tests of a describe block, started and stopped by its hooks:
//
//   let app;
//   appForBlock(() => ({ display, member: DEMO_MEMBERS.anna }), (started) => (app = started));
//
// Every screen's outermost element carries the route pattern it serves as
// `data-route` ("/", "/favorites", "/recipes/:id", ...); `pageState` reports it.
//
// Journeys that write (new members, recipes, favourites, comments, deletions)
// arrange their own data: a fresh member from `newMember` and recipes of
// their own, so that the demo data other journeys read stays as seeded.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";
import { after, before } from "node:test";
import { elementRef, findWindows, startApp, tempDir, waitFor } from "./webdriver.mjs";

import { api } from "../emulator/helpers.mjs";

export { api, newMember, sharedEmulator, signIn as signInOverHttp, SELECT, SINGLE, upload } from "../emulator/helpers.mjs";

export const ORIGIN = "kellenglanz://app";

/** The seeded members (local demo data only). */
export const DEMO_MEMBERS = {
  anna: { email: "anna@kellenglanz.test", password: "KellenDemo1", name: "Anna Beispiel", initials: "AB" },
  ben: { email: "ben@kellenglanz.test", password: "KellenDemo2", name: "Ben Muster", initials: "BM" },
  clara: { email: "clara@kellenglanz.test", password: "KellenDemo3", name: "Clara Probe", initials: "CP" },
};

/** Folder for screenshots and other result files of the desktop tests. */
export const RESULTS = process.env.KG_RESULTS ?? tempDir("kg-desktop-results-");
mkdirSync(RESULTS, { recursive: true });

/** The WebDriver id of an element reference. */
export const idOf = (element) => Object.values(elementRef(element))[0];

/**
 * What the page shows right now: path, whether the start-up wait or the
 * header is shown, which header buttons, the route of the screen shown, the
 * login form, and the texts of the notifications on screen.
 */
export function pageState(app) {
  return app.execute(`
    const q = (s) => document.querySelector(s);
    return {
      path: location.pathname,
      loading: Boolean(q('[data-testid="loading-screen"]')),
      header: Boolean(q("header")),
      signIn: Boolean(q('[data-testid="sign-in-button"]')),
      member: Boolean(q('[data-testid="user-menu-trigger"]')),
      route: q("main [data-route]")?.dataset.route ?? null,
      loginForm: Boolean(q("form #email")),
      toasts: [...document.querySelectorAll("[data-sonner-toast] [data-title]")].map((t) => t.textContent),
    };`);
}

/** Waits until every field of `want` equals the page state; the error names the last state seen. */
export async function waitForPage(app, want, what, { timeout = 15000 } = {}) {
  let last;
  try {
    return await waitFor(async () => {
      last = await pageState(app);
      return Object.entries(want).every(([k, v]) => JSON.stringify(last[k]) === JSON.stringify(v)) && last;
    }, { what, timeout });
  } catch (e) {
    throw new Error(`${e.message}; last state ${JSON.stringify(last)}`);
  }
}

/** Waits for a notification with exactly this text; returns all texts shown then. */
export async function waitForToast(app, text, { timeout = 10000 } = {}) {
  return waitFor(async () => {
    const { toasts } = await pageState(app);
    return toasts.includes(text) && toasts;
  }, { what: `the notification "${text}"`, timeout });
}

/**
 * Replaces a field's text with `text`, as keys: select all, delete, type.
 * (WebDriver's own clear empties a field without telling the page, so a
 * screen that redraws before the first key puts its own value back.)
 */
export async function typeInto(app, css, text) {
  // A modifier stays held until the end of one sending: the rest goes in
  // another. On a busy machine the select-all is now and then lost, and the
  // backspace then takes one character only, so the field is checked empty
  // before the text goes in.
  for (let attempt = 1; ; attempt++) {
    await sendKeysTo(app, css, `${MODIFIER.ctrl}a`);
    await sendKeysTo(app, css, KEY.backspace);
    const left = await app.execute("return document.querySelector(arguments[0]).value ?? ''", css);
    if (left === "") break;
    if (attempt === 5) throw new Error(`${css} keeps "${left}" after select-all and backspace`);
  }
  await sendKeysTo(app, css, text);
}

/** Types keys into an element without clearing it first (WebDriver key codes allowed, e.g. "\uE007" Enter). */
export async function sendKeysTo(app, css, text) {
  const element = await app.find(css);
  await app.command("POST", `/element/${idOf(element)}/value`, { text });
}

export const KEY = { enter: "\uE007", escape: "\uE00C", tab: "\uE004", backspace: "\uE003" };

/**
 * Records from now on every key press that reaches the page, before its
 * own handlers see it, as "ctrl+n", "ctrl+shift+z", "a". With it a check
 * that a key changed nothing first sees that the key did arrive.
 */
export async function recordKeys(app) {
  await app.execute(`
    window.__keysSeen = [];
    if (!window.__keysRecorder) {
      window.__keysRecorder = (e) => {
        const mods = ["ctrl", "meta", "alt", "shift"].filter((m) => e[m + "Key"] && e.key.toLowerCase() !== (m === "ctrl" ? "control" : m));
        window.__keysSeen?.push([...mods, e.key.toLowerCase()].join("+"));
      };
      addEventListener("keydown", window.__keysRecorder, true);
    }`);
}

/** Waits until the page has received the key press `combo` (as recordKeys writes it). */
export function waitForKey(app, combo, timeout = 5000) {
  return waitFor(async () => (await app.execute("return window.__keysSeen ?? []")).includes(combo),
    { what: `the key press ${combo} to reach the page`, timeout });
}

/**
 * Chooses files in a file input as the native chooser would: WebKit's
 * automation fills the input from paths sent as keys, and the page gets its
 * change event. The input may be hidden behind a button.
 */
export async function attachFile(app, css, ...paths) {
  const element = await app.find(css);
  await app.command("POST", `/element/${idOf(element)}/value`, { text: paths.join("\n") });
}

/** Clicks the first element matching `css` whose text content is exactly `text`. */
export async function clickText(app, css, text) {
  const found = await app.execute(`
    document.querySelectorAll("[data-test-pick]").forEach((el) => el.removeAttribute("data-test-pick"));
    const el = [...document.querySelectorAll(arguments[0])].find((e) => e.textContent.trim() === arguments[1]);
    if (el) el.setAttribute("data-test-pick", "");
    return Boolean(el);`, css, text);
  assert.ok(found, `no ${css} reading "${text}"`);
  await app.click(await app.find("[data-test-pick]"));
}

/**
 * Pause after each click on an outside link: a person's pace. The shell
 * opens bursts of five outside links and then about one a second, so a
 * test clicking faster than a person would sees its later links refused.
 */
export const LINK_CLICK_PAUSE_MS = 500;

/** WebDriver's codes of the modifier keys. */
export const MODIFIER = { shift: "\uE008", ctrl: "\uE009", alt: "\uE00A", meta: "\uE03D" };

/**
 * A left click through WebDriver's pointer, with one modifier key of
 * MODIFIER (or none) held from before the pointer moves until after it is
 * released.
 */
export async function clickWithModifier(app, element, modifier) {
  const key = modifier && MODIFIER[modifier];
  const pause = { type: "pause", duration: 0 };
  await app.performActions([
    { type: "key", id: "keyboard", actions: [
      key ? { type: "keyDown", value: key } : pause, pause, pause, pause,
      key ? { type: "keyUp", value: key } : pause] },
    { type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: [
      pause,
      { type: "pointerMove", origin: elementRef(element), x: 0, y: 0 },
      { type: "pointerDown", button: 0 },
      { type: "pointerUp", button: 0 },
      pause] },
  ]);
}

/**
 * Creates a recipe of `member` over HTTP (the emulator at `base`); gives its
 * id. Ingredients are [amount, unit, name] rows, steps their texts.
 */
export async function createRecipe(base, member, { title, servings = 4, categoryId, ingredients = [], steps = ["Alles verrühren."] }) {
  const r = await api(base, {
    method: "POST",
    path: "/rest/v1/rpc/create_recipe_with_related",
    token: member.token,
    body: {
      p_title: title,
      p_servings: servings,
      ...(categoryId === undefined ? {} : { p_category_id: categoryId }),
      p_ingredients: ingredients.map(([amount, unit, name], sort_order) => ({ amount, unit, name, sort_order })),
      p_steps: steps.map((instruction, sort_order) => ({ instruction, sort_order })),
      p_tags: [],
      p_utensils: [],
    },
  });
  assert.equal(r.status, 200, r.text);
  return r.json;
}

/**
 * Starts the app before the tests of the enclosing describe block and stops
 * it after them. `options()` is read when the block starts, since the display
 * and members come from outer hooks: startApp's options, plus `start`, what
 * the first page must show (the visitor's "/" unless given; null waits for
 * nothing), and `member`, signed in through the form. `bind` receives the
 * running app, and again after `restart()`, which stops it and starts it with
 * the same options (keeping its data only if they name a `dataHome`).
 */
export function appForBlock(options, bind) {
  let launch;
  let app;
  const use = (started) => {
    app = started;
    bind(started);
    return started;
  };
  before(async () => {
    const { start = { path: "/", signIn: true }, member, ...rest } = options();
    launch = rest;
    use(await startApp(launch));
    if (start) await waitForPage(app, start, "the visitor's start");
    if (member) await signInThroughForm(app, member);
  });
  after(async () => {
    await app?.stop();
  });
  return {
    restart: async () => {
      await app.stop();
      return use(await startApp(launch));
    },
  };
}

/** Loads a path of the interface as a new page (the shell serves every path the start document). */
export async function load(app, path) {
  await app.command("POST", "/url", { url: `${ORIGIN}${path}` });
}

/** Signs in through the header's button and the sign-in form; ends on / with the member's header. */
export async function signInThroughForm(app, { email, password }) {
  await app.click(await app.find('[data-testid="sign-in-button"]'));
  await waitForPage(app, { path: "/login", loginForm: true }, "the sign-in form");
  await typeInto(app, "#email", email);
  await typeInto(app, "#password", password);
  await app.click(await app.find('form button[type="submit"]'));
  await waitForPage(app, { path: "/", member: true }, "the member's header");
}

/** Opens the user menu and returns its entries in order ("|" for a separator). */
export async function openUserMenu(app) {
  // A menu that is still closing keeps the page from taking pointer input.
  await waitFor(async () => !(await app.execute(`return document.querySelector('[role="menu"]')`)), { what: "no menu" });
  await app.click(await app.find('[data-testid="user-menu-trigger"]'));
  // Entries are listed once the menu has finished opening (it zooms in).
  return waitFor(() => app.execute(`
    const menu = document.querySelector('[role="menu"][data-state="open"]');
    return menu && menu.getAnimations({ subtree: true }).length === 0 &&
      [...menu.querySelectorAll('[role="menuitem"], [role="separator"]')]
        .map((el) => el.getAttribute("role") === "separator" ? "|" : el.textContent);`), { what: "the user menu" });
}

/** Chooses an entry of the open user menu by its text. */
export function clickMenuEntry(app, text) {
  return clickText(app, '[role="menu"] [role="menuitem"]', text);
}

/** Waits until no dialog is open and the page takes pointer input again. */
export async function waitForNoDialog(app) {
  await waitFor(async () => !(await app.execute(
    `return document.querySelector('[role="dialog"], [role="alertdialog"]') || getComputedStyle(document.body).pointerEvents === "none"`)),
  { what: "the dialog to close" });
}

/**
 * Saves what the window shows, menu bar included, as a PNG in RESULTS once
 * the page's pictures are decoded and two frames have been drawn since.
 * Returns the file's path.
 */
export async function saveScreenshot(app, name) {
  await app.executeAsync(`
    const done = arguments[arguments.length - 1];
    Promise.all([...document.images].map((img) => img.decode().catch(() => {})))
      .then(() => requestAnimationFrame(() => requestAnimationFrame(() => done())));`);
  const [window] = await findWindows(app.display);
  const file = join(RESULTS, name);
  execFileSync("import", ["-window", window, file], { env: { ...process.env, DISPLAY: app.display.display ?? app.display } });
  console.log(`screenshot: ${file}`);
  return file;
}

/** Loads a recipe's page and waits until the recipe (or the not-found text) is shown. */
export async function openRecipe(app, id) {
  await load(app, `/recipes/${id}`);
  await waitForPage(app, { path: `/recipes/${id}`, route: "/recipes/:id" }, `the page of ${id}`);
  return waitFor(() => app.execute(`
    return document.querySelector('[data-testid="recipe-detail"], [data-testid="recipe-not-found"]')?.dataset.testid;`),
  { what: `recipe ${id} loaded` });
}

/**
 * Types a number of servings into the first servings stepper inside `within`
 * as a reader would: press the value, replace the text, Enter; waits until
 * the stepper shows it.
 */
export async function chooseServings(app, servings, within = "main") {
  await app.click(await app.find(`${within} [data-slot="number-stepper-value"]`));
  await waitFor(() => app.execute(`return document.activeElement?.dataset.slot === "number-stepper-entry"`), { what: "the servings field" });
  await sendKeysTo(app, `${within} [data-slot="number-stepper-entry"]`, `${KEY.backspace.repeat(6)}${servings}${KEY.enter}`);
  await waitFor(() => app.execute(`return document.querySelector(arguments[0])?.textContent === arguments[1]`,
    `${within} [data-slot="number-stepper-value"]`, String(servings)), { what: `${servings} servings` });
}

/**
 * Clicks the first element matching `css` after scrolling it to the middle
 * of the window, clear of the sticky header above and the notifications in
 * the bottom corner.
 */
export async function clickCentered(app, css) {
  await app.execute(`document.querySelector(arguments[0]).scrollIntoView({ block: "center" })`, css);
  await app.click(await app.find(css));
}

/** The text of a printed PDF, page by page; ligatures (the font's "ﬄ" in "offline") as their letters. */
export function pdfPages(file) {
  const info = execFileSync("pdfinfo", [file], { encoding: "utf8" });
  const pages = Number(/^Pages:\s+(\d+)/m.exec(info)?.[1]);
  return Array.from({ length: pages }, (_, i) =>
    execFileSync("pdftotext", ["-f", String(i + 1), "-l", String(i + 1), "-layout", file, "-"], { encoding: "utf8" }).normalize("NFKC"));
}

/** Presses a print button and waits for the PDF the test build writes (whole, under its final name). */
export async function printInto(app, file, button) {
  rmSync(file, { force: true });
  await clickCentered(app, button);
  await waitFor(() => existsSync(file), { what: `the PDF ${file}`, timeout: 30000 });
  return pdfPages(file);
}

// Read on first use: only the accessibility tests need it.
let axeSource;

// What the accessibility engine's check fails on: every serious or critical
// violation, and these of lower impact that the interface has mended.
const ACCESSIBILITY_RULES = ["page-has-heading-one", "image-redundant-alt"];

/**
 * Runs the accessibility engine (axe-core) over the page as it stands and
 * returns its serious and critical violations, and those of the rules in
 * ACCESSIBILITY_RULES, as "rule: target: summary" lines (none is []). The
 * engine's source goes in through WebDriver's script execution, which the
 * page's content policy does not govern, once per page.
 */
export async function accessibilityViolations(app) {
  if (!(await app.execute("return typeof window.axe === 'object'"))) {
    axeSource ??= readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");
    await app.execute(`${axeSource}\nreturn true;`);
  }
  // Colours are judged once the page's transitions have ended (a button
  // becoming enabled fades in from half opacity), waiting at most 2 s for
  // them, since an endless animation would never end.
  return app.executeAsync(`
    const [rules, done] = arguments;
    const until = performance.now() + 2000;
    const check = () => axe.run(document, { resultTypes: ["violations"] }).then(
      (r) => done(r.violations.filter((v) => v.impact === "serious" || v.impact === "critical" || rules.includes(v.id))
        .flatMap((v) => v.nodes.map((n) => v.id + ": " + n.target.join(" ") + ": " + n.failureSummary.replace(/\\s+/g, " ")))),
      (e) => done(["axe failed: " + e]));
    const settle = () => document.getAnimations().some((a) => a.playState === "running") && performance.now() < until ? setTimeout(settle, 20) : check();
    settle();`, ACCESSIBILITY_RULES);
}
