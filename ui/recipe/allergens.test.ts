import { describe, expect, it } from "vitest";
import { ALLERGENS, allergenName, inAllergenOrder, isAllergenKey } from "./allergens";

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

  it.each([
    ["gluten", true],
    ["Gluten", false],
    ["toString", false],
    ["", false],
  ])("knows %j as an allergen: %s", (value, expected) => {
    expect(isAllergenKey(value)).toBe(expected);
  });
});
