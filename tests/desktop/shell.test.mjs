// The real Kellenglanz window under Xvfb: size and title, the page under
// its content policy, local storage between runs, how the app ends, and
// the start-up failures.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { createServer } from "node:http";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import {
  BUILD, startDisplay, startApp, spawnApp, findWindows, sendKeys, requestClose, watchWindowMaps, newDataHome,
  waitFor, waitForWindow, exitWithin, sleep,
} from "./webdriver.mjs";
import { appForBlock, recordKeys, waitForKey } from "./interface.mjs";

let display;
before(async () => {
  display = await startDisplay();
});
after(async () => {
  await display?.stop();
});

describe("window and page", () => {
  let app;
  appForBlock(() => ({ display, start: null }), (started) => (app = started));

  test("opens at 1200 x 800, titled Kellenglanz, and does not shrink below 900 x 600", async () => {
    assert.equal(await app.title(), "Kellenglanz");
    const rect = await app.windowRect();
    assert.deepEqual([rect.width, rect.height], [1200, 800]);
    const windows = await findWindows(display);
    assert.equal(windows.length, 1, "exactly one window titled Kellenglanz");

    const small = await app.setWindowRect({ width: 500, height: 400 });
    assert.deepEqual([small.width, small.height], [900, 600]);
    const larger = await app.setWindowRect({ width: 1300, height: 900 });
    assert.deepEqual([larger.width, larger.height], [1300, 900]);
    await app.setWindowRect({ width: 1200, height: 800 });
  });

  test("the page's script drew the title and its style sheet applies", async () => {
    // The interface may show a loading line first; the title follows.
    const [text, weight, origin] = await waitFor(async () => {
      const r = await app.execute(`
        const el = document.querySelector('[data-testid="product-title"]');
        return el && [el.textContent, getComputedStyle(el).fontWeight, location.origin];`);
      return r;
    }, { what: "the product title" });
    assert.equal(text, "Kellenglanz");
    assert.equal(weight, "600", "the style sheet's font-semibold applies");
    assert.equal(origin, "kellenglanz://app");
    assert.equal(await app.url(), "kellenglanz://app/");
  });

  test("the policy header carries the hash of the script the page loads, and is enforced", async () => {
    const result = await app.executeAsync(`
      const done = arguments[arguments.length - 1];
      (async () => {
        const doc = await fetch("/index.html");
        const src = document.querySelector('script[type="module"]').getAttribute("src");
        const bytes = new Uint8Array(await (await fetch(src)).arrayBuffer());
        let bin = ""; for (const b of bytes) bin += String.fromCharCode(b);
        done({ policy: doc.headers.get("content-security-policy"), script: btoa(bin), src });
      })().catch((e) => done({ error: String(e) }));`);
    assert.equal(result.error, undefined);
    const scriptSrc = result.policy.split(";").map((d) => d.trim().split(/\s+/)).find((d) => d[0] === "script-src");
    assert.ok(scriptSrc, result.policy);
    assert.ok(scriptSrc.includes("'self'"));
    const hashes = scriptSrc.filter((s) => s.startsWith("'sha256-"));
    const digest = createHash("sha256").update(Buffer.from(result.script, "base64")).digest("base64");
    assert.deepEqual(hashes, [`'sha256-${digest}'`]);

    // An inline script is refused under that policy.
    const ran = await app.executeAsync(`
      const done = arguments[arguments.length - 1];
      let violated = false;
      document.addEventListener("securitypolicyviolation", () => { violated = true; }, { once: true });
      const s = document.createElement("script");
      s.textContent = "window.__inlineRan = true";
      document.head.appendChild(s);
      setTimeout(() => done({ ran: window.__inlineRan === true, violated }), 200);`);
    assert.deepEqual(ran, { ran: false, violated: true });

    // Text is never run as script, while WebAssembly (the photos' WebP encoder) compiles.
    const compiled = await app.executeAsync(`
      const done = arguments[arguments.length - 1];
      let evaluated = false, constructed = false;
      try { evaluated = eval("1 + 1") === 2; } catch {}
      try { constructed = new Function("return 2")() === 2; } catch {}
      WebAssembly.compile(new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0])).then(
        () => done({ evaluated, constructed, wasm: true }),
        (e) => done({ evaluated, constructed, wasm: String(e) }));`);
    assert.deepEqual(compiled, { evaluated: false, constructed: false, wasm: true });
  });

  test("the Edit menu's keys copy, paste, cut and undo in the page's text fields", async () => {
    await app.execute(`
      const box = document.createElement("div");
      box.style.cssText = "position:fixed;top:120px;left:40px;z-index:2147483647";
      box.innerHTML = '<input id="edit-from" value="Linsensuppe"><input id="edit-to">';
      document.body.append(box);
      document.getElementById("edit-from").focus();`);
    const [window] = await findWindows(display);
    const value = () => app.execute(`return document.getElementById("edit-to").value`);
    await sendKeys(display, window, "ctrl+a");
    await sendKeys(display, window, "ctrl+c");
    await app.execute(`document.getElementById("edit-to").focus()`);
    await sendKeys(display, window, "ctrl+v");
    await waitFor(async () => (await value()) === "Linsensuppe", { what: "the pasted text" });
    await sendKeys(display, window, "ctrl+a");
    await sendKeys(display, window, "ctrl+x");
    await waitFor(async () => (await value()) === "", { what: "the cut" });
    await sendKeys(display, window, "ctrl+z");
    await waitFor(async () => (await value()) === "Linsensuppe", { what: "the undo" });
    await app.execute(`document.getElementById("edit-from").parentElement.remove()`);
  });

  test("keyboard zoom of the page is off", async () => {
    const [window] = await findWindows(display);
    const width = () => app.execute("return [innerWidth, devicePixelRatio]");
    const before = await width();
    await recordKeys(app);
    for (const [keys, seen] of [["ctrl+plus", "ctrl+shift++"], ["ctrl+equal", "ctrl+="], ["ctrl+minus", "ctrl+-"]]) {
      await sendKeys(display, window, keys);
      await waitForKey(app, seen);
    }
    await sleep(300);
    assert.deepEqual(await width(), before);
  });

  test("fetch from the page reaches the loopback backend", async () => {
    const settings = JSON.parse(readFileSync(join(BUILD, "build-settings.json"), "utf8"));
    const backend = new URL(settings.projectUrl);
    const origins = [];
    const server = createServer((req, res) => {
      origins.push(req.headers.origin);
      res.writeHead(200, { "content-type": "application/json", "access-control-allow-origin": req.headers.origin ?? "*" });
      res.end(JSON.stringify({ ok: true }));
    });
    // Our own stand-in when the port is free; otherwise the emulator of the
    // test run answers there.
    const own = await new Promise((res) => {
      server.once("error", () => res(false));
      server.listen(Number(backend.port), backend.hostname, () => res(true));
    });
    try {
      const url = new URL(own ? "/probe" : "/auth/v1/health", backend).href;
      const answer = await app.executeAsync(`
        const done = arguments[arguments.length - 1];
        fetch(arguments[0]).then((r) => done({ status: r.status })).catch((e) => done({ error: String(e) }));`, url);
      assert.deepEqual(answer, { status: 200 });
      if (own) assert.deepEqual(origins, ["kellenglanz://app"]);
    } finally {
      if (own) await new Promise((r) => server.close(r));
    }
  });
});

