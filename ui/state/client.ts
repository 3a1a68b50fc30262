// What the stores need of the backend client, and small helpers they share.
// The application-wide stores are bound to the one real client; tests hand a
// fake to the factories.
import type { BackendClient } from "@ui/backend/client";

export type StoreClient = Pick<BackendClient, "from" | "rpc" | "auth" | "storage">;

/** The current time as the service expects it in `updated_at`: UTC with milliseconds and "Z". */
export function nowIso(): string {
  return new Date().toISOString();
}

/**
 * Runs operations under a store flag: `setBusy(true)` as one starts, and
 * `setBusy(false)` only once the last of overlapping runs has ended, however
 * it ended.
 */
export function busyFlag(setBusy: (busy: boolean) => void): <T>(work: () => Promise<T>) => Promise<T> {
  let running = 0;
  return async (work) => {
    running++;
    setBusy(true);
    try {
      return await work();
    } finally {
      running--;
      setBusy(running > 0);
    }
  };
}

/**
 * Makes a write and hands back what went wrong: the error it answered with,
 * or what it threw (a bare throw of nothing still counts as a failure);
 * when it went through, the answer's `error` (null).
 */
export async function failureOf(write: () => PromiseLike<{ error: unknown }>): Promise<unknown> {
  try {
    const { error } = await write();
    return error;
  } catch (thrown) {
    return thrown ?? new Error(String(thrown));
  }
}
