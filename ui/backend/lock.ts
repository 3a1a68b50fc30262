// The session lock: one exclusive lock per name, shared by every client in
// the page that keeps its session under the same key. A waiter waits at most
// the given time and then takes the lock over, so a holder that never
// finishes cannot stall session work for good.

export type Release = () => void;

export interface LockTimers {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

interface Waiter {
  token: symbol;
  grant: () => void;
}

export class SessionLock {
  private holder: symbol | null = null;
  private waiters: Waiter[] = [];

  constructor(readonly name: string) {}

  get busy(): boolean {
    return this.holder !== null;
  }

  /** Takes the lock if it is free; null when it is busy. */
  tryAcquire(): Release | null {
    if (this.holder !== null) return null;
    const token = Symbol(this.name);
    this.holder = token;
    return () => this.release(token);
  }

  /** Waits for the lock, at most `timeoutMs`; after that it is taken over. */
  acquire(timeoutMs: number, timers: LockTimers): Promise<Release> {
    const free = this.tryAcquire();
    if (free) return Promise.resolve(free);
    const token = Symbol(this.name);
    return new Promise<Release>((resolve) => {
      const waiter: Waiter = {
        token,
        grant: () => {
          timers.clearTimeout(timer);
          resolve(() => this.release(token));
        },
      };
      const timer = timers.setTimeout(() => {
        const index = this.waiters.indexOf(waiter);
        if (index < 0) return;
        this.waiters.splice(index, 1);
        // Take over: the previous holder's release no longer frees the lock.
        this.holder = token;
        resolve(() => this.release(token));
      }, timeoutMs);
      this.waiters.push(waiter);
    });
  }

  private release(token: symbol): void {
    if (this.holder !== token) return;
    const next = this.waiters.shift();
    this.holder = next ? next.token : null;
    next?.grant();
  }
}

const locks = new Map<string, SessionLock>();

/** The page-wide lock of this name. */
export function sessionLock(name: string): SessionLock {
  let lock = locks.get(name);
  if (!lock) {
    lock = new SessionLock(name);
    locks.set(name, lock);
  }
  return lock;
}
