// The session kept on this device, as JSON under the client's storage key.
// What is read counts as a session only with an access token, a refresh
// token and an expiry; anything else under the key is removed and read as
// none. A storage that fails is logged and never raises: reading then gives
// no session, writing keeps nothing. A token answer becomes the stored
// session unchanged, with `expires_at` added where the service left it out.
import type { Session } from "./records";
import type { Logger } from "./transport";

export interface KeyValueStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

/** A storage that forgets everything with the page; for places without local storage. */
export function memoryStorage(): KeyValueStorage {
  const values = new Map<string, string>();
  return {
    getItem: (key) => values.get(key) ?? null,
    setItem: (key, value) => void values.set(key, value),
    removeItem: (key) => void values.delete(key),
  };
}

export function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** A stored value counts as a session only with these three keys. */
function isStoredSession(value: unknown): value is Session {
  return isObject(value) && "access_token" in value && "refresh_token" in value && "expires_at" in value;
}

/** A token answer is a session when it has these three members and a user object. */
export function isSessionAnswer(value: unknown): value is Record<string, unknown> {
  return isObject(value) && "access_token" in value && "refresh_token" in value && "expires_in" in value && isObject(value.user);
}

/** A token answer as the stored session: unchanged, plus `expires_at` where it is missing. */
export function sessionFromAnswer(answer: Record<string, unknown>, receivedAt: number): Session {
  const session = { ...answer } as Session;
  if (session.expires_at === undefined || session.expires_at === null) {
    session.expires_at = Math.round(receivedAt / 1000) + Number(answer.expires_in);
  }
  return session;
}

export interface StoredSession {
  /** The stored session, or null when there is none (or none usable, which is then removed). */
  read(): Session | null;
  save(session: Session): void;
  remove(): void;
}

export function storedSessionIn(store: KeyValueStorage, storageKey: string, log: Logger): StoredSession {
  function read(): Session | null {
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
    remove();
    return null;
  }

  function save(session: Session): void {
    try {
      store.setItem(storageKey, JSON.stringify(session));
      store.removeItem(`${storageKey}-code-verifier`);
    } catch (failure) {
      log.error("Storing the session failed:", failure);
    }
  }

  function remove(): void {
    try {
      store.removeItem(storageKey);
      store.removeItem(`${storageKey}-code-verifier`);
      store.removeItem(`${storageKey}-user`);
    } catch (failure) {
      log.error("Removing the stored session failed:", failure);
    }
  }

  return { read, save, remove };
}
