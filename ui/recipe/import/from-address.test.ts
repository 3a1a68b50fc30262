import { describe, expect, it } from "vitest";
import { importFromAddress, refusalText, webAddressOf, type AddressImport, type ImportRefusal } from "./from-address";
import { FETCH_ANSWER_EVENT, FETCH_REQUEST_EVENT, fetchThroughShell, type FetchAnswer, type Fetcher } from "./shell-fetch";

const PAGE = `<script type="application/ld+json">${JSON.stringify({
  "@type": "Recipe",
  name: "Bratkartoffeln",
  recipeIngredient: ["1 kg Kartoffeln"],
  recipeInstructions: ["Braten."],
  image: "/bilder/brat kartoffeln.png",
})}</script>`;

/** A shell that answers each address from a table, and notes what it was asked. */
function shell(answers: Record<string, FetchAnswer>) {
  const asked: string[] = [];
  const fetcher: Fetcher = (url, kind) => {
    asked.push(`${kind} ${url}`);
    return Promise.resolve(answers[url] ?? { ok: false, error: "status", status: 404 });
  };
  return { asked, fetcher };
}

const html = (body: string, url: string): FetchAnswer => ({ ok: true, status: 200, url, contentType: "text/html", body });

describe("importFromAddress", () => {
  it("reads the page at its final address and hands the photo on as a file", async () => {
    const { asked, fetcher } = shell({
      "https://rezepte.example/b": html(PAGE, "https://www.rezepte.example/bratkartoffeln"),
      "https://www.rezepte.example/bilder/brat%20kartoffeln.png": {
        ok: true,
        status: 200,
        url: "https://cdn.rezepte.example/brat%20kartoffeln.png",
        contentType: "image/png",
        body: btoa("\x89PNG\r\n\x1a\n"),
      },
    });
    const imported = (await importFromAddress("  rezepte.example/b ", fetcher)) as AddressImport;
    expect(asked).toEqual(["page https://rezepte.example/b", "image https://www.rezepte.example/bilder/brat%20kartoffeln.png"]);
    expect(imported.source).toBe("https://www.rezepte.example/bratkartoffeln");
    expect(imported.host).toBe("www.rezepte.example");
    expect(imported.recipe.title).toBe("Bratkartoffeln");
    expect(imported.photo?.name).toBe("bratkartoffeln.png");
    expect(imported.photo?.type).toBe("image/png");
    expect(new Uint8Array(await imported.photo!.arrayBuffer())).toEqual(new Uint8Array([0x89, 0x50, 0x4e, 0x47, 13, 10, 26, 10]));
  });

  it("names the photo after its address even when the address does not decode", async () => {
    const page = PAGE.replace("/bilder/brat kartoffeln.png", "/bilder/%E0%A4%A.jpg");
    const { fetcher } = shell({
      "https://a.example/": html(page, "https://a.example/"),
      "https://a.example/bilder/%E0%A4%A.jpg": { ok: true, status: 200, url: "https://a.example/bilder/%E0%A4%A.jpg", contentType: "image/jpeg", body: btoa("\xff\xd8\xff") },
    });
    const imported = (await importFromAddress("https://a.example/", fetcher)) as AddressImport;
    expect(imported.photo?.name).toBe("E0A4A.jpg");
  });

  it("keeps the recipe when its photo cannot be had", async () => {
    const { fetcher } = shell({ "https://a.example/": html(PAGE, "https://a.example/") });
    const imported = (await importFromAddress("https://a.example/", fetcher)) as AddressImport;
    expect(imported.recipe.title).toBe("Bratkartoffeln");
    expect(imported.photo).toBeNull();
  });

  it.each([
    ["file:///etc/passwd", {}, { failure: "address", status: 0, host: "" }],
    ["javascript:alert(1)", {}, { failure: "address", status: 0, host: "" }],
    ["", {}, { failure: "address", status: 0, host: "" }],
    ["https://a.example/x", { "https://a.example/x": { ok: false, error: "status", status: 403 } }, { failure: "status", status: 403, host: "a.example" }],
    ["https://a.example/x", { "https://a.example/x": { ok: false, error: "no-host", status: 0 } }, { failure: "no-host", status: 0, host: "a.example" }],
    ["https://a.example/x", { "https://a.example/x": html("<h1>Kein Rezept</h1>", "https://a.example/x") }, { failure: "no-recipe", status: 200, host: "a.example" }],
  ] as const)("refuses %j with %j", async (typed, answers, refusal) => {
    const { fetcher } = shell(answers as Record<string, FetchAnswer>);
    expect(await importFromAddress(typed, fetcher)).toEqual(refusal);
  });

  it("names every cause in one German sentence", () => {
    const text = (failure: ImportRefusal["failure"], status = 0) => refusalText({ failure, status, host: "a.example" });
    expect(text("status", 403)).toBe("Die Seite a.example verweigert den Abruf (HTTP 403).");
    expect(text("status", 404)).toBe("Die Seite wurde auf a.example nicht gefunden (HTTP 404).");
    expect(text("status", 500)).toBe("Die Seite a.example antwortet mit einem Fehler (HTTP 500).");
    expect(text("no-host")).toBe("Die Seite a.example gibt es nicht (Adresse prüfen).");
    expect(text("too-large")).toBe("Die Seite a.example ist größer als 5 MB.");
    expect(text("not-html")).toBe("Die Adresse führt zu keiner Webseite (kein HTML).");
    expect(text("no-recipe")).toBe("Auf der Seite a.example wurde kein Rezept gefunden.");
    expect(text("timeout")).toBe("Die Seite a.example hat nicht innerhalb von 15 Sekunden geantwortet.");
  });

  it.each([
    ["www.example.org/rezept", "https://www.example.org/rezept"],
    ["http://example.org", "http://example.org/"],
    ["ftp://example.org", null],
    ["kellenglanz://app/", null],
    ["https://", null],
  ])("takes %j as %j", (typed, address) => {
    expect(webAddressOf(typed)?.href ?? null).toBe(address);
  });
});

describe("fetchThroughShell", () => {
  it("sends the request as text and takes only the answer to its own id", async () => {
    const sent: unknown[] = [];
    const shellWorld = (event: Event) => {
      const request = JSON.parse((event as CustomEvent<string>).detail) as { id: string; url: string; kind: string };
      sent.push({ url: request.url, kind: request.kind });
      const answer = (id: string, body: string) =>
        window.dispatchEvent(
          new CustomEvent(FETCH_ANSWER_EVENT, {
            detail: JSON.stringify({ id, ok: true, status: 200, url: request.url, contentType: "text/html", body }),
          }),
        );
      answer("someone-else", "falsch");
      window.dispatchEvent(new CustomEvent(FETCH_ANSWER_EVENT, { detail: { id: request.id } }));
      answer(request.id, "richtig");
    };
    window.addEventListener(FETCH_REQUEST_EVENT, shellWorld);
    try {
      const answer = await fetchThroughShell("https://a.example/", "page");
      expect(sent).toEqual([{ url: "https://a.example/", kind: "page" }]);
      expect(answer).toEqual({ ok: true, status: 200, url: "https://a.example/", contentType: "text/html", body: "richtig" });
    } finally {
      window.removeEventListener(FETCH_REQUEST_EVENT, shellWorld);
    }
  });
});
