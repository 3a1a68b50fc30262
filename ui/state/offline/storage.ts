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

/** The copy in the web view's IndexedDB: one database with one object store of keyed values. */
export function indexedDbCopyStorage(factory: IDBFactory, name = "kellenglanz-offline"): CopyStorage {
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

  async function within<T>(mode: IDBTransactionMode, work: (store: IDBObjectStore) => Promise<T> | T): Promise<T> {
    const transaction = (await database()).transaction(STORE, mode);
    const done = finished(transaction);
    const result = await work(transaction.objectStore(STORE));
    await done;
    return result;
  }

  return {
    get: (key) => within("readonly", (store) => settled(store.get(key))),
    put: (key, value) =>
      within("readwrite", (store) => {
        store.put(value, key);
      }),
    remove: (keys) =>
      within("readwrite", (store) => {
        for (const key of keys) store.delete(key);
      }),
    keys: (prefix) =>
      within("readonly", async (store) => {
        const keys = await settled(store.getAllKeys(IDBKeyRange.bound(prefix, `${prefix}\uffff`)));
        return keys.map(String);
      }),
  };
}
