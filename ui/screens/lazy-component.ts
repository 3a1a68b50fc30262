import { lazy, type ComponentType, type LazyExoticComponent } from "react";
import { deferredPart } from "@ui/elements/deferred";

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

export function lazyComponent<P extends object>(load: () => Promise<ComponentType<P>>): LazyComponent<P> {
  // Loaded once; a failed load is not kept, so a later attempt may succeed.
  const part = deferredPart(load);
  const component = lazy(() => {
    const ready = part.current();
    if (ready === undefined) return part.load().then((c) => ({ default: c }));
    // React takes a thenable; one that answers at once lets it draw the
    // component in the same pass instead of suspending.
    const now: PromiseLike<{ default: ComponentType<P> }> = {
      then: (resolve) => resolve?.({ default: ready }) as never,
    };
    return now as Promise<{ default: ComponentType<P> }>;
  });
  return Object.assign(component, { preload: part.load });
}
