// Links meant for a new window open with the system's default handler (a
// recording fake here), the page stays where it is, and everything else is
// left to the web view.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";
import { startDisplay, startApp, newDataHome, installUrlRecorder, waitFor, sleep } from "./webdriver.mjs";
import { LINK_CLICK_PAUSE_MS, clickWithModifier } from "./interface.mjs";

// Each anchor gets its own address, so the recorder shows which were opened.
const CASES = [
  { id: "blank-https", href: "https://example.org/blank", target: "_blank", opened: true },
  { id: "blank-inner", href: "https://example.org/inner", target: "_blank", inner: true, opened: true },
  { id: "blank-mailto", href: "mailto:feedback@example.org", target: "_blank", opened: true },
  { id: "blank-tel", href: "tel:+4930123456", target: "_blank", opened: true },
  { id: "shift-no-target", href: "https://example.org/shift", key: "shift", opened: true },
  { id: "ctrl-no-target", href: "https://example.org/ctrl", key: "ctrl", opened: true },
  { id: "plain-no-target", href: "https://example.org/plain", opened: false },
  { id: "blank-alt", href: "https://example.org/alt", target: "_blank", key: "alt", opened: false },
  { id: "blank-meta", href: "https://example.org/meta", target: "_blank", key: "meta", opened: false },
  { id: "blank-right", href: "https://example.org/right", target: "_blank", rightClick: true, opened: false },
  { id: "blank-app", href: "kellenglanz://app/info", target: "_blank", opened: false },
  { id: "blank-data", href: "data:text/plain,hello", target: "_blank", opened: false },
  { id: "blank-prevented", href: "https://example.org/prevented", target: "_blank", preventedByPage: true, opened: false },
];

let display;
let app;
let recorder;
before(async () => {
  display = await startDisplay();
  const dataHome = newDataHome();
  recorder = installUrlRecorder(dataHome);
  app = await startApp({ display, dataHome, env: recorder.env });
  // The anchors, and a listener registered after the page script that
  // records whether the click was already taken and keeps the page in place
  // for clicks the script leaves alone.
  await app.execute(`
    const box = document.createElement("div");
    box.style.cssText = "position:fixed;top:120px;left:40px;z-index:2147483647;background:#fff";
    for (const c of arguments[0]) {
      const a = document.createElement("a");
      a.id = c.id;
      a.href = c.href;
      if (c.target) a.target = c.target;
      a.rel = "noopener noreferrer";
      a.style.cssText = "display:block;padding:4px";
      if (c.inner) { const s = document.createElement("span"); s.id = c.id + "-label"; s.textContent = c.id; a.append(s); }
      else a.textContent = c.id;
      if (c.preventedByPage) a.addEventListener("click", (e) => e.preventDefault());
      box.append(a);
    }
    document.body.append(box);
    window.__clicks = [];
    window.addEventListener("click", (e) => {
      const a = e.target.closest("a");
      window.__clicks.push({ id: a && a.id, taken: e.defaultPrevented });
      if (!e.defaultPrevented) e.preventDefault();
    });
    window.addEventListener("contextmenu", (e) => e.preventDefault());`, CASES);
});
after(async () => {
  await app?.stop();
  await display?.stop();
});

async function clickAnchor(c) {
  if (c.rightClick) return app.mouseClick(`#${c.id}`, { button: 3 });
  return clickWithModifier(app, await app.find(c.inner ? `#${c.id}-label` : `#${c.id}`), c.key);
}

describe("clicks on links", () => {
  const startUrl = "kellenglanz://app/";

  test("only left clicks on new-window links (or Ctrl/Shift-clicks) go to the default handler", async () => {
    for (const c of CASES) {
      await clickAnchor(c);
      await sleep(LINK_CLICK_PAUSE_MS);
    }
    const expected = CASES.filter((c) => c.opened).map((c) => c.href);
    await waitFor(() => recorder.opened().length >= expected.length, { what: "the default handler to be called" });
    await sleep(1000); // anything opened by mistake would arrive meanwhile
    assert.deepEqual([...recorder.opened()].sort(), [...expected].sort());

    const clicks = await app.execute("return window.__clicks");
    for (const c of CASES) {
      const seen = clicks.filter((k) => k.id === c.id);
      if (c.rightClick) {
        assert.equal(seen.length, 0, `${c.id}: a right click is no click`);
        continue;
      }
      assert.equal(seen.length, 1, `${c.id}: clicked once`);
      assert.equal(seen[0].taken, c.opened || Boolean(c.preventedByPage), `${c.id}: taken by the page script`);
    }
  });

  test("the page stays where it was and no window opens", async () => {
    assert.equal(await app.url(), startUrl);
    assert.equal((await app.windowHandles()).length, 1);
    assert.equal(await app.execute(`return document.body.contains(document.getElementById("blank-https"))`), true);
  });

  test("the page's own scripts cannot reach the open command; file: and javascript: links open nothing", async () => {
    // The channel lives only in the shell's own script world.
    assert.equal(await app.execute(
      "return typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kellenglanz)"),
      "undefined");
    const before = recorder.opened().length;
    await app.execute(`
      for (const [id, href] of [["file-link", "file:///etc/passwd"], ["js-link", "javascript:void(0)"],
                                ["last-link", "https://example.org/after-refusals"]]) {
        const a = document.createElement("a");
        a.id = id; a.href = href; a.target = "_blank"; a.textContent = id;
        a.style.cssText = "position:fixed;left:400px;top:" + (120 + 30 * document.querySelectorAll("[id$=-link]").length) + "px";
        document.body.append(a);
      }`);
    for (const id of ["file-link", "js-link", "last-link"]) {
      await app.click(await app.find(`#${id}`));
      await sleep(LINK_CLICK_PAUSE_MS);
    }
    await waitFor(() => recorder.opened().length > before, { what: "the last URL to be opened" });
    await sleep(1000);
    assert.deepEqual(recorder.opened().slice(before), ["https://example.org/after-refusals"]);
    assert.equal(await app.url(), startUrl);
    assert.equal((await app.windowHandles()).length, 1);
  });
});
