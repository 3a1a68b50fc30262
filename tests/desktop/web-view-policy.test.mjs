// What a page can make the web view do, tried in the real window: every
// way of leaving the app keeps the app on screen (web and mail links the
// user clicked go to the default handler instead), drops of files are
// refused outside file inputs, the page's scripts cannot reach the shell's
// channel, downloads and permission requests are refused, and a content
// process that keeps ending leads to the app's own error page.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { readdirSync, readFileSync } from "node:fs";
import {
  startDisplay, startApp, spawnApp, stopChild, findWindows, sendKeys, newDataHome, installUrlRecorder, waitFor, sleep,
} from "./webdriver.mjs";
import { ORIGIN, waitForPage } from "./interface.mjs";

let display;
let app;
let recorder;
// A foreign web site on this computer; it notes every request it gets.
let site;
const requests = [];
before(async () => {
  site = createServer((req, res) => {
    requests.push(req.url);
    res.writeHead(200, { "content-type": "text/html" });
    res.end("<!doctype html><title>foreign</title><p id=foreign>foreign page</p>");
  });
  await new Promise((r) => site.listen(0, "127.0.0.1", r));
  display = await startDisplay();
  const dataHome = newDataHome();
  recorder = installUrlRecorder(dataHome);
  app = await startApp({ display, dataHome, env: recorder.env });
  await waitForPage(app, { route: "/" }, "the recipe list");
});
after(async () => {
  await app?.stop();
  await display?.stop();
  site?.closeAllConnections();
  site?.close();
});

const foreign = (path) => `http://127.0.0.1:${site.address().port}${path}`;

