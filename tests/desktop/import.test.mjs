// Importing a recipe in the real window: the author gives the address of a
// local web site of the test's own (behind a redirect), the shell fetches
// the page and its photo, the editor is filled, the author saves, and the
// detail shows the recipe with that photo. A page that refuses (403) and a
// redirect to a file are one notification each and leave the form alone.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { createServer } from "node:http";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { startDisplay, tempDir, waitFor } from "./webdriver.mjs";
import {
  api, appForBlock, clickCentered, clickText, load, newMember, pageState, saveScreenshot, SELECT, sharedEmulator, typeInto, waitForPage,
  waitForToast,
} from "./interface.mjs";

// The first free port of 54530-54539: a fixed one can be taken for a
// moment as the local end of some outgoing connection.
let SITE;
let HOST;
async function listenOnFreePort(server) {
  for (let port = 54530; ; port++) {
    try {
      await new Promise((resolve, reject) => server.once("error", reject).listen(port, "127.0.0.1", resolve));
      return port;
    } catch (error) {
      if (error.code !== "EADDRINUSE" || port === 54539) throw error;
    }
  }
}

const photoFile = join(tempDir("kg-import-"), "linsen.png");
execFileSync("convert", ["-size", "40x30", "xc:goldenrod", photoFile]);
const PHOTO = readFileSync(photoFile);

const PAGE = `<!doctype html><html lang="de"><head><meta charset="utf-8"><title>Linsensalat</title>
<script type="application/ld+json">${JSON.stringify({
  "@context": "https://schema.org",
  "@graph": [
    { "@type": "WebSite", name: "Lagerküche" },
    {
      "@type": "Recipe",
      name: "Linsensalat mit Feta-Ersatz",
      description: "Sättigend &amp; schnell.",
      recipeYield: ["6", "6 Portionen"],
      totalTime: "PT35M",
      recipeCategory: "Salate",
      keywords: "Linsen, kalt",
      recipeIngredient: ["250 g Berglinsen", "2 EL Weißweinessig", "1 Bund Petersilie", "Salz, 1 Prise"],
      recipeInstructions: [
        { "@type": "HowToStep", text: "Linsen 25 Minuten garen." },
        { "@type": "HowToStep", text: "Mit Essig und Petersilie mischen." },
      ],
      image: { "@type": "ImageObject", url: "/bilder/linsen.png" },
    },
  ],
})}</script></head><body><h1>Linsensalat</h1></body></html>`;

/** The site: the page behind a redirect, its photo, a refusal and a redirect to a file. */
const requests = [];
const site = createServer((req, res) => {
  requests.push({ path: req.url, agent: req.headers["user-agent"] ?? "", accept: req.headers.accept ?? "" });
  if (req.url === "/kurz/linsen") return res.writeHead(302, { Location: "/rezepte/linsensalat" }).end();
  if (req.url === "/rezepte/linsensalat") return res.writeHead(200, { "Content-Type": "text/html; charset=utf-8" }).end(PAGE);
  if (req.url === "/bilder/linsen.png") return res.writeHead(200, { "Content-Type": "image/png" }).end(PHOTO);
  if (req.url === "/gesperrt") return res.writeHead(403, { "Content-Type": "text/html" }).end("<h1>Forbidden</h1>");
  if (req.url === "/zur-datei") return res.writeHead(301, { Location: "file:///etc/passwd" }).end();
  res.writeHead(404).end();
});

let emu;
let display;
let member;
before(async () => {
  HOST = `127.0.0.1:${await listenOnFreePort(site)}`;
  SITE = `http://${HOST}`;
  emu = await sharedEmulator();
  member = await newMember(emu.url);
  display = await startDisplay();
});
after(async () => {
  await display?.stop();
  await new Promise((resolve) => site.close(resolve));
});

const formShown = (app) => app.execute(`
  const all = (s) => [...document.querySelectorAll(s)];
  return {
    origin: document.querySelector('[data-testid="import-origin"]')?.textContent ?? null,
    title: document.getElementById("title").value,
    description: document.getElementById("description").value,
    prepTime: document.querySelector('button[aria-label^="Zeit (Min) direkt eingeben:"]').textContent,
    servings: document.querySelector('button[aria-label^="Portionen * direkt eingeben:"]').textContent,
    ingredients: all('[data-slot="ingredient-row"]').map((row) => [
      row.querySelector('input[aria-label="Menge"]').value,
      row.querySelector('[data-slot="dropdown-select"]').textContent,
      row.querySelector('input[aria-label="Zutat"]').value]),
    steps: all('[data-slot="step-row"] textarea').map((t) => t.value),
    preview: document.querySelector('img[alt="Preview"]')?.naturalWidth ?? 0,
  };`);

let app;
async function openNewRecipe() {
  await load(app, "/recipes/new");
  await waitForPage(app, { path: "/recipes/new", route: "/recipes/new", member: true }, "the editor");
}

