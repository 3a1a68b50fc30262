// Which page numbers the page navigator offers.

/** A page number, or a gap standing for the pages left out before the next number. */
export type PageItem = number | "ellipsis";

/** Recipes on one page of the browser. */
export const PAGE_SIZE = 12;

/** How many pages a list of `count` entries fills; at least one. */
export function pageCount(count: number): number {
  return Math.max(1, Math.ceil(count / PAGE_SIZE));
}

/**
 * Every page when there are at most seven; otherwise the first, the last and
 * the current page with its two neighbours, and a gap wherever numbers are
 * left out, even a single one.
 */
export function pageNumbers(pages: number, current: number): PageItem[] {
  const items: PageItem[] = [];
  let previous = 0;
  for (let n = 1; n <= pages; n++) {
    if (pages > 7 && n !== 1 && n !== pages && Math.abs(n - current) > 1) continue;
    if (n - previous > 1) items.push("ellipsis");
    items.push(n);
    previous = n;
  }
  return items;
}
