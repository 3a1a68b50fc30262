import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, it } from "vitest";

// The web view paints a blur below 4px exactly, pixel by pixel, which makes a
// page of recipe cards far slower to paint than the same shadows blurred 4px.
const css = readFileSync(resolve(import.meta.dirname, "index.css"), "utf8");
const shadows = [...css.matchAll(/--(shadow-[\w-]+):\s*([^;]+);/g)].map((m) => [m[1]!, m[2]!] as const);

/** The blur of each layer of a shadow list, in pixels (0 when a layer has none). */
function blurs(value: string): number[] {
  return value.split(/,(?![^(]*\))/).map((layer) => {
    const lengths = layer.trim().split(/\s+/).filter((word) => /^-?[\d.]+(px)?$/.test(word));
    return parseFloat(lengths[2] ?? "0");
  });
}

describe("the theme's shadows", () => {
  it("are all there", () => {
    expect(shadows.map(([name]) => name)).toEqual(["shadow-xs", "shadow-sm", "shadow-md", "shadow-lg"]);
  });

  it.each(shadows)("%s blurs no layer by less than 4px", (_name, value) => {
    for (const blur of blurs(value)) expect(blur === 0 || blur >= 4, `blur ${blur}px in "${value}"`).toBe(true);
  });
});
