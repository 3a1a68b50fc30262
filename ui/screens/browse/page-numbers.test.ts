import { describe, expect, it } from "vitest";
import { pageCount, pageNumbers } from "./page-numbers";

const shown = (pages: number, current: number) => pageNumbers(pages, current).map((item) => (item === "ellipsis" ? "…" : item)).join(" ");

describe("pageNumbers", () => {
  it.each([
    { pages: 5, current: 3, want: "1 2 3 4 5" },
    { pages: 7, current: 1, want: "1 2 3 4 5 6 7" },
    { pages: 8, current: 4, want: "1 … 3 4 5 … 8" },
    { pages: 10, current: 1, want: "1 2 … 10" },
    { pages: 10, current: 5, want: "1 … 4 5 6 … 10" },
    { pages: 10, current: 10, want: "1 … 9 10" },
    { pages: 1, current: 1, want: "1" },
    { pages: 8, current: 3, want: "1 2 3 4 … 8" },
    { pages: 8, current: 6, want: "1 … 5 6 7 8" },
  ])("$pages pages on page $current: $want", ({ pages, current, want }) => {
    expect(shown(pages, current)).toBe(want);
  });
});

describe("pageCount", () => {
  it.each([
    [0, 1],
    [1, 1],
    [12, 1],
    [13, 2],
    [24, 2],
    [25, 3],
  ])("%i recipes fill %i page(s)", (count, pages) => {
    expect(pageCount(count)).toBe(pages);
  });
});
