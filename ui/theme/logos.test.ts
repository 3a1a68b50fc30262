import { describe, expect, it } from "vitest";
import { logoImage } from "./logos";

describe("logoImage", () => {
  it.each([
    ["compact", 32, "/logo-compact.png", "/logo-compact-32.png 1x, /logo-compact-64.png 2x", 32],
    ["compact", 96, "/logo-compact.png", "/logo-compact-96.png 1x, /logo-compact-192.png 2x", 96],
    ["full", 96, "/logo-full.png", "/logo-full-96.png 1x, /logo-full-192.png 2x", 180],
  ] as const)("%s logo %i pixels high", (logo, height, src, srcSet, width) => {
    expect(logoImage(logo, height)).toEqual({ src, srcSet, width, height });
  });
});
