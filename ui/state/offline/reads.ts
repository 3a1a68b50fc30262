// What the stores use to read through the offline copy and to refuse writes
// while the service is out of reach.
import { BackendError } from "@ui/backend/errors";
import type { Result } from "@ui/backend/query";
import { t } from "@ui/texts";
import type { ConnectionState } from "./connection";
import type { OfflineCopy } from "./copy";

/** The connection state and the copy, as a store is handed them. */
export interface OfflineSupport {
  connection: ConnectionState;
  /** Null where the web view keeps no copy. */
  copy: OfflineCopy | null;
}

/** A read that was not sent, or given up, because the service is out of reach. */
export function noConnection(): BackendError {
  return new BackendError({ message: "No connection to the service", status: 0 });
}

/** A failure for lack of connection, not a refusal by the service. */
export function isUnanswered(error: unknown): boolean {
  return error instanceof BackendError && error.status === 0;
}

export function isOffline(offline: OfflineSupport | undefined): boolean {
  return offline !== undefined && !offline.connection.getState().online;
}

/**
 * Sends a read unless the service is known to be out of reach. A read still
 * waiting when the connection is found lost gives up at once with "no
 * connection" (its late answer is dropped), so that the copy can be shown
 * instead of waiting for a network that is not there.
 */
export function attempt<T>(offline: OfflineSupport | undefined, read: () => PromiseLike<Result<T>>): Promise<Result<T>> {
  if (!offline) return Promise.resolve(read());
  if (isOffline(offline)) return Promise.resolve({ data: null, error: noConnection() });
  return new Promise<Result<T>>((resolve, reject) => {
    const stop = offline.connection.subscribe((state) => {
      if (state.online) return;
      stop();
      resolve({ data: null, error: noConnection() });
    });
    Promise.resolve(read()).then(
      (result) => {
        stop();
        resolve(result);
      },
      (failure: unknown) => {
        stop();
        reject(failure);
      },
    );
  });
}

/** A write asked for while the service is out of reach; nothing was sent. */
export class OfflineRefusal extends Error {
  override name = "OfflineRefusal";
  constructor() {
    super(t("offline.actionUnavailable"));
  }
}

/** Raises OfflineRefusal while the service is out of reach. */
export function refuseOffline(offline: OfflineSupport | undefined): void {
  if (isOffline(offline)) throw new OfflineRefusal();
}
