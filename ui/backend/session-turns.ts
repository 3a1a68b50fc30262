// Session work in turns: every operation that reads or changes the session
// runs alone, in a turn of its own under the session lock (lock.ts), in the
// order it was asked for; a waiter takes the lock over after 5 s, so a holder
// that never finishes cannot stall the rest. The subscribers hear of each
// session change from inside the turn, in announcement order; a failing
// subscriber is logged and, where the operation waits for its subscribers,
// raised to that operation's caller once the lock is handed on.
import type { AuthEventName, Session } from "./records";
import type { LockTimers, Release, SessionLock } from "./lock";
import type { Logger } from "./transport";

export const LOCK_WAIT_MS = 5_000;

export type AuthCallback = (event: AuthEventName, session: Session | null) => void | Promise<void>;

/** Who listens to session changes. */
export class Subscribers {
  private readonly callbacks = new Map<symbol, AuthCallback>();

  constructor(private readonly log: Logger) {}

  add(id: symbol, callback: AuthCallback): void {
    this.callbacks.set(id, callback);
  }

  delete(id: symbol): void {
    this.callbacks.delete(id);
  }

  /** Tells every subscriber; see `callBack`. */
  notify(event: AuthEventName, session: Session | null): Promise<void> {
    return this.callBack([...this.callbacks.values()], event, session);
  }

  /**
   * Calls the callbacks at once (they run concurrently); settles when all of
   * them have. Failures are logged and the first is raised.
   */
  async callBack(callbacks: AuthCallback[], event: AuthEventName, session: Session | null): Promise<void> {
    const outcomes = await Promise.allSettled(callbacks.map(async (callback) => callback(event, session)));
    let first: { reason: unknown } | null = null;
    for (const outcome of outcomes) {
      if (outcome.status === "rejected") {
        this.log.error(`AuthEvent subscriber failed on ${event}:`, outcome.reason);
        first ??= { reason: outcome.reason };
      }
    }
    if (first) throw first.reason;
  }
}

/** Tells the subscribers about an event; settles once every callback has, rejecting with the first failure. */
export type Dispatch = (event: AuthEventName, session: Session | null) => Promise<void>;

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
export class SessionTurn {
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
export class SessionWork {
  constructor(
    private readonly lock: SessionLock,
    private readonly timers: LockTimers,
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
