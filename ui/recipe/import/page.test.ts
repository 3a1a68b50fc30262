import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { readRecipePage } from "./page";
import { durationMinutes, servingsOf } from "./values";

function page(name: string): string {
  return readFileSync(join(import.meta.dirname, "fixtures", name), "utf8");
}

describe("readRecipePage", () => {
  it("finds the recipe in an @graph, with sections, a list of images, a yield list and prep plus cook time", () => {
    const recipe = readRecipePage(page("graph-blog.html"), "https://gruenes-kuechenblog.example/linsen-dal/");
    expect(recipe).toEqual({
      title: "Linsen-Dal mit Spinat & Kokos",
      description: "Ein cremiges Dal für kalte Tage – schnell gemacht.",
      servings: 4,
      minutes: 40,
      categories: ["Hauptgericht"],
      tags: ["indisch", "vegan", "Eintopf"],
      utensils: [],
      ingredients: [
        { amount: "250", unit: "g", name: "rote Linsen" },
        { amount: "1", unit: "Dose", name: "Kokosmilch (400 ml)" },
        { amount: "2", unit: "", name: "Zehen Knoblauch" },
        { amount: "1", unit: "EL", name: "Currypulver" },
        { amount: "200", unit: "g", name: "Blattspinat" },
        { amount: "", unit: "", name: "Salz & Pfeffer" },
      ],
      steps: [
        "Vorbereiten: Linsen in einem Sieb gründlich waschen.",
        "Knoblauch fein hacken.",
        "Kochen: Alles mit 500 ml Wasser 20 Minuten köcheln lassen.",
        "Spinat unterheben und abschmecken.",
      ],
      imageUrl: "https://gruenes-kuechenblog.example/wp-content/uploads/dal-1200x800.jpg",
    });
  });

  it("finds the recipe in a top-level array, prefers the total time and reads tools, categories and keyword lists", () => {
    const recipe = readRecipePage(page("array-portal.html"), "https://www.rezeptportal.example/rezepte/123");
    expect(recipe).toMatchObject({
      title: "Kartoffelgratin",
      servings: 6,
      minutes: 90,
      categories: ["Beilage", "Backen"],
      tags: ["Kartoffeln", "Ofen", "Klassiker"],
      utensils: ["Auflaufform", "Hobel"],
      imageUrl: "https://www.rezeptportal.example/img/rezepte/kartoffelgratin.webp",
      steps: [
        "Den Ofen auf 180 °C vorheizen.",
        "Kartoffeln schälen und in dünne Scheiben hobeln.",
        "Schichten, mit Sahne-Milch begießen, Käse darüber & 60 Minuten backen.",
      ],
    });
    expect(recipe?.ingredients.at(-1)).toEqual({ amount: "1", unit: "TL", name: "Salz" });
  });

  it("reads a single object whose steps are one numbered text and whose image is an object", () => {
    const recipe = readRecipePage(page("single-object.html"), "https://kochheft.example/pfannkuchen");
    expect(recipe).toMatchObject({
      title: "Pfannkuchen",
      servings: 6,
      minutes: 25,
      tags: ["süß", "Frühstück"],
      imageUrl: "https://cdn.kochheft.example/pfannkuchen.png",
      steps: [
        "Mehl, Milch, Eier und Salz zu einem glatten Teig verrühren.",
        "Teig 10 Minuten quellen lassen.",
        "In Butter goldbraun backen.",
      ],
    });
    expect(recipe?.ingredients).toHaveLength(5);
  });

  it("falls back to microdata past broken and foreign JSON-LD, leaving nested items' names alone", () => {
    const recipe = readRecipePage(page("microdata-blog.html"), "https://omas-rezeptbuch.example/kuchen/apfel.html");
    expect(recipe).toEqual({
      title: "Apfelkuchen vom Blech",
      description: "Saftig & einfach.",
      servings: 12,
      minutes: 70,
      categories: ["Kuchen"],
      tags: ["Apfel", "Blechkuchen"],
      utensils: [],
      ingredients: [
        { amount: "300", unit: "g", name: "Mehl" },
        { amount: "150", unit: "g", name: "Zucker" },
        { amount: "1", unit: "Packung", name: "Backpulver" },
        { amount: "1", unit: "kg", name: "Äpfel" },
      ],
      steps: [
        "Teig rühren und aufs Blech streichen.",
        "Äpfel schälen, in Spalten schneiden & darauf verteilen.",
        "Bei 180 °C 40 Minuten backen.",
      ],
      imageUrl: "https://omas-rezeptbuch.example/kuchen/bilder/apfelkuchen.jpg",
    });
  });

  it.each([
    ["a page without a recipe", page("no-recipe.html")],
    ["an empty page", ""],
    ["a recipe without ingredients or steps", '<script type="application/ld+json">{"@type":"Recipe","name":"Leer"}</script>'],
    ["text that is no HTML", "404 Not Found"],
  ])("gives nothing for %s", (_, html) => {
    expect(readRecipePage(html, "https://example.org/")).toBeNull();
  });

  it("keeps only http and https photos", () => {
    const html = (image: string) =>
      `<script type="application/ld+json">${JSON.stringify({ "@type": "Recipe", name: "Brot", recipeIngredient: ["Mehl"], image })}</script>`;
    expect(readRecipePage(html("file:///etc/passwd"), "https://example.org/")?.imageUrl).toBeNull();
    expect(readRecipePage(html("javascript:alert(1)"), "https://example.org/")?.imageUrl).toBeNull();
    expect(readRecipePage(html("//cdn.example.org/brot.jpg"), "https://example.org/")?.imageUrl).toBe("https://cdn.example.org/brot.jpg");
  });
});

describe("durations and yields", () => {
  it.each([
    ["PT1H30M", 90],
    ["PT90M", 90],
    ["PT0H25M", 25],
    ["P1DT2H", 1560],
    ["PT1H30M30S", 91],
    ["pt45m", 45],
    ["PT", null],
    ["P", null],
    ["90 Minuten", null],
    ["", null],
  ] as const)("%j lasts %j minutes", (text, minutes) => {
    expect(durationMinutes(text)).toBe(minutes);
  });

  it.each([
    ["4", 4],
    ["4 Portionen", 4],
    ["für 4 Personen", 4],
    [4, 4],
    [["4", "4 Portionen"], 4],
    [["Portionen", "2 Stück"], 2],
    ["ein Blech", null],
    ["0", null],
    [null, null],
  ] as const)("%j serves %j", (value, servings) => {
    expect(servingsOf(value)).toBe(servings);
  });
});
