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
  /**
   * Told after every request whether an answer came back (true, whatever its
   * status) or none did (false: no connection to the service).
   */
  onReachability?: (answered: boolean) => void;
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
  /** The password being replaced; the service asks for it with every new `password`, except shortly after a recovery code. */
  current_password?: string;
  email?: string;
}

export interface SignOutOptions {
  /**
   * Removes the stored session (and reports SIGNED_OUT) even when the service
   * could not be told or refused; the error is still returned. For a session
   * that must not outlive this call, such as that of a deleted account.
   */
  force?: boolean;
}

export interface AuthApi {
  /** The current session or null; refreshes first when it expires within 90 s. */
  getSession(): Promise<SessionAnswer>;
  /** Subscribes to AuthEvents; the first one is "INITIAL_SESSION". Returns the unsubscribe function. */
  onAuthStateChange(callback: AuthCallback): () => void;
  /**
   * The session kept on this device, as stored, without renewing it or
   * asking for the lock. It stays stored when a renewal finds no connection,
   * so it tells a member whose session could not be renewed offline apart
   * from one who signed out.
   */
  storedSession(): Session | null;
  signUp(credentials: { email: string; password: string; data: UserMetadata }): Promise<AuthAnswer>;
  signInWithPassword(credentials: { email: string; password: string }): Promise<AuthAnswer>;
  signOut(options?: SignOutOptions): Promise<{ error: BackendError | null }>;
  updateUser(attributes: UserAttributes): Promise<UserAnswer>;
  /** Asks the service to e-mail a recovery code to the address; the answer is the same whether it has an account or not. */
  resetPasswordForEmail(email: string): Promise<{ error: BackendError | null }>;
  /** Trades an e-mailed recovery code for a session, which is stored ("SIGNED_IN"). */
  verifyOtp(params: { email: string; token: string; type: "recovery" }): Promise<AuthAnswer>;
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

// ---- Session work: turns under the lock -------------------------------------------

/** Tells the subscribers about an event; settles once every callback has, rejecting with the first failure. */
type Dispatch = (event: AuthEventName, session: Session | null) => Promise<void>;

/**
 * One holder's turn under the session lock. Everything the client does inside
 * the turn is handed the turn and calls the inner functions directly; nothing
 * inside a turn asks for the lock again, so it never waits on its own holder.
 *
 * Events are announced inside the turn: every subscriber callback is called
 * at once, in announcement order. The turn does not wait for the callbacks,
 * though: whatever session work they start (a request that needs the access
 * token) is unrelated to the turn and queues behind it like any other caller.
 * Only after the lock is handed on does the operation wait for the callbacks
 * of the events it hands on, and pass the first failure to its caller.
 */
class SessionTurn {
  private readonly handedOn: Promise<void>[] = [];

  constructor(private readonly dispatch: Dispatch) {}

  /**
   * Tells the subscribers now. With `handOn`, the operation that owns the turn
   * waits for their callbacks once the turn is over and raises the first
   * failure; otherwise failures are only logged.
   */
  announce(event: AuthEventName, session: Session | null, handOn = false): void {
    const outcome = this.dispatch(event, session);
    if (handOn) this.handedOn.push(outcome);
    else outcome.catch(() => undefined);
  }

  /** After the lock is released: waits for the callbacks handed on; raises the first failure. */
  async finish(): Promise<void> {
    const outcomes = this.handedOn.splice(0);
    for (const outcome of outcomes) outcome.catch(() => undefined);
    for (const outcome of outcomes) await outcome;
  }

  /** The owner failed: its own failure is what counts; the callbacks are left to settle. */
  abandon(): void {
    for (const outcome of this.handedOn.splice(0)) outcome.catch(() => undefined);
  }
}

/**
 * Runs session operations one at a time under the session lock, each in a
 * turn of its own. Callers queue in the order they asked; a waiter takes the
 * lock over after 5 s, so a holder that never finishes cannot stall the rest.
 */
class SessionWork {
  constructor(
    private readonly lock: SessionLock,
    private readonly timers: Timers,
    private readonly dispatch: Dispatch,
  ) {}

  async run<T>(operation: (turn: SessionTurn) => Promise<T>): Promise<T> {
    const release = await this.lock.acquire(LOCK_WAIT_MS, this.timers);
    return this.hold(release, operation);
  }

  /** Runs the operation only if the lock is free right now; otherwise does nothing. */
  async runIfFree(operation: (turn: SessionTurn) => Promise<void>): Promise<void> {
    const release = this.lock.tryAcquire();
    if (release) await this.hold(release, operation);
  }

