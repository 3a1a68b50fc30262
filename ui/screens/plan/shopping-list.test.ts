import { describe, expect, it } from "vitest";
import { lineText, shoppingList, shoppingListText, type PlannedIngredients } from "./shopping-list";

type Row = [amount: number | null, unit: string | null, name: string];

/** A planned recipe written for `recipeServings`, planned for `servings`. */
function planned(title: string, recipeServings: number, servings: number, ...rows: Row[]): PlannedIngredients {
  return { title, recipeServings, servings, ingredients: rows.map(([amount, unit, name]) => ({ amount, unit, name })) };
}

/** The list as the screen shows it: one array of line texts per group. */
const shown = (...recipes: PlannedIngredients[]) => shoppingList(recipes).map((group) => group.lines.map(lineText));

describe("shoppingList", () => {
  it.each<{ what: string; recipes: PlannedIngredients[]; want: string[][] }>([
    {
      what: "the same unit is added",
      recipes: [planned("A", 4, 4, [200, "g", "Mehl"]), planned("B", 4, 4, [300, "g", "Mehl"])],
      want: [["500 g Mehl"]],
    },
    {
      what: "g and kg are added and the sum written with the conversion tables",
      recipes: [planned("A", 4, 4, [700, "g", "Mehl"]), planned("B", 2, 2, [0.5, "kg", "Mehl"])],
      want: [["1,2 kg Mehl"]],
    },
    {
      what: "ml and l are added, below and above a litre",
      recipes: [
        planned("A", 1, 1, [300, "ml", "Milch"], [800, "ml", "Sahne"]),
        planned("B", 1, 1, [0.2, "l", "Milch"], [0.5, "l", "Sahne"]),
      ],
      want: [["500 ml Milch"], ["1,3 l Sahne"]],
    },
    {
      what: "kilograms that sum to less than one are written in grams",
      recipes: [planned("A", 1, 1, [0.25, "kg", "Zucker"]), planned("B", 1, 1, [0.5, "kg", "Zucker"])],
      want: [["750 g Zucker"]],
    },
    {
      what: "units that cannot be converted stay separate lines, shown together",
      recipes: [planned("A", 4, 4, [200, "g", "Mehl"]), planned("B", 4, 4, [2, "EL", "Mehl"], [1, "EL", "Mehl"])],
      want: [["200 g Mehl", "3 EL Mehl"]],
    },
    {
      what: "units that differ only in letter case are kept apart",
      recipes: [planned("A", 1, 1, [1, "EL", "Öl"], [500, "g", "Nudeln"]), planned("B", 1, 1, [2, "el", "Öl"], [700, "G", "Nudeln"])],
      want: [["500 g Nudeln", "700 G Nudeln"], ["1 EL Öl", "2 el Öl"]],
    },
    {
      what: "names match after trimming and lower-casing, umlauts included; the first spelling is shown",
      recipes: [
        planned("A", 1, 1, [1, "kg", "  Äpfel "], [100, "g", "Mehl"]),
        planned("B", 1, 1, [500, "g", "ÄPFEL"], [100, "g", "MEHL  "], [100, "g", "mehl"]),
      ],
      want: [["1,5 kg Äpfel"], ["300 g Mehl"]],
    },
    {
      what: "an ingredient without an amount appears once, with no number, beside the lines with one",
      recipes: [
        planned("A", 4, 8, [null, null, "Salz"], [1, "Prise", "Salz"]),
        planned("B", 2, 2, [null, null, " salz"], [null, "Bund", "Petersilie"]),
        planned("C", 2, 2, [null, "Bund", "Petersilie"]),
      ],
      want: [["Bund Petersilie"], ["Salz", "2 Prise Salz"]],
    },
    {
      what: "no amount and an amount without a unit stay two lines, whichever comes first",
      recipes: [planned("A", 1, 1, [null, null, "Salz"], [2, null, "Eier"]), planned("B", 1, 1, [2, null, "Salz"], [null, null, "Eier"])],
      want: [["2 Eier", "Eier"], ["Salz", "2 Salz"]],
    },
    {
      what: "amounts are scaled to the planned servings before they are added",
      recipes: [planned("A", 4, 16, [250, "g", "Mehl"], [3, "Stk", "Eier"]), planned("B", 4, 6, [250, "g", "Mehl"], [3, "Stk", "Eier"])],
      // 16,5 eggs are bought as 17.
      want: [["17 Stk Eier"], ["1,38 kg Mehl"]],
    },
    {
      what: "a recipe for 0 servings gives its amounts unscaled",
      recipes: [planned("A", 0, 8, [250, "g", "Mehl"], [2, "EL", "Öl"]), planned("B", 0, 3, [1500, "ml", "Wasser"])],
      want: [["250 g Mehl"], ["2 EL Öl"], ["1,5 l Wasser"]],
    },
    {
      what: "amounts without a unit are added with each other",
      recipes: [planned("A", 2, 4, [1, null, "Zwiebel"]), planned("B", 1, 1, [2, null, "Zwiebel"], [1, "Stk", "Zwiebel"])],
      want: [["4 Zwiebel", "1 Stk Zwiebel"]],
    },
    {
      // 24 × 41,67 g adds up to 999.9999999999997 in binary fractions.
      what: "a sum that is 1000 g but for the noise of binary fractions is 1 kg",
      recipes: Array.from({ length: 24 }, (_, i) => planned(`Müsli ${i + 1}`, 3, 5, [25, "g", "Haferflocken"])),
      want: [["1 kg Haferflocken"]],
    },
    {
      what: "very small sums",
      recipes: [planned("A", 4, 1, [0.02, "g", "Safran"], [1, "Prise", "Muskat"]), planned("B", 4, 1, [0.01, "g", "Safran"], [0.004, "kg", "Zimt"])],
      want: [["0,25 Prise Muskat"], ["0,01 g Safran"], ["1 g Zimt"]],
    },
    {
      what: "very large sums",
      recipes: [planned("A", 1, 100, [6, "kg", "Kartoffeln"], [12, "l", "Wasser"]), planned("B", 1, 1000, [0.5, "kg", "Kartoffeln"], [1500, "ml", "Wasser"])],
      want: [["1.100 kg Kartoffeln"], ["2.700 l Wasser"]],
    },
    {
      what: "groups are in German alphabetical order",
      recipes: [planned("A", 1, 1, [1, "Stk", "Zucchini"], [1, "Stk", "apfel"], [1, "Stk", "Äpfel"], [1, "Stk", "Birne"])],
      want: [["1 Stk apfel"], ["1 Stk Äpfel"], ["1 Stk Birne"], ["1 Stk Zucchini"]],
    },
    {
      what: "blank names are left out",
      recipes: [planned("A", 1, 1, [1, "Stk", "  "], [2, "EL", "Öl"])],
      want: [["2 EL Öl"]],
    },
    { what: "an empty plan gives an empty list", recipes: [], want: [] },
  ])("$what", ({ recipes, want }) => {
    expect(shown(...recipes)).toEqual(want);
  });

  it("names the recipes each line comes from, in plan order, each once", () => {
    const list = shoppingList([
      planned("Kaiserschmarrn", 4, 4, [250, "g", "Mehl"], [null, null, "Salz"]),
      planned("Pfannkuchen", 4, 4, [250, "g", "Mehl"], [2, "EL", "Mehl"], [100, "g", "mehl"]),
      planned("Brot", 1, 1, [1, "kg", "Mehl"]),
    ]);
    expect(list.map((group) => group.lines.map((line) => [lineText(line), line.sources]))).toEqual([
      [
        ["1,6 kg Mehl", ["Kaiserschmarrn", "Pfannkuchen", "Brot"]],
        ["2 EL Mehl", ["Pfannkuchen"]],
      ],
      [["Salz", ["Kaiserschmarrn"]]],
    ]);
  });

  it("keeps a line's key when its amount changes, and gives different lines different keys", () => {
    const keys = (servings: number) =>
      shoppingList([planned("A", 4, servings, [250, "g", "Mehl"], [2, "EL", "Mehl"], [null, null, "Mehl"], [1, "el", "Mehl"])]).flatMap(
        (group) => group.lines.map((line) => line.key),
      );
    expect(new Set(keys(4)).size).toBe(4);
    // 250 g at 4 servings, 1 kg at 16: the same line.
    expect(keys(16)).toEqual(keys(4));
  });
});

