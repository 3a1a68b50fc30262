import { describe, expect, it } from "vitest";
import { cardPath, photoWithCard } from "./photo-paths";

describe("card variants", () => {
  it.each([
    ["a1/1700000000000-abc.jpg", "a1/1700000000000-abc.card.webp"],
    ["a1/1700000000000-abc.PNG", "a1/1700000000000-abc.card.webp"],
    ["a1/demo-3.png", "a1/demo-3.card.webp"],
    ["a1/no-extension", "a1/no-extension.card.webp"],
    ["a.b/photo", "a.b/photo.card.webp"],
    ["a1/.hidden", "a1/.hidden.card.webp"],
  ])("puts the card variant of %s at %s", (photo, card) => {
    expect(cardPath(photo)).toBe(card);
    expect(photoWithCard(photo)).toEqual([photo, card]);
  });
});
