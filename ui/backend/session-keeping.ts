// Session keeping: the session is restored from the device at start (the
// first of all turns), renewed when it expires within 90 s before anyone
// reads it, and renewed by a ticker every 30 s once fewer than 120 s remain.
// A renewal without an answer is retried with doubling waits from 200 ms
// for at most 30 s and keeps the stored session; a refused one removes it
// and reports SIGNED_OUT. Renewals never overlap: a renewal already running
// is shared. A hidden document stops the ticker; a visible one starts it,
// ticks at once and restores the session again. A tick finding the lock
// busy is skipped.
import { isRetryable } from "./errors";
import type { LockTimers } from "./lock";
import type { Session } from "./records";
import type { SessionTurn, SessionWork } from "./session-turns";
import type { StoredSession } from "./stored-session";
import type { Logger, SessionResult, Transport } from "./transport";

export const REFRESH_TICK_MS = 30_000;
export const REFRESH_THRESHOLD_TICKS = 3;
export const EXPIRY_MARGIN_MS = REFRESH_THRESHOLD_TICKS * REFRESH_TICK_MS;
export const FIRST_RETRY_DELAY_MS = 200;
export const RETRY_BUDGET_MS = 30_000;

export const TICK_FAILED_MESSAGE = "Auto refresh tick failed with error. This is likely a transient error.";

export interface Timers extends LockTimers {
  setInterval(fn: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
}

export interface VisibilitySource {
  isVisible(): boolean;
  /** Calls `onChange` whenever visibility may have changed; returns a function that stops it. */
  watch(onChange: () => void): () => void;
}

export const globalTimers: Timers = {
  setTimeout: (fn, ms) => globalThis.setTimeout(fn, ms),
  clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>),
  setInterval: (fn, ms) => globalThis.setInterval(fn, ms),
  clearInterval: (handle) => globalThis.clearInterval(handle as ReturnType<typeof setInterval>),
};

export function documentVisibility(): VisibilitySource {
  if (typeof document === "undefined") return { isVisible: () => true, watch: () => () => {} };
  return {
    isVisible: () => document.visibilityState === "visible",
    watch: (onChange) => {
      document.addEventListener("visibilitychange", onChange);
      return () => document.removeEventListener("visibilitychange", onChange);
    },
  };
}

export interface SessionKeepingOptions {
  stored: StoredSession;
  transport: Transport;
  work: SessionWork;
  timers: Timers;
  now: () => number;
  visibility: VisibilitySource;
  log: Logger;
}

export interface SessionKeeping {
  /** Settles once the start-up restore is over. */
  ready: Promise<void>;
  /** Runs session work in its own turn, after the start-up restore. */
  inTurn<T>(operation: (turn: SessionTurn) => Promise<T>): Promise<T>;
  /** The stored session, refreshed first when it expires within the margin. */
  loadSession(turn: SessionTurn): Promise<SessionResult>;
  /** Stops the ticker and the visibility watch. */
  dispose(): void;
}

/** Starts keeping the session: the start-up restore asks for the lock at once. */
export function keepSession(options: SessionKeepingOptions): SessionKeeping {
  const { stored: device, transport, work, timers, now, visibility, log } = options;
  let refreshing: Promise<SessionResult> | null = null;
  let tickHandle: unknown = null;
  let stopWatching: (() => void) | null = null;
  let disposed = false;

  function expiresSoon(session: Session): boolean {
    return session.expires_at !== null && session.expires_at * 1000 - now() < EXPIRY_MARGIN_MS;
  }

  function sleep(ms: number): Promise<void> {
    return new Promise((resolve) => timers.setTimeout(resolve, ms));
  }

  async function refreshWithRetries(refreshToken: string): Promise<SessionResult> {
    const start = now();
    for (let attempt = 0; ; attempt++) {
      if (attempt > 0) await sleep(FIRST_RETRY_DELAY_MS * 2 ** (attempt - 1));
      const result = await transport.tokenRequest("refresh_token", { refresh_token: refreshToken });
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
      if (result.session) device.save(result.session);
      else if (result.error && !isRetryable(result.error)) device.remove();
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
    const stored = device.read();
    if (!stored) return { session: null, error: null };
    if (!expiresSoon(stored)) return { session: stored, error: null };
    return refresh(turn, stored.refresh_token);
  }

  /** Reads the stored session, renews it when it is about to expire, or reports it as signed in. */
  async function recover(turn: SessionTurn): Promise<void> {
    const stored = device.read();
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

  return {
    ready,
    inTurn,
    loadSession,
    dispose() {
      disposed = true;
      stopTicker();
      stopWatching?.();
      stopWatching = null;
    },
  };
}
