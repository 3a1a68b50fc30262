import { useCallback, useReducer, useRef, useState } from "react";

/**
 * Code kept out of the first script, in a module of its own that is loaded
 * when first needed (a screen, an open list, a menu's content) or by
 * `loadEveryDeferredPart`.
 */
export type DeferredPart<T> = {
  /** The part once it is in. */
  current: () => T | undefined;
  /** Starts loading (once); a failed load is tried again next time. */
  load: () => Promise<T>;
};

const everyLoad = new Set<() => Promise<unknown>>();

export function deferredPart<T>(load: () => Promise<T>): DeferredPart<T> {
  let current: T | undefined;
  let loading: Promise<T> | undefined;
  const part: DeferredPart<T> = {
    current: () => current,
    load: () =>
      (loading ??= load().then(
        (value) => (current = value),
        (error: unknown) => {
          loading = undefined;
          throw error;
        },
      )),
  };
  everyLoad.add(part.load);
  return part;
}

/** Loads every deferred part made so far. */
export function loadEveryDeferredPart(): Promise<unknown> {
  return Promise.all([...everyLoad].map((load) => load()));
}

/** What the first use asked of the part: to be open at once, to take over the focus. */
export type DeferredWish = { open: boolean; focus: boolean; keyboard: boolean };

const NO_WISH: DeferredWish = { open: false, focus: false, keyboard: false };

/**
 * For an element that draws a face of its own (looking like the part's
 * closed state) until it is first used. `wish` is set once the element is to
 * be drawn by the part: at once when the part is already in, else after the
 * first use (`ask`) once it has come. The face and the part's element are
 * different nodes, so the wish says whether the part's element takes the
 * focus and opens as it comes. `preload` starts loading without a swap (for
 * the pointer passing over); `withdraw` takes back what no longer holds (the
 * pointer left, the focus went elsewhere) before the part is in.
 */
export function useDeferredPart<T>(part: DeferredPart<T>) {
  const [asked, setAsked] = useState<DeferredWish | null>(() => (part.current() === undefined ? null : NO_WISH));
  const [, arrived] = useReducer((n: number) => n + 1, 0);
  const ask = useCallback(
    (wish: Partial<DeferredWish>) => {
      setAsked((before) => ({ ...(before ?? NO_WISH), ...wish }));
      if (part.current() === undefined) part.load().then(arrived, () => setAsked(null));
    },
    [part],
  );
  const withdraw = useCallback((wish: Partial<DeferredWish>) => {
    setAsked((before) => before && { ...before, ...wish });
  }, []);
  const preload = useCallback(() => void part.load().catch(() => {}), [part]);
  const loaded = part.current();
  return {
    ready: asked !== null && loaded !== undefined ? { part: loaded, wish: asked } : undefined,
    ask,
    withdraw,
    preload,
  };
}

/**
 * A ref that focuses its element as it is first attached, when `take` is set
 * (the element replaces a face that had the focus). A child may hand its
 * element a new ref on every drawing (a router link does), which attaches the
 * same element again: that must not pull the focus back once it has moved on.
 */
export function useTakeFocus<E extends HTMLElement>(take: boolean | undefined) {
  const taken = useRef<E | null>(null);
  return useCallback(
    (element: E | null) => {
      if (!element || !take || taken.current === element) return;
      taken.current = element;
      element.focus({ preventScroll: true });
    },
    [take],
  );
}
