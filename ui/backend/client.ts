// BackendClient: the one configured client of the backend service. It joins
// the project URL into the three endpoints, keeps the session in local
// storage, restores and refreshes it, tells subscribers about every session
// change, and decorates each request with the publishable key and the
// current access token. Everything it talks to (fetch, storage, timers,
// clock, document visibility, console) can be handed in, so tests use fakes.
import { BackendError, authError, isRetryable, networkError, notJsonError, storageError } from "./errors";
import { endpointsFor, publicObjectUrl, sessionStorageKeyFor, type Endpoints } from "./endpoints";
import { SessionLock, sessionLock, type LockTimers, type Release } from "./lock";
import { Query, TableRef, rpcQuery, type HttpAnswer, type HttpRequest } from "./query";
import type { AuthEventName, FunctionName, Functions, Session, TableName, Tables, User, UserMetadata } from "./records";

// ---- Constants of the session keeping ----------------------------------------

export const REFRESH_TICK_MS = 30_000;
export const REFRESH_THRESHOLD_TICKS = 3;
export const EXPIRY_MARGIN_MS = REFRESH_THRESHOLD_TICKS * REFRESH_TICK_MS;
export const FIRST_RETRY_DELAY_MS = 200;
export const RETRY_BUDGET_MS = 30_000;
export const LOCK_WAIT_MS = 5_000;
export const AUTH_API_VERSION = "2024-01-01";

export const TICK_FAILED_MESSAGE = "Auto refresh tick failed with error. This is likely a transient error.";

// ---- What the client talks to ---------------------------------------------------

export type FetchFunction = (input: string, init: RequestInit) => Promise<Response>;

export interface KeyValueStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

export interface Timers extends LockTimers {
  setInterval(fn: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
}

export interface VisibilitySource {
  isVisible(): boolean;
  /** Calls `onChange` whenever visibility may have changed; returns a function that stops it. */
  watch(onChange: () => void): () => void;
}

export type Logger = Pick<Console, "error" | "warn">;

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
}

// ---- What the client offers ---------------------------------------------------

export type AuthCallback = (event: AuthEventName, session: Session | null) => void | Promise<void>;

export interface SessionAnswer {
  data: { session: Session | null };
  error: BackendError | null;
}

export interface AuthAnswer {
  data: { user: User | null; session: Session | null };
  error: BackendError | null;
}

export interface UserAnswer {
  data: { user: User | null };
  error: BackendError | null;
}

export interface UserAttributes {
  /** New user metadata. */
  data?: UserMetadata;
  password?: string;
  email?: string;
}

export interface AuthApi {
  /** The current session or null; refreshes first when it expires within 90 s. */
  getSession(): Promise<SessionAnswer>;
  /** Subscribes to AuthEvents; the first one is "INITIAL_SESSION". Returns the unsubscribe function. */
  onAuthStateChange(callback: AuthCallback): () => void;
  signUp(credentials: { email: string; password: string; data: UserMetadata }): Promise<AuthAnswer>;
  signInWithPassword(credentials: { email: string; password: string }): Promise<AuthAnswer>;
  signOut(): Promise<{ error: BackendError | null }>;
  updateUser(attributes: UserAttributes): Promise<UserAnswer>;
}

export interface UploadOptions {
  upsert?: boolean;
  /** Media type of the stored object; the file's own type when left out. */
  contentType?: string;
}

export interface BucketApi {
  upload(path: string, file: Blob, options?: UploadOptions): Promise<{ data: { path: string } | null; error: BackendError | null }>;
  remove(paths: readonly string[]): Promise<{ data: null; error: BackendError | null }>;
  getPublicUrl(path: string): string;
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

// ---- Defaults -------------------------------------------------------------------

const globalTimers: Timers = {
  setTimeout: (fn, ms) => globalThis.setTimeout(fn, ms),
  clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>),
  setInterval: (fn, ms) => globalThis.setInterval(fn, ms),
  clearInterval: (handle) => globalThis.clearInterval(handle as ReturnType<typeof setInterval>),
};