async function importFrom(address) {
  await typeInto(app, "#import-address", address);
  await clickText(app, '[data-testid="recipe-import"] button', "Rezept importieren");
}

describe("a recipe from a web page", () => {
  appForBlock(() => ({ display, member }), (started) => (app = started));

  test("the address fills the editor with the photo, the author saves, the detail shows it", async () => {
    await openNewRecipe();
    await importFrom(`${SITE}/kurz/linsen`);
    const form = await waitFor(async () => {
      const shown = await formShown(app);
      return shown.title !== "" && shown.preview > 0 && shown;
    }, { what: "the imported recipe with its photo", timeout: 20000 });
    assert.deepEqual(form, {
      origin: `Importiert von ${HOST}`,
      title: "Linsensalat mit Feta-Ersatz",
      description: `Sättigend & schnell.\n\nQuelle: ${SITE}/rezepte/linsensalat`,
      prepTime: "35",
      servings: "6",
      ingredients: [["250", "g", "Berglinsen"], ["2", "EL", "Weißweinessig"], ["1", "Bund", "Petersilie"], ["1", "Prise(n)", "Salz"]],
      steps: ["Linsen 25 Minuten garen.", "Mit Essig und Petersilie mischen."],
      preview: 40,
    });
    // A browser's request, so that ordinary sites answer.
    const fetched = requests.map((r) => r.path);
    assert.deepEqual(fetched, ["/kurz/linsen", "/rezepte/linsensalat", "/bilder/linsen.png"]);
    for (const r of requests) assert.match(r.agent, /^Mozilla\/5\.0 /);
    assert.match(requests[0].accept, /^text\/html/);
    assert.match(requests[2].accept, /^image\//);
    await saveScreenshot(app, "import-filled.png");

    // The notification that the recipe was taken over stands in the bottom
    // corner, over the save button at the end of the form: as a person
    // would, wait for it to go.
    await waitFor(() => app.execute(`return document.querySelectorAll("[data-sonner-toast]").length === 0`),
      { what: "the notification gone", timeout: 15000 });
    await clickCentered(app, 'form button[type="submit"]');
    const page = await waitFor(async () => {
      const s = await pageState(app);
      return /^\/recipes\/[0-9a-f-]{36}$/.test(s.path) && s.route === "/recipes/:id" && s;
    }, { what: "the new recipe's detail" });
    const detail = await waitFor(() => app.execute(`
      const photo = document.querySelector('[data-testid="recipe-photo"]');
      if (!document.querySelector('[data-testid="recipe-detail"]') || !photo?.complete) return null;
      return { title: document.querySelector("main h1").textContent, photo: photo.getAttribute("src"), width: photo.naturalWidth };`),
    { what: "the detail with its photo" });
    assert.equal(detail.title, "Linsensalat mit Feta-Ersatz");
    assert.equal(detail.width, 40);

    const id = page.path.split("/").pop();
    const service = { apikey: emu.serviceKey, Authorization: `Bearer ${emu.serviceKey}` };
    const r = await api(emu.url, { path: "/rest/v1/recipes", query: [["select", SELECT.recipeDetail], ["id", `eq.${id}`]], headers: service });
    assert.equal(r.status, 200, r.text);
    const [saved] = r.json;
    assert.equal(saved.author_id, member.id);
    assert.equal(saved.description, `Sättigend & schnell.\n\nQuelle: ${SITE}/rezepte/linsensalat`);
    assert.equal(saved.servings, 6);
    assert.equal(saved.prep_time_minutes, 35);
    assert.equal(saved.category?.name, "Salate");
    assert.deepEqual(saved.tags.map((t) => t.tag).sort(), ["Linsen", "kalt"]);
    assert.match(saved.image_path, /\.png$/);
    assert.equal(detail.photo, `${emu.url}/storage/v1/object/public/recipe-images/${saved.image_path}`);
    const stored = await fetch(detail.photo);
    assert.ok(stored.ok);
    assert.ok(Buffer.from(await stored.arrayBuffer()).length > 0);
    await saveScreenshot(app, "import-saved.png");
  });

  for (const [path, message] of [
    ["/gesperrt", (host) => `Die Seite ${host} verweigert den Abruf (HTTP 403).`],
    ["/zur-datei", (host) => `Die Seite ${host} leitet zu oft oder an eine nicht erlaubte Adresse weiter.`],
  ]) {
    test(`${path} is one notification naming the cause, and the form keeps what was typed`, async () => {
      await openNewRecipe();
      await typeInto(app, "#title", "Mein Entwurf");
      await importFrom(`${SITE}${path}`);
      const toasts = await waitForToast(app, message(HOST), { timeout: 20000 });
      assert.deepEqual(toasts, [message(HOST)]);
      const form = await formShown(app);
      assert.equal(form.title, "Mein Entwurf");
      assert.equal(form.origin, null);
    });
  }
});
