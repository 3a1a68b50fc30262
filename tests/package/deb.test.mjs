// The .deb that scripts/package made (tests/suites/60-package builds it
// into $KG_PACKAGE_BUILD), unpacked into a temporary root: the program, the
// desktop entry, the metainfo and the icon in every hicolor size; the
// freedesktop and AppStream validators on them; dependencies derived from
// the program that name the web view's runtime and that apt can satisfy
// here; and the unpacked program under Xvfb, showing the header and naming
// its window as the desktop entry says.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, readdirSync, readFileSync, statSync } from "node:fs";
import { join, resolve } from "node:path";
import {
  BUILD, TITLE, exitWithin, findWindows, newDataHome, requestClose, sleep, spawnApp, startDisplay, tempDir, waitFor,
} from "../desktop/webdriver.mjs";

const ROOT = resolve(import.meta.dirname, "../..");
const PACKAGE_BUILD = process.env.KG_PACKAGE_BUILD ?? join(ROOT, "build-test-package");
const ICON_SIZES = [16, 24, 32, 48, 64, 128, 256, 512];

function run(cmd, args, options = {}) {
  const r = spawnSync(cmd, args, { encoding: "utf8", ...options });
  if (r.error) throw r.error;
  return { status: r.status, out: `${r.stdout}${r.stderr}` };
}

/** The keys of the [Desktop Entry] group. */
function desktopEntry(text) {
  const keys = {};
  let inGroup = false;
  for (const line of text.split("\n")) {
    if (line.startsWith("[")) inGroup = line === "[Desktop Entry]";
    else if (inGroup && line.includes("=")) keys[line.slice(0, line.indexOf("="))] = line.slice(line.indexOf("=") + 1);
  }
  return keys;
}