function memoryStorage(): KeyValueStorage {
  const values = new Map<string, string>();
  return {
    getItem: (key) => values.get(key) ?? null,
    setItem: (key, value) => void values.set(key, value),
    removeItem: (key) => void values.delete(key),
  };
}

function documentVisibility(): VisibilitySource {
  if (typeof document === "undefined") return { isVisible: () => true, watch: () => () => {} };
  return {
    isVisible: () => document.visibilityState === "visible",
    watch: (onChange) => {
      document.addEventListener("visibilitychange", onChange);
      return () => document.removeEventListener("visibilitychange", onChange);
    },
  };
}

// ---- Helpers ----------------------------------------------------------------------

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** A stored value counts as a session only with these three keys. */
function isStoredSession(value: unknown): value is Session {
  return isObject(value) && "access_token" in value && "refresh_token" in value && "expires_at" in value;
}

/** A token answer is a session when it has these three members and a user object. */
function isSessionAnswer(value: unknown): value is Record<string, unknown> {
  return isObject(value) && "access_token" in value && "refresh_token" in value && "expires_in" in value && isObject(value.user);
}

/** The user of an answer that is either the user itself or carries it in `user`; null when it is neither. */
function userOf(answer: unknown): User | null {
  const user = isObject(answer) && isObject(answer.user) ? answer.user : answer;
  return isObject(user) ? (user as User) : null;
}

/** Encodes each segment of an object path for use in a request path. */
function encodeObjectPath(path: string): string {
  return path.split("/").map(encodeURIComponent).join("/");
}

/** Leading and trailing "/" removed, runs of "/" collapsed to one. */
export function normaliseObjectPath(path: string): string {
  return path.replace(/\/+/g, "/").replace(/^\/|\/$/g, "");
}

const SESSION_OR_USER_MISSING = "Auth session or user missing";
const SESSION_MISSING = "Auth session missing!";

/** Refusals of a sign-out that still count as signed out. */
function signOutRefusalIgnored(error: BackendError): boolean {
  return error.status === 401 || error.status === 403 || error.status === 404 || error.code === "session_not_found";
}

// ---- Session work: the lock plus the queue of nested operations -------------

/**
 * Runs session operations one at a time under the session lock. An operation
 * started while this client holds the lock (typically by a subscriber
 * callback that issues a request while an event is being sent) does not wait
 * for the lock: it joins the holder's turn and runs at once, and the lock is
 * released only after the holder and everything that joined it are done.
 * Nothing that joined waits on anything else that joined, so a callback can
 * never deadlock on the operation that called it, however deeply nested.
 */
class SessionWork {
  private holding = false;
  private joined = new Set<Promise<unknown>>();

  constructor(
    private readonly lock: SessionLock,
    private readonly timers: Timers,
  ) {}

  async run<T>(operation: () => Promise<T>): Promise<T> {
    if (this.holding) return this.join(operation);
    const release = await this.lock.acquire(LOCK_WAIT_MS, this.timers);
    return this.hold(release, operation);
  }

  /** Runs the operation only if the lock is free right now; otherwise does nothing. */
  async runIfFree(operation: () => Promise<void>): Promise<void> {
    if (this.holding) return;
    const release = this.lock.tryAcquire();
    if (release) await this.hold(release, operation);
  }

  private join<T>(operation: () => Promise<T>): Promise<T> {
    const result = operation();
    const settled = result.then(
      () => undefined,
      () => undefined,
    );
    this.joined.add(settled);
    void settled.then(() => this.joined.delete(settled));
    return result;
  }

  private async hold<T>(release: Release, operation: () => Promise<T>): Promise<T> {
    this.holding = true;
    try {
      const result = operation();
      await result.catch(() => undefined);
      while (this.joined.size > 0) await Promise.all([...this.joined]);
      return await result;
    } finally {
      this.holding = false;
      release();
    }
  }
}

// ---- The client ---------------------------------------------------------------------