describe("what a shopper buys", () => {
  it.each<{ what: string; recipes: PlannedIngredients[]; want: string[][] }>([
    {
      what: "pieces are rounded up to whole ones",
      recipes: [planned("A", 3, 10, [4, "Stk", "Karotten"])],
      want: [["14 Stk Karotten"]],
    },
    {
      what: "packs of every kind are rounded up after adding",
      recipes: [
        planned("A", 4, 10, [1, "Packung", "Backpulver"], [1, "Bund", "Petersilie"], [1, "Dose", "Tomaten"], [1, "Zehe", "Knoblauch"]),
        planned("B", 4, 10, [1, "Packung", "Backpulver"], [1, "Becher", "Sahne"], [1, "Glas", "Gurken"], [1, "Scheibe", "Käse"]),
      ],
      want: [["5 Packung Backpulver"], ["3 Glas Gurken"], ["3 Scheibe Käse"], ["3 Zehe Knoblauch"], ["3 Bund Petersilie"], ["3 Becher Sahne"], ["3 Dose Tomaten"]],
    },
    {
      what: "amounts without a unit are pieces too",
      recipes: [planned("A", 4, 10, [3, null, "Eier"])],
      want: [["8 Eier"]],
    },
    {
      what: "a whole number of pieces stays as it is",
      recipes: [planned("A", 4, 8, [3, "Stk", "Eier"]), planned("B", 2, 2, [1, "Stk", "Eier"])],
      want: [["7 Stk Eier"]],
    },
    {
      what: "spoons from 100 ml on are written in ml",
      recipes: [planned("A", 3, 10, [4, "EL", "Essig"])],
      want: [["200 ml Essig"]],
    },
    {
      what: "spoons, ml and l of one ingredient are summed together",
      recipes: [
        planned("A", 1, 1, [2, "EL", "Öl"], [2, "TL", "Öl"]),
        planned("B", 1, 1, [0.25, "l", "Öl"]),
        planned("C", 1, 1, [30, "ml", "Öl"]),
      ],
      want: [["320 ml Öl"]],
    },
    {
      what: "volumes from 1000 ml on are written in l",
      recipes: [planned("A", 4, 40, [6, "EL", "Öl"], [60, "ml", "Öl"])],
      want: [["1,5 l Öl"]],
    },
    {
      what: "ml are rounded up to whole ones",
      recipes: [planned("A", 3, 10, [35, "ml", "Sirup"])],
      want: [["117 ml Sirup"]],
    },
    {
      what: "below 100 ml spoons stay spoons, the one they were given in",
      recipes: [planned("A", 4, 6, [2, "EL", "Öl"], [1, "TL", "Salz"]), planned("B", 1, 1, [1, "TL", "Salz"])],
      want: [["3 EL Öl"], ["2,5 TL Salz"]],
    },
    {
      what: "below 100 ml both spoons are written in EL, with ml among them in ml",
      recipes: [planned("A", 1, 1, [1, "EL", "Zitronensaft"], [3, "TL", "Zitronensaft"], [1, "TL", "Essig"], [20, "ml", "Essig"])],
      want: [["25 ml Essig"], ["2 EL Zitronensaft"]],
    },
    {
      what: "pinches and units in other letter case are left as they are",
      recipes: [planned("A", 3, 10, [1, "Prise", "Muskat"], [1, "stk", "Zwiebel"])],
      want: [["3,33 Prise Muskat"], ["3,33 stk Zwiebel"]],
    },
  ])("$what", ({ recipes, want }) => {
    expect(shown(...recipes)).toEqual(want);
  });

  it("keeps a volume's line when spoons and ml of it come and go", () => {
    const key = (...rows: Row[]) => shoppingList([planned("A", 1, 1, ...rows)]).map((group) => group.lines.map((line) => line.key));
    expect(key([2, "EL", "Öl"])).toEqual(key([200, "ml", "Öl"]));
    expect(key([2, "EL", "Öl"], [1, "l", "Öl"])).toEqual(key([1, "TL", "Öl"]));
  });
});

describe("shoppingListText", () => {
  it("writes one line per item, in the order shown", () => {
    const list = shoppingList([
      planned("A", 4, 8, [250, "g", "Mehl"], [null, null, "Salz"], [0.5, "l", "Milch"]),
      planned("B", 4, 4, [2, "EL", "Mehl"]),
    ]);
    expect(shoppingListText(list)).toBe("500 g Mehl\n2 EL Mehl\n1 l Milch\nSalz");
    expect(shoppingListText([])).toBe("");
  });
});
