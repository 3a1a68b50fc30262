import { describe, expect, it } from "vitest";
import { ALLERGENS, allergenName, allergenNames, inAllergenOrder, isAllergenKey, isVeganRecipe, recipeAllergens } from "./allergens";

describe("allergens", () => {
  it("are the 14 of the regulation, each with its German short name", () => {
    expect(ALLERGENS.map(allergenName)).toEqual([
      "Glutenhaltiges Getreide",
      "Krebstiere",
      "Eier",
      "Fisch",
      "Erdnüsse",
      "Soja",
      "Milch",
      "Schalenfrüchte",
      "Sellerie",
      "Senf",
      "Sesamsamen",
      "Schwefeldioxid und Sulphite",
      "Lupinen",
      "Weichtiere",
    ]);
  });

  it.each([
    [["milk", "gluten"], ["gluten", "milk"]],
    [["milk", "milk", "eggs"], ["eggs", "milk"]],
    [["meat", "milk", ""], ["milk"]],
    [[], []],
  ])("orders %j as %j, once each, dropping what is not an allergen", (given, expected) => {
    expect(inAllergenOrder(given)).toEqual(expected);
  });

  it("names allergens in the regulation's order, joined with commas", () => {
    expect(allergenNames(["milk", "gluten", "soup"])).toBe("Glutenhaltiges Getreide, Milch");
    expect(allergenNames([])).toBe("");
  });

  it.each([
    ["gluten", true],
    ["Gluten", false],
    ["toString", false],
    ["", false],
  ])("knows %j as an allergen: %s", (value, expected) => {
    expect(isAllergenKey(value)).toBe(expected);
  });

  it.each([
    { name: "marked ones", recipe: { allergens: ["sesame", "milk"], is_vegan: false }, allergens: ["milk", "sesame"], vegan: false },
    { name: "a vegan one", recipe: { allergens: ["gluten"], is_vegan: true }, allergens: ["gluten"], vegan: true },
    { name: "a record from before the marks", recipe: {}, allergens: [], vegan: false },
    { name: "nulls", recipe: { allergens: null, is_vegan: null }, allergens: [], vegan: false },
  ])("reads the marks of $name", ({ recipe, allergens, vegan }) => {
    expect(recipeAllergens(recipe)).toEqual(allergens);
    expect(isVeganRecipe(recipe)).toBe(vegan);
  });
});
