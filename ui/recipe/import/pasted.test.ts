import { describe, expect, it } from "vitest";
import { readPastedRecipe } from "./pasted";

describe("readPastedRecipe", () => {
  it("reads a title, a description, servings and time, and the blocks under their headings", () => {
    const recipe = readPastedRecipe(
      [
        "Gemüsesuppe nach Lagerart",
        "Wärmt nach dem Geländespiel.",
        "Für 8 Personen",
        "Zubereitungszeit: 45 Minuten",
        "",
        "Zutaten:",
        "- 1 kg Kartoffeln",
        "- 500 g Möhren",
        "2 Stangen Lauch",
        "Salz und Pfeffer",
        "",
        "Zubereitung",
        "1. Gemüse waschen, schälen und würfeln.",
        "2. In 3 l Wasser aufkochen und",
        "30 Minuten köcheln lassen.",
        "3) Abschmecken.",
      ].join("\n"),
    );
    expect(recipe).toEqual({
      title: "Gemüsesuppe nach Lagerart",
      description: "Wärmt nach dem Geländespiel.",
      servings: 8,
      minutes: 45,
      categories: [],
      tags: [],
      utensils: [],
      ingredients: [
        { amount: "1", unit: "kg", name: "Kartoffeln" },
        { amount: "500", unit: "g", name: "Möhren" },
        { amount: "2", unit: "", name: "Stangen Lauch" },
        { amount: "", unit: "", name: "Salz und Pfeffer" },
      ],
      steps: [
        "Gemüse waschen, schälen und würfeln.",
        "In 3 l Wasser aufkochen und 30 Minuten köcheln lassen.",
        "Abschmecken.",
      ],
      imageUrl: null,
    });
  });

  it("finds the blocks by their shape when there are no headings", () => {
    const recipe = readPastedRecipe(
      "Schnelle Tomatensoße\r\n400 g passierte Tomaten\r\n1 Zwiebel\r\n2 EL Olivenöl\r\nZwiebel fein würfeln und im Öl glasig dünsten.\r\nTomaten dazugeben und 10 Minuten einkochen.",
    );
    expect(recipe?.ingredients.map((row) => row.name)).toEqual(["passierte Tomaten", "Zwiebel", "Olivenöl"]);
    expect(recipe?.steps).toEqual(["Zwiebel fein würfeln und im Öl glasig dünsten.", "Tomaten dazugeben und 10 Minuten einkochen."]);
    expect(recipe?.description).toBe("");
  });

  it("takes the Anleitung heading and time in hours", () => {
    const recipe = readPastedRecipe("Hefezopf\nZeit: 2 Std 30 Min\nZutaten für 1 Zopf\n500 g Mehl\n1 Würfel Hefe\nAnleitung:\nTeig kneten.\nGehen lassen.\nFlechten und backen.");
    expect(recipe).toMatchObject({ title: "Hefezopf", minutes: 150, servings: 1 });
    expect(recipe?.ingredients).toHaveLength(2);
    expect(recipe?.steps).toEqual(["Teig kneten.", "Gehen lassen.", "Flechten und backen."]);
  });

  it.each([
    ["nothing", ""],
    ["blank lines", "\n  \n\t\n"],
    ["a title alone", "Nur ein Titel"],
  ])("gives nothing for %s", (_, text) => {
    expect(readPastedRecipe(text)).toBeNull();
  });
});
