// The info screen in the real window: a visitor opens /info directly, sees
// the six outside links, and every link (also a click on the icon inside
// one) reaches the system's default handler (a recording fake) while the app
// stays on /info. Clicks with Cmd or Alt held and right clicks are left to
// the web view.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { startDisplay, startApp, newDataHome, installUrlRecorder, waitFor, sleep } from "./webdriver.mjs";
import { ORIGIN, LINK_CLICK_PAUSE_MS, load, waitForPage, clickWithModifier, saveScreenshot } from "./interface.mjs";

const BUILD = process.env.KG_BUILD ?? join(import.meta.dirname, "../../build-test");
const settings = JSON.parse(readFileSync(join(BUILD, "build-settings.json"), "utf8"));

// The rows as shown: label, address, and whether a heading stands above the row.
const LINKS = [
  { label: settings.socialHandle, href: settings.links.instagram },
  { label: "Feedback & Ideen", href: settings.links.feedback },
  { label: "Fleischlose Ernährung im DV Lerch", href: settings.links.meatless },
  { label: "ProVeg Deutschland", href: settings.links.proveg },
  { label: "Veganuary", href: settings.links.veganuary },
  { label: "eat this! – Vegane Rezepte", href: settings.links.eatThis },
];

let display;
let app;
let recorder;
before(async () => {
  display = await startDisplay();
  const dataHome = newDataHome();
  recorder = installUrlRecorder(dataHome);
  app = await startApp({ display, dataHome, env: recorder.env });
  await load(app, "/info");
  await waitForPage(app, { path: "/info", route: "/info", signIn: true }, "the info screen for a visitor");
  // Records, after the page script has seen a click, whether it took it; a
  // click it left alone is then stopped here so the page stays in place.
  await app.execute(`
    window.__clicks = [];
    window.addEventListener("click", (e) => {
      window.__clicks.push({ href: e.target.closest("a")?.href ?? null, taken: e.defaultPrevented });
      if (!e.defaultPrevented) e.preventDefault();
    });
    window.addEventListener("contextmenu", (e) => e.preventDefault());`);
});
after(async () => {
  await app?.stop();
  await display?.stop();
});

const openedSince = (n) => recorder.opened().slice(n);

describe("info screen", () => {
  test("a visitor sees the logo, the credit line and six links in their sections", async () => {
    const shown = await app.execute(`
      const main = document.querySelector("main");
      const logo = main.querySelector('img[src="/logo-full.png"]');
      return {
        logo: logo && { alt: logo.alt, height: logo.getBoundingClientRect().height, loaded: logo.complete && logo.naturalWidth > 0,
                        file: logo.currentSrc.split("/").pop(), drawnFrom: [logo.naturalWidth, logo.naturalHeight] },
        credit: main.querySelector('[data-testid="made-with"]').textContent,
        headings: [...main.querySelectorAll("h2")].map((h) => h.textContent),
        links: [...main.querySelectorAll("a")].map((a) => ({
          label: a.textContent, href: a.getAttribute("href"), target: a.target, rel: a.rel, icon: Boolean(a.querySelector("svg")),
        })),
      };`);
    assert.deepEqual(shown.logo, { alt: "Dudozizovevov", height: 96, loaded: true, file: "logo-full-96.png", drawnFrom: [180, 96] });
    assert.equal(shown.credit, "Made with ♥ by Dudozizovevov Lerch");
    assert.deepEqual(shown.headings, ["Projekt unterstützen", "Gut zu wissen"]);
    assert.deepEqual(shown.links, LINKS.map((l) => ({ ...l, target: "_blank", rel: "noopener noreferrer", icon: true })));
    await saveScreenshot(app, "info.png");
  });

  test("each link, and the icon inside one, opens its address in the default handler; the app stays on /info", async () => {
    const before = recorder.opened().length;
    const rows = await app.execute(`
      const rows = [...document.querySelectorAll("main a")];
      rows.forEach((a, i) => a.setAttribute("data-test-row", String(i)));
      return rows.length;`);
    assert.equal(rows, LINKS.length);
    const targets = [...Array.from({ length: rows }, (_, i) => `[data-test-row="${i}"]`), '[data-test-row="2"] svg'];
    for (const css of targets) {
      await clickWithModifier(app, await app.find(css));
      await sleep(LINK_CLICK_PAUSE_MS);
    }
    const expected = [...LINKS.map((l) => l.href), LINKS[2].href];
    await waitFor(() => openedSince(before).length >= expected.length, { what: "the default handler to be called" });
    await sleep(500);
    assert.deepEqual(openedSince(before).sort(), expected.sort());
    assert.equal(await app.url(), `${ORIGIN}/info`);
    assert.equal((await app.windowHandles()).length, 1);
    await waitForPage(app, { path: "/info", route: "/info" }, "still the info screen");
  });

  test("Cmd-click, Alt-click and a right click are not taken over by the page script", async () => {
    const before = recorder.opened().length;
    await app.execute("window.__clicks = []");
    await clickWithModifier(app, await app.find('[data-test-row="3"]'), "meta");
    await clickWithModifier(app, await app.find('[data-test-row="4"]'), "alt");
    await app.mouseClick('[data-test-row="5"]', { button: 3 });
    await sleep(1000); // anything opened by mistake would arrive meanwhile
    // The control: a plain click on a link after them does reach the handler.
    await clickWithModifier(app, await app.find('[data-test-row="0"]'));
    await waitFor(() => openedSince(before).length > 0, { what: "the control click in the default handler" });
    assert.deepEqual(openedSince(before), [LINKS[0].href]);
    assert.deepEqual(await app.execute("return window.__clicks"), [
      { href: LINKS[3].href, taken: false },
      { href: LINKS[4].href, taken: false },
      { href: LINKS[0].href, taken: true },
    ]);
    assert.equal(await app.url(), `${ORIGIN}/info`);
    assert.equal((await app.windowHandles()).length, 1);
  });
});
