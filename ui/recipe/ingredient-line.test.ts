import { describe, expect, it } from "vitest";
import { parseIngredientLine } from "./ingredient-line";

// [line, amount, unit, name]: lines as German recipe pages and old text files write them.
const LINES: readonly (readonly [string, string, string, string])[] = [
  // Editor units and their spellings
  ["4 TL Puderzucker", "4", "TL", "Puderzucker"],
  ["2 Teelöffel Zimt", "2", "TL", "Zimt"],
  ["1 Teel. Natron", "1", "TL", "Natron"],
  ["3 EL Olivenöl", "3", "EL", "Olivenöl"],
  ["2 Esslöffel Zucker", "2", "EL", "Zucker"],
  ["1 Eßlöffel Senf", "1", "EL", "Senf"],
  ["2 El Tomatenmark", "2", "EL", "Tomatenmark"],
  ["1 Essl. Honig", "1", "EL", "Honig"],
  ["500 g Mehl", "500", "g", "Mehl"],
  ["250g Magerquark", "250", "g", "Magerquark"],
  ["200 Gramm Spaghetti", "200", "g", "Spaghetti"],
  ["100 gr. Butter", "100", "g", "Butter"],
  ["1 kg Kartoffeln, mehligkochend", "1", "kg", "Kartoffeln, mehligkochend"],
  ["1,5 kg Kürbis (Hokkaido)", "1.5", "kg", "Kürbis (Hokkaido)"],
  ["2 Kilo Äpfel", "2", "kg", "Äpfel"],
  ["125 ml Milch", "125", "ml", "Milch"],
  ["200ml Sahne", "200", "ml", "Sahne"],
  ["400 Milliliter Kokosmilch", "400", "ml", "Kokosmilch"],
  ["1 l Gemüsebrühe", "1", "l", "Gemüsebrühe"],
  ["1 L Wasser", "1", "l", "Wasser"],
  ["0,5 Liter Apfelsaft", "0.5", "l", "Apfelsaft"],
  ["1 Prise Salz", "1", "Prise", "Salz"],
  ["2 Prisen Muskat", "2", "Prise", "Muskat"],
  ["1 Bund Petersilie", "1", "Bund", "Petersilie"],
  ["½ Bund Schnittlauch", "0.5", "Bund", "Schnittlauch"],
  ["1 Päckchen Backpulver", "1", "Packung", "Backpulver"],
  ["1 Pck. Vanillezucker", "1", "Packung", "Vanillezucker"],
  ["2 Packungen Blätterteig", "2", "Packung", "Blätterteig"],
  ["1 Pkg. Tofu", "1", "Packung", "Tofu"],
  ["1 Dose Kichererbsen", "1", "Dose", "Kichererbsen"],
  ["2 Dosen stückige Tomaten", "2", "Dose", "stückige Tomaten"],
  ["1 Becher Schmand", "1", "Becher", "Schmand"],
  ["2 Becher Joghurt (à 150 g)", "2", "Becher", "Joghurt (à 150 g)"],
  ["4 Scheiben Toastbrot", "4", "Scheibe", "Toastbrot"],
  ["1 Scheibe Käse", "1", "Scheibe", "Käse"],
  ["4 Scheibe(n) Gouda", "4", "Scheibe", "Gouda"],
  ["3 Stück Paprika", "3", "Stk", "Paprika"],
  ["2 Stk. Zucchini", "2", "Stk", "Zucchini"],
  ["1 Stk Ingwer (daumengroß)", "1", "Stk", "Ingwer (daumengroß)"],
  ["2 Dose(n) Mais", "2", "Dose", "Mais"],
  ["1 Prise(n) Pfeffer", "1", "Prise", "Pfeffer"],
  // Measures the editor has no unit for stay at the front of the name
  ["2 Zehen Knoblauch", "2", "", "Zehen Knoblauch"],
  ["1 Zehe Knoblauch, gepresst", "1", "", "Zehe Knoblauch, gepresst"],
  ["3 Zehe(n) Knoblauch", "3", "", "Zehe(n) Knoblauch"],
  ["1 Msp. Muskatnuss", "1", "", "Msp. Muskatnuss"],
  ["2 Stiele Basilikum", "2", "", "Stiele Basilikum"],
  ["1 Zweig Rosmarin", "1", "", "Zweig Rosmarin"],
  ["2 Tassen Reis", "2", "", "Tassen Reis"],
  ["1 Glas Kidneybohnen", "1", "", "Glas Kidneybohnen"],
  ["1 Handvoll Rucola", "1", "", "Handvoll Rucola"],
  ["1 Würfel Hefe", "1", "", "Würfel Hefe"],
  ["2 cl Amaretto", "2", "", "cl Amaretto"],
  ["1 Stange Lauch", "1", "", "Stange Lauch"],
  ["1 Kopf Brokkoli", "1", "", "Kopf Brokkoli"],
  ["2 Blatt Gelatine", "2", "", "Blatt Gelatine"],
  ["1 Tafel Zartbitterschokolade", "1", "", "Tafel Zartbitterschokolade"],
  ["1 Knolle Sellerie", "1", "", "Knolle Sellerie"],
  // Amounts without a unit
  ["3 Eier", "3", "", "Eier"],
  ["1 Ei (Größe M)", "1", "", "Ei (Größe M)"],
  ["2 große Zwiebeln", "2", "", "große Zwiebeln"],
  ["1 rote Paprikaschote", "1", "", "rote Paprikaschote"],
  ["4 Tomaten", "4", "", "Tomaten"],
  ["1 Zitrone, Saft und Abrieb", "1", "", "Zitrone, Saft und Abrieb"],
  ["10 Kirschtomaten", "10", "", "Kirschtomaten"],
  ["1 kleine Dose Mais", "1", "", "kleine Dose Mais"],
  // Decimal commas and points, fractions
  ["1,5 EL Sojasauce", "1.5", "EL", "Sojasauce"],
  ["2.5 dl Rahm", "2.5", "", "dl Rahm"],
  ["0,25 l Milch", "0.25", "l", "Milch"],
  ["1.000 g Mehl", "1000", "g", "Mehl"],
  ["1.500 ml Wasser", "1500", "ml", "Wasser"],
  ["1.5 kg Kartoffeln", "1.5", "kg", "Kartoffeln"],
  ["1/2 TL Salz", "0.5", "TL", "Salz"],
  ["½ TL Kreuzkümmel", "0.5", "TL", "Kreuzkümmel"],
  ["1 ½ TL Backpulver", "1.5", "TL", "Backpulver"],
  ["1½ Tassen Mehl", "1.5", "", "Tassen Mehl"],
  ["1 1/2 EL Ahornsirup", "1.5", "EL", "Ahornsirup"],
  ["¼ l Sahne", "0.25", "l", "Sahne"],
  ["¾ Liter Milch", "0.75", "l", "Milch"],
  ["1/3 Gurke", "0.333", "", "Gurke"],
  ["2 ⅓ Becher Hafermilch", "2.333", "Becher", "Hafermilch"],
  ["1/4 Kopf Rotkohl", "0.25", "", "Kopf Rotkohl"],
  // Ranges: the larger amount, the range as a note
  ["2–3 Tomaten", "3", "", "Tomaten (2–3)"],
  ["2-3 EL Zitronensaft", "3", "EL", "Zitronensaft (2-3)"],
  ["200-250 g Mehl", "250", "g", "Mehl (200-250)"],
  ["1 - 2 Chilischoten", "2", "", "Chilischoten (1 - 2)"],
  ["3 bis 4 Kartoffeln", "4", "", "Kartoffeln (3 bis 4)"],
  ["1/2-1 TL Chiliflocken", "1", "TL", "Chiliflocken (1/2-1)"],
  ["2–3 Zehen Knoblauch (gepresst)", "3", "", "Zehen Knoblauch (gepresst) (2–3)"],
  ["4-6 Blätter Salbei", "6", "", "Blätter Salbei (4-6)"],
  // Qualifiers
  ["ca. 200 g Spinat", "200", "g", "Spinat (ca.)"],
  ["etwa 1 l Wasser", "1", "l", "Wasser (etwa)"],
  ["circa 2 EL Öl", "2", "EL", "Öl (circa)"],
  ["knapp 1 TL Salz", "1", "TL", "Salz (knapp)"],
  // Parenthesised notes
  ["200 g Butter (weich)", "200", "g", "Butter (weich)"],
  ["1 (400 g) Dose Tomaten", "1", "Dose", "Tomaten (400 g)"],
  ["2 EL (gehäuft) Zucker", "2", "EL", "Zucker (gehäuft)"],
  ["100 g Cashewkerne (über Nacht eingeweicht)", "100", "g", "Cashewkerne (über Nacht eingeweicht)"],
  ["1 TL Salz (gestrichen)", "1", "TL", "Salz (gestrichen)"],
  // Amounts at the end
  ["Salz, 1 Prise", "1", "Prise", "Salz"],
  ["Mehl, 500 g", "500", "g", "Mehl"],
  ["Butter: 50 g", "50", "g", "Butter"],
  ["Kokosmilch 400 ml", "400", "ml", "Kokosmilch"],
  ["Eier, 3", "3", "", "Eier"],
  ["Knoblauch, 2 Zehen", "2", "", "Zehen Knoblauch"],
  ["Petersilie, ½ Bund", "0.5", "Bund", "Petersilie"],
  ["Zucker, ca. 80 g", "80", "g", "Zucker (ca.)"],
  ["Kartoffeln, 1,5 kg", "1.5", "kg", "Kartoffeln"],
  ["Tomaten, 2-3 Stück", "3", "Stk", "Tomaten (2-3)"],
  ["Milch 250ml", "250", "ml", "Milch"],
  ["Hefe etwa 20 g", "20", "g", "Hefe (etwa)"],
  // No amount: all name
  ["Salz und Pfeffer", "", "", "Salz und Pfeffer"],
  ["etwas Öl zum Braten", "", "", "etwas Öl zum Braten"],
  ["Salz", "", "", "Salz"],
  ["Pfeffer aus der Mühle", "", "", "Pfeffer aus der Mühle"],
  ["frische Kräuter nach Belieben", "", "", "frische Kräuter nach Belieben"],
  ["Saft von 1 Zitrone", "", "", "Saft von 1 Zitrone"],
  ["Eier Größe 2", "", "", "Eier Größe 2"],
  ["Für den Teig:", "", "", "Für den Teig:"],
  ["Öl, zum Frittieren", "", "", "Öl, zum Frittieren"],
  ["n. B. Chili", "", "", "n. B. Chili"],
  ["3Eier", "", "", "3Eier"],
  ["Zutaten für 4 Personen", "", "", "Zutaten für 4 Personen"],
  // List marks and odd spaces
  ["- 200 g Mehl", "200", "g", "Mehl"],
  ["• 2 EL Öl", "2", "EL", "Öl"],
  ["* 1 Prise Salz", "1", "Prise", "Salz"],
  ["  3   Karotten  ", "3", "", "Karotten"],
  ["1\u00a0kg Zwiebeln", "1", "kg", "Zwiebeln"],
  ["2 EL\tSesam", "2", "EL", "Sesam"],
  // A unit word with nothing after it is the name
  ["2 Stück", "2", "", "Stück"],
  ["1 Bund", "1", "", "Bund"],
];

describe("parseIngredientLine", () => {
  it("has a table of more than a hundred lines", () => {
    expect(LINES.length).toBeGreaterThanOrEqual(100);
  });

  it.each(LINES)("reads %j as %j %j %j", (line, amount, unit, name) => {
    expect(parseIngredientLine(line)).toEqual({ amount, unit, name });
  });

  it("never loses a word of the line: only the unit's spelling may give way to its code", () => {
    const words = (text: string) => text.toLowerCase().match(/\p{L}+/gu) ?? [];
    for (const [line] of LINES) {
      const read = parseIngredientLine(line);
      const kept = [...words(read.name), ...words(read.unit)];
      const missing = words(line).filter((word) => !kept.includes(word));
      expect(missing.length, line).toBeLessThanOrEqual(read.unit === "" ? 0 : 1);
    }
  });
});
