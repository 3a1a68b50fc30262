import { lazy, type ComponentType, type LazyExoticComponent } from "react";
import { loadEveryDeferredPart } from "@ui/elements/deferred";

/**
 * A component whose code is a module of its own, loaded the first time it
 * is drawn (inside a Suspense boundary) or when `preload()` is called.
 * Once the module is in, the component draws at once, without suspending:
 * a screen that was preloaded never shows its boundary's fallback.
 */
export type LazyComponent<P> = LazyExoticComponent<ComponentType<P>> & {
  /** Starts loading the module (once); resolves when it is in. */
  preload: () => Promise<ComponentType<P>>;
};

const everyPreload = new Set<() => Promise<unknown>>();

export function lazyComponent<P extends object>(load: () => Promise<ComponentType<P>>): LazyComponent<P> {
  let loaded: ComponentType<P> | undefined;
  let loading: Promise<ComponentType<P>> | undefined;
  const preload = () =>
    (loading ??= load().then(
      (component) => (loaded = component),
      (error: unknown) => {
        // A later attempt may succeed; do not keep the failure.
        loading = undefined;
        throw error;
      },
    ));
  everyPreload.add(preload);
  const component = lazy(() => {
    const ready = loaded;
    if (ready === undefined) return preload().then((c) => ({ default: c }));
    // React takes a thenable; one that answers at once lets it draw the
    // component in the same pass instead of suspending.
    const now: PromiseLike<{ default: ComponentType<P> }> = {
      then: (resolve) => resolve?.({ default: ready }) as never,
    };
    return now as Promise<{ default: ComponentType<P> }>;
  });
  return Object.assign(component, { preload });
}

/**
 * Loads every module made with `lazyComponent` so far, and the elements'
 * deferred parts (tests draw them synchronously after this).
 */
export function preloadEveryLazyComponent(): Promise<unknown> {
  return Promise.all([...[...everyPreload].map((preload) => preload()), loadEveryDeferredPart()]);
}
