// The app with its backend gone: it shows the frame with its empty and
// error states instead of a blank window (or the list it read before, kept
// on the device), keeps a signed-in member, and recovers once the backend
// is back.
//
// The app runs in a network of its own (private-network.mjs) whose backend
// port leads nowhere until the file starts an emulator of its own (and
// stops it, and starts it again on the same data); the test run's shared
// emulator is never touched.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";
import { startDisplay, startApp, waitFor } from "./webdriver.mjs";
import { DEMO_MEMBERS, ORIGIN, load, pageState, signInThroughForm, typeInto, waitForPage } from "./interface.mjs";
import { startEmulator } from "../emulator/helpers.mjs";
import { appBackendPort, privateNetwork } from "./private-network.mjs";

let display;
let network;
let app;
let emulator = null;
// The emulator's data folder, kept from its first start for the next ones.
let dataDir;
before(async () => {
  display = await startDisplay();
  network = await privateNetwork({ backendPort: appBackendPort() });
});
after(async () => {
  await app?.stop();
  await network?.stop();
  await emulator?.stop();
  await display?.stop();
});

const backendUp = async () => {
  emulator = await startEmulator({ dataDir });
  dataDir = emulator.dataDir;
  network.backendTo(emulator.port);
};
const backendDown = async () => {
  network.backendTo(null);
  await emulator.stop();
  emulator = null;
};
const recipeCards = () => app.execute(`return document.querySelectorAll('[data-testid="recipe-card"]').length`);

describe("with the backend gone from the start", () => {
  test("the app shows its frame and the empty list, not a blank window", async () => {
    app = await startApp({ display, network });
    const state = await waitForPage(app, { loading: false, header: true, route: "/" }, "the frame after the start-up wait",
      { timeout: 30000 });
    assert.equal(state.signIn, true);
    const empty = await waitFor(() => app.execute(`return document.querySelector('[data-testid="browser-empty"]')?.textContent`),
      { what: "the empty list" });
    assert.equal(empty, "Keine Rezepte gefunden.");
    assert.equal(await recipeCards(), 0);
  });

  test("a recipe shows its not-found state and signing in says why it failed", async () => {
    await load(app, "/recipes/1");
    const notFound = await waitFor(() => app.execute(`return document.querySelector('[data-testid="recipe-not-found"]')?.textContent`),
      { what: "the not-found state" });
    assert.equal(notFound, "Rezept nicht gefunden.");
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
    assert.deepEqual(state.toasts, ["Anmeldung fehlgeschlagen. Bitte versuche es erneut."]);
    assert.equal(state.path, "/login");
    assert.equal(state.loginForm, true, "the form stays, with what was typed");
    assert.equal(await app.execute(`return document.querySelector("#email").value`), DEMO_MEMBERS.anna.email);
  });
});

// Starting an emulator (its database included) takes a while on a busy machine.
describe("when the backend returns", { timeout: 300000 }, () => {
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
    const notice = await waitFor(() => app.execute(`return document.querySelector('[data-testid="offline-banner"]')?.textContent`),
      { what: "the offline notice" });
    assert.equal(notice, "Du bist offline");

    await backendUp();
    await load(app, "/");
    await waitFor(async () => (await recipeCards()) > 0, { timeout: 20000, what: "the recipes again" });
    await waitFor(() => app.execute(`return !document.querySelector('[data-testid="offline-banner"]')`),
      { timeout: 20000, what: "the offline notice gone" });
    assert.equal((await pageState(app)).member, true, "still signed in");
    assert.equal(await app.url(), `${ORIGIN}/`);
  });
});
