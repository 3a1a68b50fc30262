import { describe, expect, it } from "vitest";
import { formatAmount, ingredientLines, scaleAmount } from "./amounts";

describe("scaleAmount", () => {
  // [amount, unit, recipe servings, chosen servings, expected amount, expected unit]
  it.each([
    [250, "g", 4, 4, 250, "g"],
    [250, "g", 4, 16, 1, "kg"],
    [250, "g", 4, 1, 62.5, "g"],
    [0.3, "l", 2, 2, 300, "ml"],
    [700, "ml", 2, 3, 1.05, "l"],
    [3, "Stk", 4, 3, 2.25, "Stk"],
    // Converted at the recipe's own servings too.
    [1500, "g", 2, 2, 1.5, "kg"],
    [0.5, "kg", 2, 2, 500, "g"],
    // Exactly at the edges: 1000 goes up, 1 stays.
    [500, "g", 1, 2, 1, "kg"],
    [999, "ml", 1, 1, 999, "ml"],
    [1, "kg", 1, 1, 1, "kg"],
    [1, "l", 2, 1, 500, "ml"],
    // Units match exactly, letter case included; others are only multiplied.
    [1500, "G", 1, 1, 1500, "G"],
    [0.5, "KG", 1, 1, 0.5, "KG"],
    [2, "EL", 4, 6, 3, "EL"],
    [1, "Prise", 4, 40, 10, "Prise"],
    [5000, "Packung", 1, 1, 5000, "Packung"],
    [2, null, 2, 3, 3, null],
    // A recipe for 0 servings keeps amount and unit as stored, unconverted.
    [1500, "g", 0, 4, 1500, "g"],
    [0.5, "l", 0, 4, 0.5, "l"],
  ] as const)("%s %s for %s at %s servings gives %s %s", (amount, unit, recipeServings, chosen, wantAmount, wantUnit) => {
    const result = scaleAmount(amount, unit, recipeServings, chosen);
    expect(result.unit).toBe(wantUnit);
    expect(result.amount).toBeCloseTo(wantAmount, 10);
  });

  it("keeps no amount as none, with the unit unchanged, at any servings", () => {
    expect(scaleAmount(null, "g", 4, 16)).toEqual({ amount: null, unit: "g" });
    expect(scaleAmount(null, null, 0, 3)).toEqual({ amount: null, unit: null });
  });

  it("converts once only: kilograms from the upward step are not turned back", () => {
    // 0.6 kg doubled is 1.2 kg; 600 g doubled is 1.2 kg, not 1200 g or 0.0012.
    expect(scaleAmount(600, "g", 1, 2)).toEqual({ amount: 1.2, unit: "kg" });
    expect(scaleAmount(0.6, "kg", 1, 2)).toEqual({ amount: 1.2, unit: "kg" });
    expect(scaleAmount(0.6, "kg", 2, 1)).toEqual({ amount: 300, unit: "g" });
  });
});

describe("formatAmount", () => {
  it.each([
    [1.5, "1,5"],
    [2, "2"],
    [0.333, "0,33"],
    [1234.5, "1.234,5"],
    [62.5, "62,5"],
    [1.05, "1,05"],
    [2.25, "2,25"],
    [0, "0"],
    [10, "10"],
    [100.1, "100,1"],
    // Halves go up.
    [0.125, "0,13"],
    [2.5, "2,5"],
    [0.005, "0,01"],
    [1.995, "2"],
    [0.666, "0,67"],
    [0.994, "0,99"],
    // Thousands grouped in threes in the whole part only.
    [999, "999"],
    [1000, "1.000"],
    [12345.678, "12.345,68"],
    [1234567.5, "1.234.567,5"],
    [1000000, "1.000.000"],
    // Very small amounts round to nothing left but zero.
    [0.004, "0"],
    [0.0001, "0"],
    [1e-12, "0"],
    // The minus sign stays.
    [-2.5, "-2,5"],
    [-1234.5, "-1.234,5"],
    [-0.5, "-0,5"],
    [-0.004, "0"],
  ])("%s is written %s", (amount, text) => {
    expect(formatAmount(amount)).toBe(text);
  });

  it("gives no text for no amount, nor for one that is no finite number", () => {
    for (const amount of [null, Number.NaN, Infinity, -Infinity]) expect(formatAmount(amount)).toBeNull();
  });
});

describe("ingredientLines", () => {
  const flour = { amount: 250, unit: "g", name: "Mehl" };
  const salt = { amount: null, unit: null, name: "Salz" };
  const eggs = { amount: 3, unit: "Stk", name: "Eier" };

  it("scales and formats each ingredient, keeping the order and the stored unit codes", () => {
    expect(ingredientLines([flour, salt, eggs], 4, 3)).toEqual([
      { amount: "187,5", unit: "g", name: "Mehl" },
      { amount: null, unit: null, name: "Salz" },
      { amount: "2,25", unit: "Stk", name: "Eier" },
    ]);
  });

  it("leaves an ingredient without amount empty at every number of servings", () => {
    for (const servings of [1, 4, 16, 100]) {
      expect(ingredientLines([salt], 4, servings)).toEqual([{ amount: null, unit: null, name: "Salz" }]);
    }
  });
});