  private async hold<T>(release: Release, operation: (turn: SessionTurn) => Promise<T>): Promise<T> {
    const turn = new SessionTurn(this.dispatch);
    let result: T;
    try {
      result = await operation(turn);
    } catch (failure) {
      turn.abandon();
      throw failure;
    } finally {
      release();
    }
    await turn.finish();
    return result;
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
  const work = new SessionWork(options.lock ?? sessionLock(`lock:${storageKey}`), timers, notify);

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

  /**
   * Calls the callbacks at once (they run concurrently); settles when all of
   * them have. Failures are logged and the first is raised.
   */
  async function callBack(callbacks: AuthCallback[], event: AuthEventName, session: Session | null): Promise<void> {
    const outcomes = await Promise.allSettled(callbacks.map(async (callback) => callback(event, session)));
    let first: { reason: unknown } | null = null;
    for (const outcome of outcomes) {
      if (outcome.status === "rejected") {
        log.error(`AuthEvent subscriber failed on ${event}:`, outcome.reason);
        first ??= { reason: outcome.reason };
      }
    }
    if (first) throw first.reason;
  }

  function notify(event: AuthEventName, session: Session | null): Promise<void> {
    return callBack([...subscribers.values()], event, session);
  }

  // -- HTTP --

  async function send(request: HttpRequest): Promise<HttpAnswer | BackendError> {
    let answer: HttpAnswer | BackendError;
    try {
      const init: RequestInit = { method: request.method, headers: request.headers };
      if (request.body !== undefined) init.body = request.body;
      const response = await fetchFn(request.url, init);
      const text = await response.text();
      answer = { status: response.status, text, headers: response.headers };
    } catch (failure) {
      answer = networkError(failure);
    }
    tellReachability(!(answer instanceof BackendError));
    return answer;
  }

  function tellReachability(answered: boolean): void {
    try {
      options.onReachability?.(answered);
    } catch (failure) {
      log.error("Reporting the connection failed:", failure);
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
   * Renews the session within the turn. A refresh already running (one whose
   * turn was taken over) is shared; only the turn that started it reports
   * the outcome.
   */
  async function refresh(turn: SessionTurn, refreshToken: string): Promise<SessionResult> {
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
      turn.announce("TOKEN_REFRESHED", result.session);
    } else if (result.error) {
      log.error("Session refresh failed:", result.error);
      if (!isRetryable(result.error)) turn.announce("SIGNED_OUT", null);
    }
    return result;
  }

  /** The stored session, refreshed first when it expires within the margin. */
  async function loadSession(turn: SessionTurn): Promise<SessionResult> {
    const stored = readStoredSession();
    if (!stored) return { session: null, error: null };
    if (!expiresSoon(stored)) return { session: stored, error: null };
    return refresh(turn, stored.refresh_token);
  }

  // -- Restore, ticker, visibility --

  /** Reads the stored session, renews it when it is about to expire, or reports it as signed in. */
  async function recover(turn: SessionTurn): Promise<void> {
    const stored = readStoredSession();
    if (!stored) return;
    if (expiresSoon(stored)) {
      await refresh(turn, stored.refresh_token);
      return;
    }
    turn.announce("SIGNED_IN", stored);
  }

  /** One tick's work: renews the session once fewer than 120 s remain; a failure is logged. */
  async function tickWithin(turn: SessionTurn): Promise<void> {
    try {
      const { session, error } = await loadSession(turn);
      if (error) throw error;
      if (!session || session.expires_at === null) return;
      const ticksLeft = Math.floor((session.expires_at * 1000 - now()) / REFRESH_TICK_MS);
      if (ticksLeft <= REFRESH_THRESHOLD_TICKS) {
        const renewed = await refresh(turn, session.refresh_token);
        if (renewed.error) throw renewed.error;
      }
    } catch (failure) {
      log.error(TICK_FAILED_MESSAGE, failure);
    }
  }

  /** A tick of the ticker: skipped when the lock is busy. */
  function tick(): Promise<void> {
    return work.runIfFree(tickWithin);
  }

  function startInterval(): void {
    stopTicker();
    tickHandle = timers.setInterval(() => void tick(), REFRESH_TICK_MS);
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
    startInterval();
    void tick();
    void inTurn(async (turn) => {
      if (!visibility.isVisible()) return;
      await recover(turn);
    }).catch((failure: unknown) => log.error("Restoring the session failed:", failure));
  }

  /**
   * The start-up restore, the first of all turns (the lock is asked for as
   * the client is made); settles once the stored session has been restored.
   * The same turn then starts the ticker and takes its first tick, so that
   * no caller queued meanwhile can make that tick skip its turn.
   */
  function restoreAtStart(): Promise<void> {
    let restored!: () => void;
    const done = new Promise<void>((resolve) => (restored = resolve));
    void work
      .run(async (turn) => {
        try {
          await recover(turn);
        } catch (failure) {
          log.error("Restoring the session failed:", failure);
        } finally {
          restored();
        }
        if (disposed) return;
        stopWatching = visibility.watch(onVisibilityChange);
        if (!visibility.isVisible()) return;
        startInterval();
        await tickWithin(turn);
      })
      .catch((failure: unknown) => log.error("Restoring the session failed:", failure));
    return done;
  }

  const ready = restoreAtStart();

  /**
   * Runs session work in its own turn, queued behind everything asked for
   * before it. The restore normally holds the first turn; should a caller
   * have taken the lock over from a restore that hangs, it still waits for
   * the restore to end before it reads the session.
   */
  function inTurn<T>(operation: (turn: SessionTurn) => Promise<T>): Promise<T> {
    return work.run(async (turn) => {
      await ready;
      return operation(turn);
    });
  }

  // -- Session operations --

  async function getSession(): Promise<SessionAnswer> {
    const { session, error } = await inTurn(loadSession);
    return { data: { session }, error };
  }

  function onAuthStateChange(callback: AuthCallback): () => void {
    const id = Symbol("subscriber");
    let active = true;
    // The subscription takes its turn like any other session work: it gets
    // the session as it stands after everything asked for before it, and
    // every event after that.
    inTurn(async (turn) => {
      if (!active) return;
      const { session } = await loadSession(turn);
      subscribers.set(id, callback);
      callBack([callback], "INITIAL_SESSION", session).catch(() => undefined);
    }).catch((failure: unknown) => log.error("Subscribing to session changes failed:", failure));
    return () => {
      active = false;
      subscribers.delete(id);
    };
  }

  async function signUp(credentials: { email: string; password: string; data: UserMetadata }): Promise<AuthAnswer> {
    return inTurn(async (turn) => {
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
      if (isSessionAnswer(answer)) return signedIn(turn, sessionFromAnswer(answer, receivedAt));
      return { data: { user: userOf(answer), session: null }, error: null };
    });
  }

  async function signInWithPassword(credentials: { email: string; password: string }): Promise<AuthAnswer> {
    return inTurn(async (turn) => {
      const { session, error } = await tokenRequest("password", {
        email: credentials.email,
        password: credentials.password,
        gotrue_meta_security: {},
      });
      if (error || !session) return { data: { user: null, session: null }, error };
      return signedIn(turn, session);
    });
  }

  /** Keeps a new session from sign-up or sign-in and reports SIGNED_IN. */
  function signedIn(turn: SessionTurn, session: Session): AuthAnswer {
    saveSession(session);
    turn.announce("SIGNED_IN", session, true);
    return { data: { user: session.user, session }, error: null };
  }

  async function signOut(signOutOptions: SignOutOptions = {}): Promise<{ error: BackendError | null }> {
    return inTurn(async (turn) => {
      const forget = (error: BackendError | null) => {
        removeSession();
        turn.announce("SIGNED_OUT", null, true);
        return { error };
      };
      const { session, error } = await loadSession(turn);
      if (error) {
        // A refusal of the renewal has already discarded the session and
        // told the subscribers; without network the session stays, unless
        // it must go in any case.
        if (!isRetryable(error)) return { error: null };
        return signOutOptions.force ? forget(error) : { error };
      }
      if (session?.access_token) {
        const { error: refusal } = await authRequest({
          method: "POST",
          path: "/logout?scope=global",
          accessToken: session.access_token,
          readBody: false,
        });
        if (refusal && !signOutRefusalIgnored(refusal)) return signOutOptions.force ? forget(refusal) : { error: refusal };
      }
      return forget(null);
    });
  }

  async function updateUser(attributes: UserAttributes): Promise<UserAnswer> {
    return inTurn(async (turn) => {
      const { session, error } = await loadSession(turn);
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
      turn.announce("USER_UPDATED", updated, true);
      return { data: { user: updated.user }, error: null };
    });
  }

  async function resetPasswordForEmail(email: string): Promise<{ error: BackendError | null }> {
    const { error } = await authRequest({
      method: "POST",
      path: "/recover",
      body: { email, gotrue_meta_security: {}, code_challenge: null, code_challenge_method: null },
      readBody: false,
    });
    return { error };
  }

  async function verifyOtp(params: { email: string; token: string; type: "recovery" }): Promise<AuthAnswer> {
    return inTurn(async (turn) => {
      const { answer, error, receivedAt } = await authRequest({
        method: "POST",
        path: "/verify",
        body: { email: params.email, token: params.token, type: params.type, gotrue_meta_security: {} },
      });
      if (error) return { data: { user: null, session: null }, error };
      if (!isSessionAnswer(answer)) {
        return { data: { user: null, session: null }, error: new BackendError({ message: SESSION_OR_USER_MISSING, status: 200 }) };
      }
      return signedIn(turn, sessionFromAnswer(answer, receivedAt));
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
    auth: {
      getSession,
      onAuthStateChange,
      storedSession: readStoredSession,
      signUp,
      signInWithPassword,
      signOut,
      updateUser,
      resetPasswordForEmail,
      verifyOtp,
    },
    storage: { from: bucket },
    dispose() {
      disposed = true;
      stopTicker();
      stopWatching?.();
      stopWatching = null;
    },
  };
}
