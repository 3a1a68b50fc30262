import { describe, expect, it } from "vitest";
import { avatarColor, avatarColorIndex, avatarInitials, avatarPalette } from "./avatar";

describe("avatar initials and colour", () => {
  // Expected indexes are worked out independently of the code under test.
  const cases: { name: string; initials: string; index: number; why: string }[] = [
    { name: "Anna Maria Schmidt", initials: "AS", index: 1, why: "three words: first and last word" },
    { name: "jonas", initials: "J", index: 4, why: "one lower-case word" },
    { name: "   ", initials: "?", index: 1, why: "blanks only: initials '?', hash over the blanks" },
    { name: "", initials: "?", index: 0, why: "empty name" },
    { name: "?", initials: "?", index: 3, why: "stand-in name of the header" },
    { name: "Max Mustermann", initials: "MM", index: 1, why: "two words" },
    { name: "max mustermann", initials: "MM", index: 4, why: "letter case changes the colour" },
    { name: "  Max \t Mustermann ", initials: "MM", index: 2, why: "untrimmed name hashes its blanks" },
    { name: "Lea danegbng", initials: "LD", index: 3, why: "hash is exactly -2147483648" },
    { name: "Lea Danegbng", initials: "LD", index: 0, why: "one letter's case away from the edge" },
    { name: "émile zola", initials: "ÉZ", index: 3, why: "non-ASCII letters are upper-cased" },
    { name: "😀 Smile", initials: "😀S", index: 2, why: "a character outside the BMP stays whole" },
  ];

  it.each(cases)("$name → $initials, colour $index ($why)", ({ name, initials, index }) => {
    expect(avatarInitials(name)).toBe(initials);
    expect(avatarColorIndex(name)).toBe(index);
    expect(avatarColor(name)).toBe(avatarPalette[index]);
  });

  it("gives two members with the same name the same colour", () => {
    const first = avatarColorIndex("Kim Weber");
    expect(avatarColorIndex("Kim Weber")).toBe(first);
    expect(avatarColorIndex("kim weber")).not.toBe(first);
  });

  it("keeps the palette's names and order", () => {
    expect(avatarPalette.map((c) => `${c.name} ${c.value}`)).toEqual([
      "emerald #1D738A",
      "petrol #429FA1",
      "violet #74056F",
      "purple #9B0687",
      "darkBlue #285DA7",
    ]);
  });
});
