// Whether the service answers. The application's client reports after every
// request whether an answer came back; the connection state listens here, so
// the client needs to know nothing of it.
export type ReachabilityListener = (answered: boolean) => void;

const listeners = new Set<ReachabilityListener>();

export const reachability = {
  report(answered: boolean): void {
    for (const listener of [...listeners]) listener(answered);
  },
  /** Returns the function that stops listening. */
  listen(listener: ReachabilityListener): () => void {
    listeners.add(listener);
    return () => void listeners.delete(listener);
  },
};
