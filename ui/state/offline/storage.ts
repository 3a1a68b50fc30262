// Where the offline copy lives: a small key-value interface, with the web
// view's IndexedDB behind it in the program and a map in the unit tests.
// Values are structured-cloneable (plain data, ArrayBuffers).

export interface CopyStorage {
  /** The value under the key, or undefined. */
  get(key: string): Promise<unknown>;
  put(key: string, value: unknown): Promise<void>;
  remove(keys: readonly string[]): Promise<void>;
  /** Every key that begins with the prefix. */
  keys(prefix: string): Promise<string[]>;
}

export interface MemoryCopyStorage extends CopyStorage {
  values: Map<string, unknown>;
}

/** A copy storage in memory; values are cloned in and out as IndexedDB would. */
export function memoryCopyStorage(): MemoryCopyStorage {
  const values = new Map<string, unknown>();
  return {
    values,
    async get(key) {
      return values.has(key) ? structuredClone(values.get(key)) : undefined;
    },
    async put(key, value) {
      values.set(key, structuredClone(value));
    },
    async remove(keys) {
      for (const key of keys) values.delete(key);
    },
    async keys(prefix) {
      return [...values.keys()].filter((key) => key.startsWith(prefix));
    },
  };
}

const STORE = "copy";

function settled<T>(request: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error ?? new Error("IndexedDB request failed"));
  });
}

function finished(transaction: IDBTransaction): Promise<void> {
  return new Promise((resolve, reject) => {
    transaction.oncomplete = () => resolve();
    transaction.onerror = () => reject(transaction.error ?? new Error("IndexedDB transaction failed"));
    transaction.onabort = () => reject(transaction.error ?? new Error("IndexedDB transaction aborted"));
  });
}

/** How long one storage operation may take before it counts as failed. */
export const OPERATION_TIME_LIMIT_MS = 10_000;

export interface IndexedDbCopyOptions {
  name?: string;
  /**
   * The page, whose `pagehide` closes the database: a page kept in the
   * back-forward cache would otherwise hold its connection, and with it the
   * object store, while the next page waits for it.
   */
  page?: Pick<Window, "addEventListener">;
  timeLimitMs?: number;
}

/** The copy in the web view's IndexedDB: one database with one object store of keyed values. */
export function indexedDbCopyStorage(factory: IDBFactory, options: IndexedDbCopyOptions = {}): CopyStorage {
  const name = options.name ?? "kellenglanz-offline";
  const timeLimit = options.timeLimitMs ?? OPERATION_TIME_LIMIT_MS;
  let opened: Promise<IDBDatabase> | null = null;

  function database(): Promise<IDBDatabase> {
    opened ??= new Promise<IDBDatabase>((resolve, reject) => {
      const request = factory.open(name, 1);
      request.onupgradeneeded = () => {
        if (!request.result.objectStoreNames.contains(STORE)) request.result.createObjectStore(STORE);
      };
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error ?? new Error("IndexedDB could not be opened"));
      request.onblocked = () => reject(new Error("IndexedDB is blocked"));
    }).catch((failure: unknown) => {
      // The next use tries again.
      opened = null;
      throw failure;
    });
    return opened;
  }

  function close(): void {
    const closing = opened;
    opened = null;
    void closing?.then((db) => db.close(), () => {});
  }
  options.page?.addEventListener("pagehide", close);

  /**
   * Runs `work`, which places its requests at once, in one transaction, and
   * commits it straight away instead of when the page's script next idles:
   * a page that is hidden and kept (the back-forward cache) no longer runs
   * its script, and a transaction it left open would hold the object store
   * for every later page.
   */
  async function within<T>(mode: IDBTransactionMode, work: (store: IDBObjectStore) => Promise<T> | T): Promise<T> {
    const transaction = (await database()).transaction(STORE, mode);
    const done = finished(transaction);
    const result = Promise.resolve(work(transaction.objectStore(STORE)));
    // A failed request fails the transaction too, which is what is raised.
    result.catch(() => {});
    transaction.commit?.();
    await done;
    return result;
  }

  /** An operation that does not finish in time fails, so that nothing waits for the copy for ever. */
  function limited<T>(operation: () => Promise<T>): Promise<T> {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const late = new Promise<never>((_, reject) => {
      timer = setTimeout(() => {
        close();
        reject(new Error("IndexedDB did not answer in time"));
      }, timeLimit);
    });
    return Promise.race([operation(), late]).finally(() => clearTimeout(timer));
  }

  return {
    get: (key) => limited(() => within("readonly", (store) => settled(store.get(key)))),
    put: (key, value) =>
      limited(() =>
        within("readwrite", (store) => {
          store.put(value, key);
        }),
      ),
    remove: (keys) =>
      limited(() =>
        within("readwrite", (store) => {
          for (const key of keys) store.delete(key);
        }),
      ),
    keys: (prefix) =>
      limited(() =>
        within("readonly", async (store) => {
          const keys = await settled(store.getAllKeys(IDBKeyRange.bound(prefix, `${prefix}\uffff`)));
          return keys.map(String);
        }),
      ),
  };
}