export function createBackendClient(options: BackendClientOptions): BackendClient {
  const endpoints = endpointsFor(options.projectUrl);
  const storageKey = sessionStorageKeyFor(options.projectUrl);
  const key = options.publishableKey;
  const fetchFn: FetchFunction = options.fetch ?? ((input, init) => globalThis.fetch(input, init));
  const store: KeyValueStorage = options.storage ?? (typeof localStorage !== "undefined" ? localStorage : memoryStorage());
  const timers = options.timers ?? globalTimers;
  const now = options.now ?? (() => Date.now());
  const visibility = options.visibility ?? documentVisibility();
  const log: Logger = options.console ?? console;
  const work = new SessionWork(options.lock ?? sessionLock(`lock:${storageKey}`), timers);

  const subscribers = new Map<symbol, AuthCallback>();
  let refreshing: Promise<SessionResult> | null = null;
  let tickHandle: unknown = null;
  let stopWatching: (() => void) | null = null;
  let disposed = false;

  interface SessionResult {
    session: Session | null;
    error: BackendError | null;
  }

  // -- Stored session --

  function readStoredSession(): Session | null {
    let raw: string | null;
    try {
      raw = store.getItem(storageKey);
    } catch (failure) {
      log.error("Reading the stored session failed:", failure);
      return null;
    }
    if (raw === null) return null;
    let value: unknown;
    try {
      value = JSON.parse(raw);
    } catch {
      value = undefined;
    }
    if (isStoredSession(value)) return value;
    removeSession();
    return null;
  }

  function saveSession(session: Session): void {
    try {
      store.setItem(storageKey, JSON.stringify(session));
      store.removeItem(`${storageKey}-code-verifier`);
    } catch (failure) {
      log.error("Storing the session failed:", failure);
    }
  }

  function removeSession(): void {
    try {
      store.removeItem(storageKey);
      store.removeItem(`${storageKey}-code-verifier`);
      store.removeItem(`${storageKey}-user`);
    } catch (failure) {
      log.error("Removing the stored session failed:", failure);
    }
  }

  function expiresSoon(session: Session): boolean {
    return session.expires_at !== null && session.expires_at * 1000 - now() < EXPIRY_MARGIN_MS;
  }

  /** A token answer as the stored session: unchanged, plus `expires_at` where it is missing. */
  function sessionFromAnswer(answer: Record<string, unknown>, receivedAt: number): Session {
    const session = { ...answer } as Session;
    if (session.expires_at === undefined || session.expires_at === null) {
      session.expires_at = Math.round(receivedAt / 1000) + Number(answer.expires_in);
    }
    return session;
  }

  // -- Events --

  /** Runs the callbacks concurrently; failures are logged and the first is thrown to the notifier. */
  async function notify(event: AuthEventName, session: Session | null): Promise<void> {
    const outcomes = await Promise.allSettled([...subscribers.values()].map(async (callback) => callback(event, session)));
    let first: { reason: unknown } | null = null;
    for (const outcome of outcomes) {
      if (outcome.status === "rejected") {
        log.error(`AuthEvent subscriber failed on ${event}:`, outcome.reason);
        first ??= { reason: outcome.reason };
      }
    }
    if (first) throw first.reason;
  }

  /** Notifies where the caller has nobody to hand a subscriber's failure to (already logged). */
  async function notifyQuietly(event: AuthEventName, session: Session | null): Promise<void> {
    try {
      await notify(event, session);
    } catch {
      // logged by notify
    }
  }

  // -- HTTP --

  async function send(request: HttpRequest): Promise<HttpAnswer | BackendError> {
    try {
      const init: RequestInit = { method: request.method, headers: request.headers };
      if (request.body !== undefined) init.body = request.body;
      const response = await fetchFn(request.url, init);
      const text = await response.text();
      return { status: response.status, text, headers: response.headers };
    } catch (failure) {
      return networkError(failure);
    }
  }

  /** What every request carries: the key, a bearer token (the key itself without a session), the client info. */
  function clientHeaders(token: string): Record<string, string> {
    return { apikey: key, Authorization: `Bearer ${token}`, "X-Client-Info": options.clientInfo };
  }

  /** Database and storage requests: the client headers with the current access token. */
  async function sendDecorated(request: HttpRequest): Promise<HttpAnswer | BackendError> {
    const { data } = await getSession();
    return send({ ...request, headers: { ...clientHeaders(data.session?.access_token ?? key), ...request.headers } });
  }

  interface AuthCall {
    method: "POST" | "PUT";
    path: string;
    body?: unknown;
    accessToken?: string;
    /** False when the answer's body is not used. */
    readBody?: boolean;
  }

  async function authRequest(call: AuthCall): Promise<{ answer: unknown; error: BackendError | null; receivedAt: number }> {
    const headers = {
      ...clientHeaders(call.accessToken ?? key),
      "X-Supabase-Api-Version": AUTH_API_VERSION,
      "Content-Type": "application/json;charset=UTF-8",
    };
    const request: HttpRequest = { method: call.method, url: `${endpoints.auth}${call.path}`, headers };
    if (call.body !== undefined) request.body = JSON.stringify(call.body);
    const answer = await send(request);
    const receivedAt = now();
    if (answer instanceof BackendError) return { answer: null, error: answer, receivedAt };
    if (answer.status < 200 || answer.status > 299) {
      return { answer: null, error: authError(answer.status, answer.text, answer.headers.get("X-Supabase-Api-Version")), receivedAt };
    }
    if (call.readBody === false || answer.text === "") return { answer: null, error: null, receivedAt };
    try {
      return { answer: JSON.parse(answer.text) as unknown, error: null, receivedAt };
    } catch {
      return { answer: null, error: notJsonError(answer.status, answer.text), receivedAt };
    }
  }

  /** One token request; the answer must be a session with its user. */
  async function tokenRequest(grant: "password" | "refresh_token", body: unknown): Promise<SessionResult> {
    const { answer, error, receivedAt } = await authRequest({ method: "POST", path: `/token?grant_type=${grant}`, body });
    if (error) return { session: null, error };
    if (!isSessionAnswer(answer)) {
      return { session: null, error: new BackendError({ message: SESSION_OR_USER_MISSING, status: 200 }) };
    }
    return { session: sessionFromAnswer(answer, receivedAt), error: null };
  }

  // -- Refresh --

  function sleep(ms: number): Promise<void> {
    return new Promise((resolve) => timers.setTimeout(resolve, ms));
  }

  async function refreshWithRetries(refreshToken: string): Promise<SessionResult> {
    const start = now();
    for (let attempt = 0; ; attempt++) {
      if (attempt > 0) await sleep(FIRST_RETRY_DELAY_MS * 2 ** (attempt - 1));
      const result = await tokenRequest("refresh_token", { refresh_token: refreshToken });
      if (!result.error) return result;
      const nextDelay = FIRST_RETRY_DELAY_MS * 2 ** attempt;
      if (!isRetryable(result.error) || now() + nextDelay - start >= RETRY_BUDGET_MS) return result;
    }
  }

  /**
   * Renews the session. A refresh already running is shared. Subscribers are
   * told after the shared attempt is over, so a subscriber that asks for the
   * session again never waits on its own notification.
   */
  async function refresh(refreshToken: string): Promise<SessionResult> {
    if (refreshing) return refreshing;
    const attempt = (async (): Promise<SessionResult> => {
      const result = await refreshWithRetries(refreshToken);
      if (result.session) saveSession(result.session);
      else if (result.error && !isRetryable(result.error)) removeSession();
      return result;
    })();
    refreshing = attempt;
    let result: SessionResult;
    try {
      result = await attempt;
    } finally {
      refreshing = null;
    }
    if (result.session) {
      await notifyQuietly("TOKEN_REFRESHED", result.session);
    } else if (result.error) {
      log.error("Session refresh failed:", result.error);
      if (!isRetryable(result.error)) await notifyQuietly("SIGNED_OUT", null);
    }
    return result;
  }

  /** The stored session, refreshed first when it expires within the margin. */
  async function loadSession(): Promise<SessionResult> {
    const stored = readStoredSession();
    if (!stored) return { session: null, error: null };
    if (!expiresSoon(stored)) return { session: stored, error: null };
    return refresh(stored.refresh_token);
  }

  // -- Restore, ticker, visibility --

  /** Reads the stored session, renews it when it is about to expire, or reports it as signed in. */
  async function recover(): Promise<void> {
    const stored = readStoredSession();
    if (!stored) return;
    if (expiresSoon(stored)) {
      await refresh(stored.refresh_token);
      return;
    }
    await notifyQuietly("SIGNED_IN", stored);
  }

  async function tick(): Promise<void> {
    try {
      await work.runIfFree(async () => {
        const { session, error } = await loadSession();
        if (error) throw error;
        if (!session || session.expires_at === null) return;
        const ticksLeft = Math.floor((session.expires_at * 1000 - now()) / REFRESH_TICK_MS);
        if (ticksLeft <= REFRESH_THRESHOLD_TICKS) {
          const renewed = await refresh(session.refresh_token);
          if (renewed.error) throw renewed.error;
        }
      });
    } catch (failure) {
      log.error(TICK_FAILED_MESSAGE, failure);
    }
  }

  function startTicker(): void {
    stopTicker();
    tickHandle = timers.setInterval(() => void tick(), REFRESH_TICK_MS);
    void tick();
  }

  function stopTicker(): void {
    if (tickHandle !== null) timers.clearInterval(tickHandle);
    tickHandle = null;
  }

  function onVisibilityChange(): void {
    if (disposed) return;
    if (!visibility.isVisible()) {
      stopTicker();
      return;
    }
    startTicker();
    void work
      .run(async () => {
        if (!visibility.isVisible()) return;
        await recover();
      })
      .catch((failure: unknown) => log.error("Restoring the session failed:", failure));
  }

  async function restoreAtStart(): Promise<void> {
    try {
      await work.run(recover);
    } catch (failure) {
      log.error("Restoring the session failed:", failure);
    }
    if (disposed) return;
    stopWatching = visibility.watch(onVisibilityChange);
    if (visibility.isVisible()) startTicker();
  }

  const ready = restoreAtStart();

  // -- Session operations --

  async function getSession(): Promise<SessionAnswer> {
    await ready;
    const { session, error } = await work.run(loadSession);
    return { data: { session }, error };
  }

  function onAuthStateChange(callback: AuthCallback): () => void {
    const id = Symbol("subscriber");
    let active = true;
    void (async () => {
      await ready;
      await work.run(async () => {
        if (!active) return;
        const { session } = await loadSession();
        const first = (async () => callback("INITIAL_SESSION", session))();
        subscribers.set(id, callback);
        try {
          await first;
        } catch (failure) {
          log.error("AuthEvent subscriber failed on INITIAL_SESSION:", failure);
        }
      });
    })().catch((failure: unknown) => log.error("Subscribing to session changes failed:", failure));
    return () => {
      active = false;
      subscribers.delete(id);
    };
  }

  async function signUp(credentials: { email: string; password: string; data: UserMetadata }): Promise<AuthAnswer> {
    const { answer, error, receivedAt } = await authRequest({
      method: "POST",
      path: "/signup",
      body: {
        email: credentials.email,
        password: credentials.password,
        data: credentials.data,
        gotrue_meta_security: {},
        code_challenge: null,
        code_challenge_method: null,
      },
    });
    if (error) return { data: { user: null, session: null }, error };
    if (isSessionAnswer(answer)) return signedIn(sessionFromAnswer(answer, receivedAt));
    return { data: { user: userOf(answer), session: null }, error: null };
  }

  async function signInWithPassword(credentials: { email: string; password: string }): Promise<AuthAnswer> {
    const { session, error } = await tokenRequest("password", {
      email: credentials.email,
      password: credentials.password,
      gotrue_meta_security: {},
    });
    if (error || !session) return { data: { user: null, session: null }, error };
    return signedIn(session);
  }

  /** Keeps a new session from sign-up or sign-in and reports SIGNED_IN. */
  async function signedIn(session: Session): Promise<AuthAnswer> {
    saveSession(session);
    await notify("SIGNED_IN", session);
    return { data: { user: session.user, session }, error: null };
  }

  async function signOut(): Promise<{ error: BackendError | null }> {
    await ready;
    return work.run(async () => {
      const { session, error } = await loadSession();
      // No network: keep the session and say so. Any other failure has
      // already discarded the session and told the subscribers.
      if (error) return { error: isRetryable(error) ? error : null };
      if (session?.access_token) {
        const { error: refusal } = await authRequest({
          method: "POST",
          path: "/logout?scope=global",
          accessToken: session.access_token,
          readBody: false,
        });
        if (refusal && !signOutRefusalIgnored(refusal)) return { error: refusal };
      }
      removeSession();
      await notify("SIGNED_OUT", null);
      return { error: null };
    });
  }

  async function updateUser(attributes: UserAttributes): Promise<UserAnswer> {
    await ready;
    return work.run(async () => {
      const { session, error } = await loadSession();
      if (error) return { data: { user: null }, error };
      if (!session) return { data: { user: null }, error: new BackendError({ message: SESSION_MISSING, status: 0 }) };
      const { answer, error: refusal } = await authRequest({
        method: "PUT",
        path: "/user",
        accessToken: session.access_token,
        body: { ...attributes, code_challenge: null, code_challenge_method: null },
      });
      if (refusal) return { data: { user: null }, error: refusal };
      const user = userOf(answer);
      if (!user) return { data: { user: null }, error: new BackendError({ message: SESSION_OR_USER_MISSING, status: 200 }) };
      const updated: Session = { ...session, user };
      saveSession(updated);
      await notify("USER_UPDATED", updated);
      return { data: { user: updated.user }, error: null };
    });
  }

  // -- Storage --

  /** Sends a file-store request; its refusal, or null when it succeeded. */
  async function storageRequest(request: HttpRequest): Promise<BackendError | null> {
    const answer = await sendDecorated(request);
    if (answer instanceof BackendError) return answer;
    return answer.status < 200 || answer.status > 299 ? storageError(answer.status, answer.text) : null;
  }

  function bucket(name: string): BucketApi {
    return {
      async upload(path, file, uploadOptions = {}) {
        const objectPath = normaliseObjectPath(path);
        const type = uploadOptions.contentType ?? file.type;
        const content = type === file.type ? file : new Blob([file], { type });
        const fileName = typeof File !== "undefined" && file instanceof File ? file.name : (objectPath.split("/").pop() ?? "");
        const form = new FormData();
        form.append("cacheControl", "3600");
        form.append("", content, fileName);
        const error = await storageRequest({
          method: "POST",
          url: `${endpoints.storage}/object/${encodeURIComponent(name)}/${encodeObjectPath(objectPath)}`,
          headers: { "x-upsert": uploadOptions.upsert ? "true" : "false" },
          body: form,
        });
        return error ? { data: null, error } : { data: { path: objectPath }, error: null };
      },
      async remove(paths) {
        const error = await storageRequest({
          method: "DELETE",
          url: `${endpoints.storage}/object/${encodeURIComponent(name)}`,
          headers: { "Content-Type": "application/json" },
          body: JSON.stringify({ prefixes: paths }),
        });
        return { data: null, error };
      },
      getPublicUrl(path) {
        return publicObjectUrl(endpoints.storage, name, path);
      },
    };
  }

  return {
    endpoints,
    storageKey,
    ready,
    from(table) {
      return new TableRef(sendDecorated, endpoints.rest, table);
    },
    rpc(name, args) {
      return rpcQuery(sendDecorated, endpoints.rest, name, args ?? {});
    },
    auth: { getSession, onAuthStateChange, signUp, signInWithPassword, signOut, updateUser },
    storage: { from: bucket },
    dispose() {
      disposed = true;
      stopTicker();
      stopWatching?.();
      stopWatching = null;
    },
  };
}
