// The app with its backend gone: it shows the frame with its empty and
// error states instead of a blank window (or the list it read before, kept
// on the device), keeps a signed-in member, and recovers once the backend
// is back.
//
// The test build talks to the emulator address it was built with, where the
// test run's shared emulator answers. So this file runs itself once more in
// a network namespace of its own, whose loopback has nothing on that port
// until the file starts (and stops, and starts again) an emulator of its own
// there; the shared emulator is never touched.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { BUILD, startDisplay, startApp, waitFor } from "./webdriver.mjs";
import { DEMO_MEMBERS, ORIGIN, load, pageState, signInThroughForm, typeInto, waitForPage } from "./interface.mjs";
import { startEmulator } from "../emulator/helpers.mjs";

const INSIDE = process.env.KG_OWN_NETWORK === "1";

if (!INSIDE) {
  // Starting a fresh emulator (its database included) twice takes a while
  // on a busy machine.
  test("the backend outage journeys, in a network of their own", { timeout: 600000 }, async (t) => {
    // As root a network namespace is enough. Others make it inside a user
    // namespace, in which they are root only long enough to bring up its
    // loopback, and then run as themselves again.
    const node = [process.execPath, "--test", "--test-reporter=spec", "--test-timeout=300000", import.meta.filename];
    const root = process.getuid() === 0;
    const args = root
      ? ["--net", "--", "sh", "-c", 'ip link set lo up && exec "$@"', "sh", ...node]
      : ["--user", "--map-root-user", "--net", "--", "sh", "-c",
        `ip link set lo up && exec unshare --user --map-user=${process.getuid()} --map-group=${process.getgid()} -- "$@"`,
        "sh", ...node];
    const env = { ...process.env, KG_OWN_NETWORK: "1" };
    delete env.KG_EMULATOR_URL; // the shared emulator is not reachable from there
    delete env.NODE_TEST_CONTEXT; // a test run of its own, not a file of this one
    const child = spawn("unshare", args, { env, stdio: ["ignore", "pipe", "pipe"] });
    let output = "";
    child.stdout.on("data", (d) => (output += d));
    child.stderr.on("data", (d) => (output += d));
    const code = await new Promise((r) => child.once("exit", (c, s) => r(c ?? s)));
    for (const line of output.trimEnd().split("\n")) t.diagnostic(line);
    assert.equal(code, 0, `the journeys in their own network failed:\n${output}`);
    assert.match(output, /^ℹ tests 4$/m, "all four journeys ran");
    assert.match(output, /^ℹ pass 4$/m);
  });
} else {
  // The address the test build was built with.
  const projectUrl = readFileSync(join(BUILD, "CMakeCache.txt"), "utf8").match(/^KELLENGLANZ_PROJECT_URL:\w+=(.*)$/m)[1];
  const port = Number(new URL(projectUrl).port);
  // Its data folder, kept from the first start for the next ones. It lies
  // right in the scratch folder, which the database's own user (when
  // started as root) can pass through.
  let dataDir;

  let display;
  let app;
  let emulator = null;
  before(async () => {
    display = await startDisplay();
  });
  after(async () => {
    await app?.stop();
    await emulator?.stop();
    await display?.stop();
  });

  const backendUp = async () => {
    emulator = await startEmulator({ port, dataDir });
    dataDir = emulator.dataDir;
  };
  const backendDown = async () => {
    await emulator.stop();
    emulator = null;
  };
  const recipeCards = () => app.execute(`return document.querySelectorAll('[data-testid="recipe-card"]').length`);

  describe("with the backend gone from the start", () => {
    test("the app shows its frame and the empty list, not a blank window", async () => {
      app = await startApp({ display });
      const state = await waitForPage(app, { loading: false, header: true, route: "/" }, "the frame after the start-up wait",
        { timeout: 30000 });
      assert.equal(state.signIn, true);
      await waitFor(() => app.execute(`return Boolean(document.querySelector('[data-testid="browser-empty"]'))`),
        { what: "the empty list" });
      assert.equal(await recipeCards(), 0);
    });

    test("a recipe shows its not-found state and signing in says why it failed", async () => {
      await load(app, "/recipes/1");
      await waitFor(() => app.execute(`return Boolean(document.querySelector('[data-testid="recipe-not-found"]'))`),
        { what: "the not-found state" });
      assert.equal((await pageState(app)).header, true);
      await load(app, "/");
      await waitForPage(app, { route: "/", header: true }, "the list again");
      await app.click(await app.find('[data-testid="sign-in-button"]'));
      await waitForPage(app, { path: "/login", loginForm: true }, "the sign-in form");
      await typeInto(app, "#email", DEMO_MEMBERS.anna.email);
      await typeInto(app, "#password", DEMO_MEMBERS.anna.password);
      await app.click(await app.find('form button[type="submit"]'));
      const state = await waitFor(async () => {
        const s = await pageState(app);
        return s.toasts.length > 0 && s;
      }, { what: "an error notification" });
      assert.equal(state.toasts.length, 1, `one error notification: ${JSON.stringify(state.toasts)}`);
      assert.equal(state.path, "/login");
      assert.equal(state.loginForm, true, "the form stays, with what was typed");
      assert.equal(await app.execute(`return document.querySelector("#email").value`), DEMO_MEMBERS.anna.email);
    });
  });

  describe("when the backend returns", () => {
    test("the list fills and the member signs in", async () => {
      await backendUp();
      await load(app, "/");
      await waitFor(async () => (await recipeCards()) > 0, { timeout: 20000, what: "the recipes" });
      await signInThroughForm(app, DEMO_MEMBERS.anna);
    });

    test("a second outage keeps the member signed in; the list comes back with the backend", async () => {
      await backendDown();
      await load(app, "/");
      await waitForPage(app, { loading: false, header: true, route: "/", member: true }, "the frame without backend",
        { timeout: 30000 });
      // The list read before is kept on the device and shown under the offline notice.
      await waitFor(async () => (await recipeCards()) > 0, { what: "the list kept on the device" });
      await waitFor(() => app.execute(`return Boolean(document.querySelector('[data-testid="offline-banner"]'))`),
        { what: "the offline notice" });

      await backendUp();
      await load(app, "/");
      await waitFor(async () => (await recipeCards()) > 0, { timeout: 20000, what: "the recipes again" });
      await waitFor(() => app.execute(`return !document.querySelector('[data-testid="offline-banner"]')`),
        { timeout: 20000, what: "the offline notice gone" });
      assert.equal((await pageState(app)).member, true, "still signed in");
      assert.equal(await app.url(), `${ORIGIN}/`);
    });
  });
}
