import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, it } from "vitest";
import { allergensOfIngredient, foldForMatching, suggestAllergens } from "./allergen-suggestions";
import type { AllergenKey } from "./allergens";

describe("allergensOfIngredient", () => {
  it.each<[string, AllergenKey[]]>([
    // Glutenhaltiges Getreide, also in plurals and compounds
    ["Mehl", ["gluten"]],
    ["Weizenmehl Type 405", ["gluten"]],
    ["Dinkelvollkornmehl", ["gluten"]],
    ["Weichweizengrieß", ["gluten"]],
    ["Roggenbrot", ["gluten"]],
    ["Gerstengraupen", ["gluten"]],
    ["Haferflocken", ["gluten"]],
    ["Bandnudeln", ["gluten"]],
    ["Spätzle", ["gluten"]],
    ["Brötchen vom Vortag", ["gluten"]],
    ["Broetchen", ["gluten"]],
    ["Semmelbrösel", ["gluten"]],
    ["Paniermehl", ["gluten"]],
    ["Strudelteig", ["gluten"]],
    ["Lasagneplatten", ["gluten"]],
    ["Weizentortillas", ["gluten"]],
    ["Löffelbiskuits", ["gluten", "eggs"]],
    // Milch
    ["Milch", ["milk"]],
    ["Vollmilch 3,5 %", ["milk"]],
    ["Schlagsahne", ["milk"]],
    ["weiche Butter", ["milk"]],
    ["Butterschmalz", ["milk"]],
    ["Bergkäse", ["milk"]],
    ["Kaese", ["milk"]],
    ["Magerquark", ["milk"]],
    ["Naturjoghurt", ["milk"]],
    ["Schmand", ["milk"]],
    ["Crème fraîche", ["milk"]],
    ["Creme fraiche", ["milk"]],
    ["Mozzarella", ["milk"]],
    ["Parmesan-Ersatz (vegetarisch)", ["milk"]],
    ["Sauerrahm", ["milk"]],
    ["Milchreis", ["milk"]],
    // Eier
    ["Ei", ["eggs"]],
    ["1 Ei (Größe M)", ["eggs"]],
    ["Eier", ["eggs"]],
    ["Eigelb", ["eggs"]],
    ["Eiweiß", ["eggs"]],
    ["Wachteleier", ["eggs"]],
    ["Mayonnaise", ["eggs"]],
    ["Eiernudeln", ["gluten", "eggs"]],
    // the others
    ["Erdnüsse", ["peanuts"]],
    ["Erdnussbutter", ["peanuts"]],
    ["Haselnüsse", ["nuts"]],
    ["Walnusskerne", ["nuts"]],
    ["gemahlene Mandeln", ["nuts"]],
    ["Cashewkerne", ["nuts"]],
    ["Pistazien", ["nuts"]],
    ["gemischte Nüsse", ["nuts"]],
    ["Knollensellerie", ["celery"]],
    ["Gemüsebrühe", ["celery"]],
    ["Dijonsenf", ["mustard"]],
    ["Sesamöl", ["sesame"]],
    ["Tahin", ["sesame"]],
    ["Tahini", ["sesame"]],
    ["Sojasauce", ["soy"]],
    ["Sojasoße", ["soy"]],
    ["Räuchertofu", ["soy"]],
    ["Lupinenmehl", ["lupin"]],
    ["Weißwein", ["sulphites"]],
    ["Rotweinessig", ["sulphites"]],
    ["Weißweinessig", ["sulphites"]],
    ["Rosinen", ["sulphites"]],
    ["Trockenfrüchte", ["sulphites"]],
    ["Balsamico", ["sulphites"]],
    ["Thunfisch", ["fish"]],
    ["Worcestershiresauce", ["fish"]],
    ["Garnelen", ["crustaceans"]],
    ["Tintenfischringe", ["molluscs"]],
    ["Miesmuscheln", ["molluscs"]],
    // false friends and plant-based stand-ins
    ["Eisbergsalat", []],
    ["Eierschwammerl", []],
    ["Muskatnuss", []],
    ["Kokosnuss", []],
    ["Kokosmilch", []],
    ["Hafermilch", ["gluten"]],
    ["Haferdrink", ["gluten"]],
    ["Sojamilch", ["soy"]],
    ["Sojajoghurt", ["soy"]],
    ["Mandelmilch", ["nuts"]],
    ["Mandelmehl", ["nuts"]],
    ["Reismehl", []],
    ["Reisnudeln", []],
    ["Glasnudeln", []],
    ["Buchweizenmehl", []],
    ["Kichererbsenmehl", []],
    ["Johannisbrotkernmehl", []],
    ["mehligkochende Kartoffeln", []],
    ["Kakaobutter", []],
    ["Butternut-Kürbis", []],
    ["Weintrauben", []],
    ["Apfelessig", []],
    ["Austernpilze", []],
    ["Muschelnudeln", ["gluten"]],
    ["vegane Butter", []],
    ["Käse (vegan)", []],
    ["pflanzliche Sahne", []],
    ["Salz und Pfeffer", []],
    ["Kreuzkümmel", []],
    ["", []],
  ])("%j suggests %j", (name, expected) => {
    expect(allergensOfIngredient(name)).toEqual(expected);
  });

  it("folds letter case, accents, umlauts and ß alike", () => {
    expect(["Gemüsebrühe", "GEMUESEBRUEHE", "gemusebruhe"].map(foldForMatching)).toEqual(["gemusebruhe", "gemusebruhe", "gemusebruhe"]);
    expect(foldForMatching("Crème fraîche, Grieß")).toBe("creme fraiche, griess");
  });
});

describe("suggestAllergens", () => {
  it("gives each allergen once, in the regulation's order, with the names that suggest it", () => {
    expect(suggestAllergens(["Sahne", " Mehl ", "Butter", "Eier", "Sahne", "", "Salz"])).toEqual([
      { allergen: "gluten", ingredients: ["Mehl"] },
      { allergen: "eggs", ingredients: ["Eier"] },
      { allergen: "milk", ingredients: ["Sahne", "Butter"] },
    ]);
  });

  it("suggests nothing for no ingredients", () => {
    expect(suggestAllergens([])).toEqual([]);
  });

  // The demo recipes (supabase/seed.sql) were marked by hand: whatever their
  // ingredients suggest must be among their marks.
  it("suggests only what the demo recipes are marked with", () => {
    const seed = readFileSync(resolve(import.meta.dirname, "../../supabase/seed.sql"), "utf8");
    const recipes = JSON.parse(/\$recipes\$([\s\S]*?)\$recipes\$/.exec(seed)![1]!) as { n: number; t: string; i: [unknown, unknown, string][] }[];
    const marks = new Map(
      [...seed.matchAll(/\((\d+), '\{([a-z,]*)\}', (true|false)\)/g)].map((m) => [Number(m[1]), m[2] === "" ? [] : m[2]!.split(",")]),
    );
    expect(marks.size).toBe(recipes.length);
    const unmarked = recipes.flatMap((recipe) =>
      suggestAllergens(recipe.i.map((ingredient) => ingredient[2]))
        .filter((suggestion) => !marks.get(recipe.n)!.includes(suggestion.allergen))
        .map((suggestion) => `${recipe.t}: ${suggestion.allergen} (${suggestion.ingredients.join(", ")})`),
    );
    expect(unmarked).toEqual([]);
  });
});
