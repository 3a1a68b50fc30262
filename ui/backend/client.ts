// BackendClient: the one configured client of the backend service. It joins
// the project URL into the three endpoints and composes the parts that do
// the work: the session kept on the device (stored-session.ts), the
// transport that decorates every request with the publishable key and the
// current access token (transport.ts), session work one turn at a time under
// the session lock with the subscribers told of every change
// (session-turns.ts, lock.ts), the session's restore and renewal
// (session-keeping.ts), the auth operations (auth.ts) and the file store's
// buckets (bucket.ts). Everything it talks to (fetch, storage, timers,
// clock, document visibility, console) can be handed in, so tests use fakes.
import { createAuthApi, type AuthApi } from "./auth";
import { bucketsAt, type BucketApi } from "./bucket";
import { endpointsFor, sessionStorageKeyFor, type Endpoints } from "./endpoints";
import { sessionLock, type SessionLock } from "./lock";
import { Query, TableRef, rpcQuery } from "./query";
import type { FunctionName, Functions, TableName, Tables } from "./records";
import { documentVisibility, globalTimers, keepSession, type Timers, type VisibilitySource } from "./session-keeping";
import { SessionWork, Subscribers } from "./session-turns";
import { memoryStorage, storedSessionIn, type KeyValueStorage } from "./stored-session";
import { createTransport, type FetchFunction, type Logger } from "./transport";

export type { AuthAnswer, AuthApi, SessionAnswer, SignOutOptions, UserAnswer, UserAttributes } from "./auth";
export { normaliseObjectPath, type BucketApi, type UploadOptions } from "./bucket";
export {
  EXPIRY_MARGIN_MS,
  FIRST_RETRY_DELAY_MS,
  REFRESH_THRESHOLD_TICKS,
  REFRESH_TICK_MS,
  RETRY_BUDGET_MS,
  TICK_FAILED_MESSAGE,
  type Timers,
  type VisibilitySource,
} from "./session-keeping";
export { LOCK_WAIT_MS, type AuthCallback } from "./session-turns";
export type { KeyValueStorage } from "./stored-session";
export { AUTH_API_VERSION, type FetchFunction, type Logger } from "./transport";

export interface BackendClientOptions {
  projectUrl: string;
  publishableKey: string;
  /** Value of `X-Client-Info` (name/version). */
  clientInfo: string;
  fetch?: FetchFunction;
  storage?: KeyValueStorage;
  timers?: Timers;
  /** Milliseconds since 1970. */
  now?: () => number;
  visibility?: VisibilitySource;
  console?: Logger;
  /** The session lock; by default the page-wide one named `lock:` + storage key. */
  lock?: SessionLock;
  /**
   * Told after every request whether an answer came back (true, whatever its
   * status) or none did (false: no connection to the service).
   */
  onReachability?: (answered: boolean) => void;
}

export interface BackendClient {
  readonly endpoints: Endpoints;
  /** Local-storage key of the session. */
  readonly storageKey: string;
  /** Settles once the start-up restore is over. */
  readonly ready: Promise<void>;
  from<N extends TableName>(table: N): TableRef<Tables[N]["Row"], Tables[N]["Insert"], Tables[N]["Update"]>;
  rpc<N extends FunctionName>(name: N, args?: Functions[N]["Args"]): Query<Record<string, unknown>, Functions[N]["Returns"]>;
  readonly auth: AuthApi;
  readonly storage: { from(bucket: string): BucketApi };
  /** Stops the refresh ticker and the visibility watch. */
  dispose(): void;
}

export function createBackendClient(options: BackendClientOptions): BackendClient {
  const endpoints = endpointsFor(options.projectUrl);
  const storageKey = sessionStorageKeyFor(options.projectUrl);
  const timers = options.timers ?? globalTimers;
  const now = options.now ?? (() => Date.now());
  const log: Logger = options.console ?? console;
  const store: KeyValueStorage = options.storage ?? (typeof localStorage !== "undefined" ? localStorage : memoryStorage());
  const stored = storedSessionIn(store, storageKey, log);
  const subscribers = new Subscribers(log);
  const work = new SessionWork(options.lock ?? sessionLock(`lock:${storageKey}`), timers, (event, session) =>
    subscribers.notify(event, session),
  );
  const transport = createTransport({
    fetch: options.fetch ?? ((input, init) => globalThis.fetch(input, init)),
    publishableKey: options.publishableKey,
    clientInfo: options.clientInfo,
    authUrl: endpoints.auth,
    now,
    log,
    onReachability: options.onReachability,
    currentSession: () => auth.getSession(),
  });
  const keeping = keepSession({
    stored,
    transport,
    work,
    timers,
    now,
    visibility: options.visibility ?? documentVisibility(),
    log,
  });
  const auth = createAuthApi({ stored, transport, keeping, subscribers, log });
  const bucket = bucketsAt(endpoints.storage, transport.sendDecorated);

  return {
    endpoints,
    storageKey,
    ready: keeping.ready,
    from(table) {
      return new TableRef(transport.sendDecorated, endpoints.rest, table);
    },
    rpc(name, args) {
      return rpcQuery(transport.sendDecorated, endpoints.rest, name, args ?? {});
    },
    auth,
    storage: { from: bucket },
    dispose: keeping.dispose,
  };
}
