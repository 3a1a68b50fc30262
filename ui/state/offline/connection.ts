// ConnectionStore: whether the service can be reached. A request that gets
// no answer, or the web view's offline signal, turns it offline; the first
// answer, or the online signal, turns it online again. While offline it asks
// the service every few seconds whether it answers again, since a service
// coming back sends no signal of its own.
import { useEffect, type DependencyList } from "react";
import { create, type StoreApi, type UseBoundStore } from "zustand";

/** How often an unreachable service is asked again. */
export const PROBE_EVERY_MS = 3_000;

export interface ConnectionStore {
  /** False while the service is known to be out of reach. */
  online: boolean;
  /** An answer came from the service, or the web view reports a network again. */
  reachable(): void;
  /** A request got no answer, or the web view reports no network. */
  unreachable(): void;
}

export type ConnectionStoreHook = UseBoundStore<StoreApi<ConnectionStore>>;
export type ConnectionState = Pick<StoreApi<ConnectionStore>, "getState" | "subscribe">;

export interface ProbeTimers {
  setInterval(fn: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
}

export interface ConnectionOptions {
  /** Asks the service whether it answers; true when any answer came back. */
  probe(): Promise<boolean>;
  timers?: ProbeTimers;
  probeEveryMs?: number;
}

const globalTimers: ProbeTimers = {
  setInterval: (fn, ms) => globalThis.setInterval(fn, ms),
  clearInterval: (handle) => globalThis.clearInterval(handle as ReturnType<typeof setInterval>),
};

export function createConnectionStore(options: ConnectionOptions): ConnectionStoreHook {
  const timers = options.timers ?? globalTimers;
  const every = options.probeEveryMs ?? PROBE_EVERY_MS;
  return create<ConnectionStore>()((set, get) => {
    let ticker: unknown = null;
    let asking = false;

    function stopProbing(): void {
      if (ticker !== null) timers.clearInterval(ticker);
      ticker = null;
    }

    async function ask(): Promise<void> {
      if (asking || get().online) return;
      asking = true;
      try {
        if (await options.probe()) get().reachable();
      } catch {
        // Still out of reach; the next tick asks again.
      } finally {
        asking = false;
      }
    }

    return {
      online: true,
      reachable() {
        stopProbing();
        if (!get().online) set({ online: true });
      },
      unreachable() {
        if (get().online) set({ online: false });
        if (ticker === null) ticker = timers.setInterval(() => void ask(), every);
      },
    };
  });
}

/** Calls `listener` each time the connection comes back after it was lost; returns the function that stops it. */
export function onReconnect(connection: ConnectionState, listener: () => void): () => void {
  return connection.subscribe((state, previous) => {
    if (state.online && !previous.online) listener();
  });
}

/**
 * The screens' way to read again when the connection comes back: while the
 * component is shown, `read` is called at each return of the connection.
 * `current` turns false once `deps` change or the component goes, so an
 * answer that arrives after that can be dropped.
 */
export function useReadOnReconnect(
  connection: ConnectionState,
  read: (current: () => boolean) => void,
  deps: DependencyList,
): void {
  useEffect(() => {
    let open = true;
    const stop = onReconnect(connection, () => read(() => open));
    return () => {
      open = false;
      stop();
    };
    // `read` is drawn anew each time; `deps` say when it reads something else.
  }, [connection, ...deps]);
}

/** Follows the web view's own network signals; returns the function that stops it. */
export function followNetworkSignals(connection: ConnectionState, target: Pick<Window, "addEventListener" | "removeEventListener">): () => void {
  const offline = () => connection.getState().unreachable();
  const online = () => connection.getState().reachable();
  target.addEventListener("offline", offline);
  target.addEventListener("online", online);
  return () => {
    target.removeEventListener("offline", offline);
    target.removeEventListener("online", online);
  };
}