test("a value written to local storage in one run is read back in the next", async () => {
  const dataHome = newDataHome();
  const first = await startApp({ display, dataHome });
  try {
    await first.execute(`localStorage.setItem("kellenglanz-test", "kept between runs")`);
    await first.closeWindow();
  } finally {
    await first.stop();
  }
  const second = await startApp({ display, dataHome });
  try {
    assert.equal(await second.execute(`return localStorage.getItem("kellenglanz-test")`), "kept between runs");
  } finally {
    await second.stop();
  }
  const fresh = await startApp({ display });
  try {
    assert.equal(await fresh.execute(`return localStorage.getItem("kellenglanz-test")`), null);
  } finally {
    await fresh.stop();
  }
});

describe("ending the app", () => {
  const ways = [
    ["the window's close button", (w) => requestClose(display, w)],
    ["Close Window (Ctrl+W)", (w) => sendKeys(display, w, "ctrl+w")],
    ["Quit (Ctrl+Q)", (w) => sendKeys(display, w, "ctrl+q")],
  ];
  for (const [name, close] of ways) {
    test(`${name} ends the app with status 0`, async () => {
      // The same watch that sees no window on failed starts sees this one.
      const watch = watchWindowMaps(display);
      await watch.ready;
      const app = spawnApp({ display });
      const window = await waitForWindow(display, { app });
      await sleep(500);
      await close(window);
      const exit = await exitWithin(app);
      assert.deepEqual(exit, { code: 0, signal: null }, app.stderr());
      assert.ok((await watch.stop()) >= 1, "the window was shown");
    });
  }
});

describe("start-up failures", () => {
  const rows = [
    ["the link opener is rejected", ["--fail-startup=linkopener"], /^valid plugin: /],
    ["the configuration thread cannot be created", ["--fail-startup=thread"], /^unable to create thread with 8MiB stack: /],
    ["building the configuration fails", ["--fail-startup=config"], /^configuration panicked during creation: .*index\.html/],
    ["building the window fails", ["--fail-startup=app"], /^running the application failed: /],
  ];
  for (const [name, args, line] of rows) {
    test(`${name}: one line on standard error, status 101, no window`, async () => {
      const watch = watchWindowMaps(display);
      await watch.ready;
      const app = spawnApp({ display, args });
      const exit = await exitWithin(app, 20000);
      await watch.probe();
      const maps = await watch.stop();
      assert.deepEqual(exit, { code: 101, signal: null });
      const lines = app.stderr().split("\n").filter(Boolean);
      assert.equal(lines.length, 1, app.stderr());
      assert.match(lines[0], line);
      assert.equal(maps, 0, "no window was shown");
    });
  }

  test("no display: running the application failed, status 101", async () => {
    const app = spawnApp({ display: null, env: { XDG_DATA_HOME: newDataHome() } });
    const exit = await app.exited;
    assert.deepEqual(exit, { code: 101, signal: null });
    const lines = app.stderr().split("\n").filter(Boolean);
    assert.equal(lines.length, 1, app.stderr());
    assert.match(lines[0], /^running the application failed: cannot open the display/);
  });
});
