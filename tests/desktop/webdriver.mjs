// Desktop test helper: drives the real Kellenglanz window through WebKit's
// WebDriver (WebKitWebDriver from Debian's webkit2gtk-driver) on a virtual
// display. The app must come from a test build (KELLENGLANZ_AUTOMATION=ON),
// which accepts --automation.
//
//   import { startDisplay, startApp } from "./webdriver.mjs";
//   const display = await startDisplay();               // Xvfb on a free display
//   const app = await startApp({ display });            // fresh XDG data folder
//   await app.execute("return document.title");
//   await app.stop();                                   // ends session, driver and app
//   await display.stop();
//
// startApp({ dataHome }) reuses a data folder (the web view's local storage
// lives there), startApp({ env }) adds environment variables (for instance
// XDG_CONFIG_HOME with a fake URL handler from installUrlRecorder()).
// spawnApp() runs the binary directly, without WebDriver, when a test needs
// its exit status or standard error.
import { spawn, execFile } from "node:child_process";
import { mkdtempSync, mkdirSync, writeFileSync, readFileSync, existsSync, chmodSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { freePort } from "../emulator/helpers.mjs";

const ROOT = resolve(import.meta.dirname, "../..");
export const BUILD = process.env.KG_BUILD ?? join(ROOT, "build-test");
export const APP_BINARY = join(BUILD, "shell/kellenglanz");
export const X11_CLOSE = join(BUILD, "shell/tests/kg-x11-close");
export const TITLE = "Kellenglanz";

const TMP = process.env.KG_TMP ?? tmpdir();
// Longest wait for one WebDriver command (scripts time out after 30 s).
const COMMAND_TIMEOUT = 45000;

/** A fresh temporary folder below KG_TMP (or the system's). */
export function tempDir(prefix = "kg-desktop-") {
  return mkdtempSync(join(TMP, prefix));
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** Polls `check` until it returns a truthy value; throws after `timeout` ms. */
export async function waitFor(check, { timeout = 15000, interval = 100, what = "condition" } = {}) {
  const end = Date.now() + timeout;
  let last;
  for (;;) {
    try {
      const v = await check();
      if (v) return v;
    } catch (e) {
      last = e;
    }
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}${last ? `: ${last.message}` : ""}`);
    await sleep(interval);
  }
}

/** Ends a child process (SIGTERM, then SIGKILL after `grace` ms) and waits for it. */
export async function stopChild(child, grace = 5000) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const exited = new Promise((r) => child.once("exit", r));
  child.kill("SIGTERM");
  const timer = setTimeout(() => child.kill("SIGKILL"), grace);
  await exited;
  clearTimeout(timer);
}

function run(cmd, args, env) {
  return new Promise((res) => {
    execFile(cmd, args, { env }, (error, stdout, stderr) => res({ code: error ? (error.code ?? 1) : 0, stdout, stderr }));
  });
}

/** Starts Xvfb on a free display number. Returns { display, env, stop }. */
export async function startDisplay({ size = "1600x1000x24" } = {}) {
  const child = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", size, "-nolisten", "tcp"], {
    stdio: ["ignore", "ignore", "pipe", "pipe"],
  });
  let stderr = "";
  child.stderr.on("data", (d) => (stderr += d));
  const number = await new Promise((res, rej) => {
    let out = "";
    child.stdio[3].on("data", (d) => {
      out += d;
      if (out.includes("\n")) res(out.trim());
    });
    child.once("exit", (code) => rej(new Error(`Xvfb exited (${code}): ${stderr}`)));
  });
  const display = `:${number}`;
  return {
    display,
    env: { ...process.env, DISPLAY: display },
    stop: () => stopChild(child),
  };
}

/** Environment of one app run: the display and XDG folders below `dataHome`'s parent. */
function appEnv(display, dataHome, extra = {}) {
  const env = { ...process.env, DISPLAY: display.display ?? display, XDG_DATA_HOME: dataHome, ...extra };
  delete env.WAYLAND_DISPLAY;
  env.XDG_CACHE_HOME ??= join(dataHome, "..", "cache");
  env.XDG_CONFIG_HOME ??= join(dataHome, "..", "config");
  env.XDG_RUNTIME_DIR ??= join(dataHome, "..", "runtime");
  for (const d of [env.XDG_CACHE_HOME, env.XDG_CONFIG_HOME, env.XDG_RUNTIME_DIR]) mkdirSync(d, { recursive: true, mode: 0o700 });
  return env;
}

/** A data folder for the app: XDG_DATA_HOME of one or more runs. */
export function newDataHome() {
  const dir = join(tempDir(), "data");
  mkdirSync(dir, { recursive: true });
  return dir;
}

/**
 * Installs a fake default handler for http, https, mailto and tel URLs (and
 * for file: and javascript: targets, so that a wrongly passed URL would show
 * up too). Every URL it is asked to open is appended to a file.
 * Returns { env, opened() } — pass env to startApp/spawnApp.
 */
export function installUrlRecorder(dataHome) {
  const base = join(dataHome, "..");
  const configHome = join(base, "config");
  const apps = join(dataHome, "applications");
  mkdirSync(apps, { recursive: true });
  mkdirSync(configHome, { recursive: true });
  const log = join(base, "opened-urls.txt");
  const script = join(base, "record-url");
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n`);
  chmodSync(script, 0o755);
  const types = ["x-scheme-handler/http", "x-scheme-handler/https", "x-scheme-handler/mailto", "x-scheme-handler/tel",
    "x-scheme-handler/file", "x-scheme-handler/javascript", "text/plain", "application/octet-stream"];
  writeFileSync(join(apps, "kellenglanz-url-recorder.desktop"),
    "[Desktop Entry]\nType=Application\nName=URL recorder\nNoDisplay=true\n" +
    `Exec=${script} %u\nMimeType=${types.join(";")};\n`);
  writeFileSync(join(configHome, "mimeapps.list"),
    "[Default Applications]\n" + types.map((t) => `${t}=kellenglanz-url-recorder.desktop`).join("\n") + "\n");
  return {
    env: { XDG_CONFIG_HOME: configHome },
    opened: () => (existsSync(log) ? readFileSync(log, "utf8").split("\n").filter(Boolean) : []),
  };
}

/** One WebDriver session with the app's one window. */
export class AppSession {
  constructor(base, id, driver, dataHome, display) {
    this.base = base;
    this.id = id;
    this.driver = driver;
    this.dataHome = dataHome;
    this.display = display;
  }

  /** Standard output and error of WebKitWebDriver and the app it started. */
  get output() {
    return this.driver.output;
  }

  async command(method, path, body) {
    const res = await fetch(`${this.base}/session/${this.id}${path}`, {
      method,
      signal: AbortSignal.timeout(COMMAND_TIMEOUT),
      headers: body === undefined ? undefined : { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = await res.json();
    if (!res.ok) throw new Error(`WebDriver ${method} ${path}: ${json.value?.error}: ${json.value?.message}`);
    return json.value;
  }

  /** Runs a script in the page (a function body; `arguments` holds args). */
  execute(script, ...args) {
    return this.command("POST", "/execute/sync", { script, args });
  }
  /** Like execute; the script calls arguments[arguments.length - 1](result). */
  executeAsync(script, ...args) {
    return this.command("POST", "/execute/async", { script, args });
  }
  /** The element reference of the first match of a CSS selector. */
  async find(css) {
    return this.command("POST", "/element", { using: "css selector", value: css });
  }
  click(element) {
    return this.command("POST", `/element/${elementId(element)}/click`, {});
  }
  text(element) {
    return this.command("GET", `/element/${elementId(element)}/text`);
  }
  title() {
    return this.command("GET", "/title");
  }
  url() {
    return this.command("GET", "/url");
  }
  windowHandles() {
    return this.command("GET", "/window/handles");
  }
  windowRect() {
    return this.command("GET", "/window/rect");
  }
  setWindowRect(rect) {
    return this.command("POST", "/window/rect", rect);
  }
  /** W3C actions, e.g. [{type:"pointer", id:"mouse", actions:[...]}]. */
  async performActions(actions) {
    await this.command("POST", "/actions", { actions });
    await this.command("DELETE", "/actions");
  }
  /**
   * Clicks the middle of the first element matching `css` with the real X
   * pointer (xdotool), button 1 left, 2 middle, 3 right. WebDriver's own
   * pointer actions report a right button's release as a left click, so
   * tests about buttons use this.
   */
  async mouseClick(css, { button = 1 } = {}) {
    const at = await this.execute(`
      const r = document.querySelector(arguments[0]).getBoundingClientRect();
      return { x: r.x + r.width / 2, y: r.y + r.height / 2, inner: innerHeight };`, css);
    const [window] = await findWindows(this.display);
    const rect = await this.windowRect();
    const top = rect.height - at.inner; // the menu bar above the web view
    const env = { ...process.env, DISPLAY: this.display.display ?? this.display };
    const r = await run("xdotool", ["mousemove", "--window", window, String(Math.round(at.x)),
      String(Math.round(top + at.y)), "click", String(button)], env);
    if (r.code !== 0) throw new Error(`xdotool click failed: ${r.stderr}`);
  }
  /** PNG of the page as a Buffer. */
  async screenshot() {
    return Buffer.from(await this.command("GET", "/screenshot"), "base64");
  }
  /** Closes the window (the app then ends). */
  closeWindow() {
    return this.command("DELETE", "/window");
  }
  /** Ends the session and the driver; the app ends with them. */
  async stop() {
    try {
      await fetch(`${this.base}/session/${this.id}`, { method: "DELETE", signal: AbortSignal.timeout(COMMAND_TIMEOUT) });
    } catch {}
    await this.driver.stop();
  }
}

const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";
const elementId = (e) => (typeof e === "string" ? e : e[ELEMENT]);
/** The WebDriver reference of an element id, for actions with an element origin. */
export const elementRef = (e) => ({ [ELEMENT]: elementId(e) });

/**
 * Starts WebKitWebDriver, which starts the app. With `network` (see
 * private-network.mjs) both run inside that network and the driver is
 * reached through it. With `cpus` (a list for `taskset -c`, "0,1") the
 * driver, the app and the app's web processes run on those processors only.
 */
async function startDriver(env, network, cpus) {
  const port = await freePort();
  const [command, args] = cpus ? ["taskset", ["-c", cpus, "WebKitWebDriver", `--port=${port}`]] : ["WebKitWebDriver", [`--port=${port}`]];
  const options = { env, stdio: ["ignore", "pipe", "pipe"] };
  const child = network ? network.spawn(command, args, options) : spawn(command, args, options);
  const driver = {
    output: "",
    stop: () => stopChild(child),
  };
  child.stdout.on("data", (d) => (driver.output += d));
  child.stderr.on("data", (d) => (driver.output += d));
  const base = network ? await network.reach(port) : `http://127.0.0.1:${port}`;
  await waitFor(async () => (await (await fetch(`${base}/status`, { signal: AbortSignal.timeout(2000) })).json()).value?.ready,
    { what: "WebKitWebDriver" });
  return { base, driver };
}

/**
 * Starts the app under WebDriver on `display`. Options: dataHome (reuse a
 * data folder; default a fresh one), env (extra environment), args (extra
 * app arguments besides --automation), binary, network (a private network
 * from private-network.mjs to run in), cpus (the processors to run on, as
 * `taskset -c` takes them; default all).
 */
export async function startApp({ display, dataHome = newDataHome(), env = {}, args = [], binary = APP_BINARY, network, cpus } = {}) {
  const { base, driver } = await startDriver(appEnv(display, dataHome, env), network, cpus);
  try {
    const res = await fetch(`${base}/session`, {
      method: "POST",
      signal: AbortSignal.timeout(COMMAND_TIMEOUT),
      headers: { "content-type": "application/json" },
      body: JSON.stringify({
        capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary, args: ["--automation", ...args] } } },
      }),
    });
    const json = await res.json();
    if (!res.ok) throw new Error(`new session failed: ${json.value?.message}\n${driver.output}`);
    const app = new AppSession(base, json.value.sessionId, driver, dataHome, display);
    await waitFor(async () => (await app.execute("return document.readyState")) === "complete", { what: "page load" });
    return app;
  } catch (e) {
    await driver.stop();
    throw e;
  }
}

/**
 * Runs the app binary directly (no WebDriver). Returns { child, exited, stderr() }
 * where exited resolves to { code, signal }.
 */
export function spawnApp({ display, dataHome = newDataHome(), env = {}, args = [], binary = APP_BINARY } = {}) {
  const fullEnv = display === null ? { ...process.env, ...env } : appEnv(display, dataHome, env);
  if (display === null) delete fullEnv.DISPLAY;
  const child = spawn(binary, args, { env: fullEnv, stdio: ["ignore", "pipe", "pipe"] });
  let stdout = "";
  let stderr = "";
  child.stdout.on("data", (d) => (stdout += d));
  child.stderr.on("data", (d) => (stderr += d));
  const exited = new Promise((r) => child.once("exit", (code, signal) => r({ code, signal })));
  return { child, exited, stdout: () => stdout, stderr: () => stderr };
}

/** X11 ids of the visible windows titled `title` on `display`. */
export async function findWindows(display, title = TITLE) {
  const r = await run("xdotool", ["search", "--onlyvisible", "--name", `^${title}$`], { ...process.env, DISPLAY: display.display ?? display });
  return r.stdout.split("\n").filter(Boolean);
}

/**
 * Waits until a visible window titled `title` is shown on `display` and
 * returns its X11 id. With `app` (from spawnApp) it fails at once when the
 * app ends first, and both failures carry the app's standard error. The
 * wait is long: the first start on a busy machine can take many seconds.
 */
export async function waitForWindow(display, { app, title = TITLE, timeout = COMMAND_TIMEOUT } = {}) {
  let ended = null;
  app?.exited.then((exit) => (ended = exit));
  const stderr = () => (app ? `\napp's standard error:\n${app.stderr()}` : "");
  let found;
  try {
    found = await waitFor(async () => {
      if (ended) return { ended };
      const w = await findWindows(display, title);
      return w.length ? { window: w[0] } : null;
    }, { what: `the window "${title}"`, timeout, interval: 200 });
  } catch (e) {
    throw new Error(e.message + stderr());
  }
  if (found.ended) throw new Error(`the app ended (${JSON.stringify(found.ended)}) before showing "${title}"${stderr()}`);
  return found.window;
}

/**
 * How an app from spawnApp ended ({ code, signal }), or "still running"
 * after `ms` milliseconds, in which case it is killed.
 */
export async function exitWithin(app, ms = 10000) {
  const exit = await Promise.race([app.exited, sleep(ms).then(() => "still running")]);
  if (exit === "still running") app.child.kill("SIGKILL");
  return exit;
}

/**
 * Sends keys (xdotool syntax, e.g. "ctrl+q") to a window after focusing it.
 * Fails when xdotool does: a window that is gone, or a key name it does not
 * know (which it only warns about).
 */
export async function sendKeys(display, window, keys) {
  const env = { ...process.env, DISPLAY: display.display ?? display };
  for (const args of [["windowfocus", "--sync", window], ["key", keys]]) {
    const r = await run("xdotool", args, env);
    if (r.code !== 0 || /No such key name/.test(r.stderr))
      throw new Error(`xdotool ${args.join(" ")} failed (status ${r.code}): ${r.stderr.trim()}`);
  }
}

/** Asks a window to close as a window manager's close button would. */
export async function requestClose(display, window) {
  return run(X11_CLOSE, [window], { ...process.env, DISPLAY: display.display ?? display });
}

/**
 * Watches `display` for windows being mapped (shown). Returns
 * { ready, probe(), stop() }: ready resolves once the watch has seen an
 * event of its own (a property it sets on the root window), so that nothing
 * mapped after it is missed; probe shows a throw-away window and waits
 * until the watch has seen it, which proves the watch would have seen
 * another; stop resolves to the number of ordinary windows mapped
 * meanwhile, probes not counted. GTK's 1 x 1 off-screen helper windows
 * (override-redirect) do not count.
 */
export function watchWindowMaps(display) {
  const env = { ...process.env, DISPLAY: display.display ?? display };
  const child = spawn("xev", ["-root", "-event", "substructure", "-event", "property"], {
    env,
    stdio: ["ignore", "pipe", "ignore"],
  });
  let out = "";
  child.stdout.on("data", (d) => (out += d));
  const alive = () => {
    if (child.exitCode !== null) throw new Error(`xev ended early (${child.exitCode})`);
  };
  const maps = () => out.split(/\n\s*\n/).filter((e) => e.startsWith("MapNotify") && /override NO/.test(e)).length;
  let probes = 0;
  const mark = `_KG_WATCH_${child.pid}`;
  const ready = waitFor(async () => {
    alive();
    if (out.includes(`(${mark})`)) return true;
    await run("xprop", ["-root", "-f", mark, "8s", "-set", mark, "1"], env);
    return out.includes(`(${mark})`);
  }, { what: "the window watch to be ready", interval: 50 });
  return {
    ready,
    async probe() {
      const before = maps();
      const window = spawn("xmessage", ["kellenglanz test probe"], { env, stdio: "ignore" });
      try {
        await waitFor(() => {
          alive();
          return maps() > before;
        }, { what: "the window watch to see a probe window" });
        probes++;
      } finally {
        await stopChild(window);
      }
    },
    async stop() {
      await sleep(200);
      alive();
      await stopChild(child);
      return maps() - probes;
    },
  };
}