// Marks the current document; the mark is gone once the view has loaded
// any other document (even the app's own again).
async function markDocument() {
  const mark = `m${Math.random()}`;
  await app.execute("window.__mark = arguments[0]", mark);
  return mark;
}
async function assertStillTheApp(mark, what) {
  await sleep(1500); // a navigation that was let through would have happened meanwhile
  assert.match(await app.url(), /^kellenglanz:\/\/app\//, `${what}: the view shows the app`);
  assert.equal(await app.execute("return window.__mark"), mark, `${what}: the same document`);
  assert.equal((await app.windowHandles()).length, 1, `${what}: no other window`);
}
function addElement(html) {
  return app.execute(`
    const box = document.createElement("div");
    box.style.cssText = "position:fixed;top:150px;left:40px;z-index:2147483647;background:#fff;padding:8px";
    box.innerHTML = arguments[0];
    document.body.append(box);`, html);
}
async function removeAdded() {
  await app.execute(`document.querySelectorAll("body > div[style*='2147483647']").forEach((e) => e.remove())`);
}

/**
 * The positive control of a check that nothing left the app: a plain link
 * clicked after the attempt does reach the default handler, so the
 * recorder is listening and the attempt before it has been decided.
 * Returns what was opened since `before`, the control's address last.
 */
async function openedAfterControl(before) {
  const control = foreign(`/control-${before}`);
  await addElement(`<a id="control" href="${control}">control</a>`);
  await app.click(await app.find("#control"));
  await waitFor(() => recorder.opened().slice(before).includes(control), { what: "the control link in the default handler" });
  await removeAdded();
  const opened = recorder.opened().slice(before);
  assert.equal(opened.at(-1), control);
  return opened.slice(0, -1);
}

describe("navigations", () => {
  test("a plain link to a web page, clicked, opens in the default browser and the app stays", async () => {
    const mark = await markDocument();
    const before = recorder.opened().length;
    await addElement(`<a id="plain" href="${foreign("/plain-link")}">plain link</a>`);
    await app.click(await app.find("#plain"));
    await waitFor(() => recorder.opened().length > before, { what: "the default handler" });
    await assertStillTheApp(mark, "plain link");
    assert.deepEqual(recorder.opened().slice(before), [foreign("/plain-link")]);
    assert.deepEqual(requests, [], "the view asked the foreign site for nothing");
    await removeAdded();
  });

  test("a mailto link, clicked, reaches the mail program without its attachments", async () => {
    const mark = await markDocument();
    const before = recorder.opened().length;
    await addElement(`<a id="mail" href="mailto:feedback@example.org?subject=Hallo&attach=/etc/passwd">mail</a>`);
    await app.click(await app.find("#mail"));
    await waitFor(() => recorder.opened().length > before, { what: "the mail program" });
    await assertStillTheApp(mark, "mailto link");
    assert.deepEqual(recorder.opened().slice(before), ["mailto:feedback@example.org?subject=Hallo"]);
    await removeAdded();
  });

  // Attempts that no user started, or that are not links: nothing leaves
  // the app and nothing reaches the default handler.
  const attempts = [
    ["location set by a timer", `setTimeout(() => { location.href = arguments[0] }, 0)`, "/timer"],
    ["location replaced", `setTimeout(() => location.replace(arguments[0]), 0)`, "/replace"],
    ["a file address", `setTimeout(() => { location.href = "file:///etc/hostname" }, 0)`, null],
    ["a form submitted by script", `const f = document.createElement("form"); f.method = "post"; f.action = arguments[0];
      document.body.append(f); setTimeout(() => f.submit(), 0)`, "/form"],
    ["a frame of a foreign page", `const i = document.createElement("iframe"); i.src = arguments[0]; document.body.append(i)`, "/frame"],
    ["a new window", `setTimeout(() => window.open(arguments[0]), 0)`, "/window"],
    ["a data document", `setTimeout(() => { location.href = "data:text/html,<p id=foreign>x</p>" }, 0)`, null],
    ["another host of the app's scheme", `setTimeout(() => { location.href = "kellenglanz://evil/" }, 0)`, null],
  ];
  for (const [what, script, path] of attempts) {
    test(`${what} leaves the app where it is`, async () => {
      const mark = await markDocument();
      const before = recorder.opened().length;
      await app.execute(script, path && foreign(path));
      await assertStillTheApp(mark, what);
      assert.deepEqual(await openedAfterControl(before), [], `${what}: nothing opened outside`);
      assert.deepEqual(requests, [], `${what}: the view asked the foreign site for nothing`);
      assert.equal(await app.execute(`return document.querySelector("#foreign")`), null);
    });
  }

  test("a form the user submits goes nowhere", async () => {
    const mark = await markDocument();
    const before = recorder.opened().length;
    await addElement(`<form method="post" action="${foreign("/clicked-form")}"><button id="send">senden</button></form>`);
    await app.click(await app.find("#send"));
    await assertStillTheApp(mark, "submitted form");
    await removeAdded();
    assert.deepEqual(await openedAfterControl(before), []);
    assert.deepEqual(requests, []);
  });

  test("the app's own routes still load", async () => {
    await app.command("POST", "/url", { url: `${ORIGIN}/info` });
    await waitForPage(app, { route: "/info" }, "the info screen");
    await app.command("POST", "/url", { url: `${ORIGIN}/` });
    await waitForPage(app, { route: "/" }, "the recipe list");
  });
});

describe("drops", () => {
  // A real drop that the page does not take makes the web view load the
  // dropped file; the shell's guard cancels it outside file inputs.
  function drop(css, type) {
    return app.execute(`
      const dt = new DataTransfer();
      if (arguments[1] === "file") dt.items.add(new File(["x"], "foto.jpg", { type: "image/jpeg" }));
      else dt.setData("text/uri-list", "https://example.org/");
      const target = document.querySelector(arguments[0]);
      const over = new DragEvent("dragover", { bubbles: true, cancelable: true, dataTransfer: dt });
      target.dispatchEvent(over);
      const drop = new DragEvent("drop", { bubbles: true, cancelable: true, dataTransfer: dt });
      target.dispatchEvent(drop);
      return [over.defaultPrevented, drop.defaultPrevented];`, css, type);
  }

  test("a file or link dropped beside a file input is refused; onto the file input it is left to the input", async () => {
    await addElement(`<p id="beside">Foto hierher?</p><input id="photo" type="file" accept="image/*">`);
    assert.deepEqual(await drop("#beside", "file"), [true, true], "file beside the input");
    assert.deepEqual(await drop("#beside", "link"), [true, true], "link beside the input");
    assert.deepEqual(await drop("body", "file"), [true, true], "file onto the page");
    assert.deepEqual(await drop("#photo", "file"), [false, false], "file onto the file input");
    // A drop the page handles itself stays the page's.
    await app.execute(`document.querySelector("#beside").addEventListener("drop", (e) => { e.preventDefault(); window.__dropped = true })`);
    await drop("#beside", "file");
    assert.equal(await app.execute("return window.__dropped"), true);
    await removeAdded();
  });
});

describe("what a page cannot do", () => {
  test("the page's scripts see no channel to the shell", async () => {
    assert.equal(await app.execute("return typeof window.webkit?.messageHandlers?.kellenglanz"), "undefined");
    // Nor can they forge one that the shell would hear.
    const before = recorder.opened().length;
    await app.execute(`try { window.webkit.messageHandlers.kellenglanz.postMessage({ origin: "kellenglanz://app",
      body: JSON.stringify({ cmd: "open_url", url: "https://example.org/forged" }) }) } catch (e) {}`);
    await sleep(1000);
    assert.deepEqual(await openedAfterControl(before), []);
  });

  test("a download link saves nothing", async () => {
    const mark = await markDocument();
    await addElement(`<a id="dl" href="/logo-compact.png" download="logo.png">herunterladen</a>`);
    await app.click(await app.find("#dl"));
    await waitFor(() => /refused a download/.test(app.output), { what: "the refused download in the log" });
    await assertStillTheApp(mark, "download link");
    const downloads = readdirSync(app.dataHome, { recursive: true }).filter((f) => String(f).includes("logo"));
    assert.deepEqual(downloads, []);
    await removeAdded();
  });

  test("permission requests are denied", async () => {
    const result = await app.executeAsync(`
      const done = arguments[arguments.length - 1];
      (async () => {
        const geo = await new Promise((res) => navigator.geolocation.getCurrentPosition(() => res("granted"),
          (e) => res(e.code === e.PERMISSION_DENIED ? "denied" : "error " + e.code), { timeout: 10000 }));
        const query = (await navigator.permissions.query({ name: "geolocation" })).state;
        const notification = typeof Notification === "undefined" ? "denied" : await Notification.requestPermission();
        done({ geo, query, notification });
      })().catch((e) => done({ error: String(e) }));`);
    assert.deepEqual(result, { geo: "denied", query: "denied", notification: "denied" });
  });
});

// The processes below the app's: the web process runs under it (or under a
// sandbox helper of its own).
function descendants(pid) {
  const children = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      const comm = stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")"));
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push({ pid: Number(entry), comm });
    } catch {}
  }
  const out = [];
  const walk = (p) => (children.get(p) ?? []).forEach((c) => { out.push(c); walk(c.pid); });
  walk(pid);
  return out;
}