/** Width and height from a PNG's header chunk. */
function pngSize(file) {
  const bytes = readFileSync(file);
  assert.equal(bytes.subarray(1, 4).toString("latin1"), "PNG", `${file} is a PNG`);
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

let deb;
let root;
let id;
before(() => {
  const debs = existsSync(PACKAGE_BUILD) ? readdirSync(PACKAGE_BUILD).filter((f) => /^kellenglanz_.*\.deb$/.test(f)) : [];
  assert.equal(debs.length, 1, `one package in ${PACKAGE_BUILD} (scripts/package makes it)`);
  deb = join(PACKAGE_BUILD, debs[0]);
  id = JSON.parse(readFileSync(join(PACKAGE_BUILD, "build-settings.json"), "utf8")).applicationIdentifier;
  root = tempDir("kg-package-root-");
  const unpacked = run("dpkg-deb", ["-x", deb, root]);
  assert.equal(unpacked.status, 0, unpacked.out);
});

const paths = () => ({
  program: join(root, "usr/bin/kellenglanz"),
  entry: join(root, `usr/share/applications/${id}.desktop`),
  metainfo: join(root, `usr/share/metainfo/${id}.metainfo.xml`),
  icon: (size) => join(root, `usr/share/icons/hicolor/${size}x${size}/apps/${id}.png`),
});

describe("contents", () => {
  test("the program, desktop entry, metainfo and the icon in each hicolor size live under /usr", () => {
    const p = paths();
    assert.ok(statSync(p.program).mode & 0o111, "the program is executable");
    assert.ok(existsSync(p.entry), p.entry);
    assert.ok(existsSync(p.metainfo), p.metainfo);
    for (const size of ICON_SIZES) assert.deepEqual(pngSize(p.icon(size)), [size, size], `${size}x${size} icon`);
  });

  test("the desktop entry passes desktop-file-validate and starts the program by the identifier", () => {
    const p = paths();
    const checked = run("desktop-file-validate", [p.entry]);
    assert.equal(checked.status, 0, checked.out);
    assert.equal(checked.out, "", "no errors, warnings or hints");
    const entry = desktopEntry(readFileSync(p.entry, "utf8"));
    assert.equal(entry.Name, "Kellenglanz");
    assert.ok(entry.Comment && entry["Comment[de]"], "English and German comments");
    assert.equal(entry.Exec, "kellenglanz");
    assert.equal(entry.Icon, id);
    assert.equal(entry.StartupWMClass, id);
    assert.equal(entry.Terminal, "false");
    assert.match(entry.Categories, /^(\w+;)+$/);
  });

  test("the metainfo passes appstreamcli validate and names the desktop entry and a screenshot", () => {
    const p = paths();
    for (const args of [["validate", "--no-net", "--pedantic", p.metainfo], ["validate-tree", "--no-net", "--pedantic", root]]) {
      const checked = run("appstreamcli", args);
      assert.equal(checked.status, 0, checked.out);
      assert.doesNotMatch(checked.out, /^[EWI]: /m, "no errors, warnings or hints");
    }
    const xml = readFileSync(p.metainfo, "utf8");
    assert.match(xml, new RegExp(`<id>${id.replaceAll(".", "\\.")}</id>`));
    assert.match(xml, new RegExp(`<launchable type="desktop-id">${id.replaceAll(".", "\\.")}\\.desktop</launchable>`));
    assert.match(xml, /<screenshot type="default">[\s\S]*<image>https:\/\/[^<]+<\/image>/);
    assert.match(xml, /<release version="1\.0\.0"/);
  });
});

describe("dependencies", () => {
  test("are derived from the program and include the WebKitGTK runtime", () => {
    const field = run("dpkg-deb", ["--field", deb, "Depends"]);
    assert.equal(field.status, 0, field.out);
    const names = field.out.trim().split(/,\s*/).map((d) => d.split(/[\s(]/)[0]);
    // Debian 13 renamed libraries whose interface changed with 64-bit time
    // (libgtk-3-0t64); the scan names what this system has.
    for (const runtime of ["libwebkit2gtk-4.1-0", "libjavascriptcoregtk-4.1-0", "libgtk-3-0", "libbrotli1", "libc6"])
      assert.ok(names.includes(runtime) || names.includes(`${runtime}t64`), `${runtime} in ${field.out}`);
    // Versions come from the libraries' symbols files, which only the
    // derivation from the binary adds.
    assert.match(field.out, /libwebkit2gtk-4\.1-0 \(>= [0-9.]+\)/);
    assert.deepEqual(names.filter((n) => n.endsWith("-dev")), [], "no development packages");
  });

  test("apt can install the package on this system", () => {
    const simulated = run("apt-get", ["install", "--simulate", "--no-install-recommends", deb]);
    assert.equal(simulated.status, 0, simulated.out);
    assert.match(simulated.out, /^Inst kellenglanz /m);
  });
});

describe("the unpacked program", () => {
  let display;
  before(async () => {
    display = await startDisplay();
  });
  after(async () => {
    await display?.stop();
  });

  test("starts under Xvfb and paints the header", () => {
    const data = join(tempDir("kg-package-run-"), "data");
    const env = { ...process.env, DISPLAY: display.display, XDG_DATA_HOME: data };
    delete env.WAYLAND_DISPLAY;
    for (const [key, dir] of [["XDG_CACHE_HOME", "cache"], ["XDG_CONFIG_HOME", "config"]]) {
      env[key] = join(data, "..", dir);
      mkdirSync(env[key], { recursive: true });
    }
    // FF8800: the header's sign-in button (the loading text before it is grey).
    const r = run(join(BUILD, "shell/kg-first-paint"), ["--colour", "FF8800", TITLE, "60000", paths().program], { env });
    assert.equal(r.status, 0, r.out);
    assert.match(r.out, /window_ms=\d+ paint_ms=\d+ colour_ms=\d+/);
  });

  test("names its window by the desktop entry's StartupWMClass, ignores test switches and closes with status 0", async () => {
    // A release build takes no arguments: a test build's switch to fail the
    // start changes nothing here.
    const app = spawnApp({ display, dataHome: newDataHome(), binary: paths().program, args: ["--fail-startup=app"] });
    try {
      const [window] = await waitFor(async () => {
        const w = await findWindows(display);
        return w.length ? w : null;
      }, { what: "the window", timeout: 30000 });
      const wmClass = run("xprop", ["-id", window, "WM_CLASS"], { env: { ...process.env, DISPLAY: display.display } });
      assert.equal(wmClass.status, 0, wmClass.out);
      const [instance] = [...wmClass.out.matchAll(/"([^"]*)"/g)].map((m) => m[1]);
      const entry = desktopEntry(readFileSync(paths().entry, "utf8"));
      assert.equal(instance, entry.StartupWMClass, wmClass.out);
      await sleep(300);
      await requestClose(display, window);
      const exit = await exitWithin(app);
      assert.deepEqual(exit, { code: 0, signal: null }, app.stderr());
    } finally {
      app.child.kill("SIGKILL");
    }
  });
});