// WebDriver ends its session when the page's process dies, so this app runs
// on its own and is watched through its debug log, which names every
// document the view has loaded.
describe("a content process that keeps ending", () => {
  let run;
  before(async () => {
    await app.stop();
    app = null;
    run = spawnApp({ display, env: { G_MESSAGES_DEBUG: "kellenglanz" } });
  });
  after(async () => {
    if (run) await stopChild(run.child);
  });
  const log = () => run.stdout() + run.stderr();
  const loaded = () => [...log().matchAll(/document loaded: (\S+)/g)].map((m) => m[1]);
  async function killWebProcess() {
    const procs = await waitFor(() => {
      const found = descendants(run.child.pid).filter((p) => p.comm.startsWith("WebKitWebProces"));
      return found.length > 0 && found;
    }, { what: "the web process" });
    for (const p of procs) process.kill(p.pid, "SIGKILL");
  }
  async function nextLoad(before, what) {
    await waitFor(() => loaded().length > before, { timeout: 20000, what });
    return loaded().at(-1);
  }

  test("is reloaded after growing pauses; the third end within a minute shows the app's error page, which leads back", async () => {
    assert.equal(await nextLoad(0, "the first document"), `${ORIGIN}/`);
    for (const pause of [500, 2000]) {
      const before = loaded().length;
      await killWebProcess();
      await waitFor(() => log().includes(`web content process ended; reloading in ${pause} ms`), { what: `a reload after ${pause} ms` });
      assert.equal(await nextLoad(before, "the reloaded app"), `${ORIGIN}/`);
    }
    const before = loaded().length;
    await killWebProcess();
    await waitFor(() => log().includes("web content process ended repeatedly; showing the error page"), { what: "the error page" });
    assert.equal(await nextLoad(before, "the error page"), "about:blank");
    assert.equal(log().match(/reloading in/g).length, 2, "no reload after the third end");

    // Its one link, reached with the keyboard, loads the app again.
    const windows = await findWindows(display);
    assert.equal(windows.length, 1);
    await sendKeys(display, windows[0], "Tab");
    await sendKeys(display, windows[0], "Return");
    assert.equal(await nextLoad(before + 1, "the app after the error page"), `${ORIGIN}/`);
  });
});
