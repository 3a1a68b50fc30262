// Small fakes for tests of code that talks to the backend: a scripted fetch
// that records every request, an in-memory storage, a switchable document
// visibility and a console that collects its lines. Not used by the program.
import type { BackendClientOptions, FetchFunction, KeyValueStorage, Logger, VisibilitySource } from "./client";
import { createBackendClient, type BackendClient } from "./client";
import { SessionLock } from "./lock";

export interface RecordedRequest {
  method: string;
  url: string;
  /** Header names lower-cased. */
  headers: Record<string, string>;
  /** Text bodies as sent; multipart bodies as the FormData. */
  body: string | FormData | null;
  /** The body parsed as JSON, when it is JSON text. */
  json: unknown;
}

export interface FakeAnswer {
  status?: number;
  /** An object or array is sent as JSON text. */
  body?: unknown;
  headers?: Record<string, string>;
}

/** A handler gives an answer, or throws to simulate a request that got no answer. */
export type FakeHandler = (request: RecordedRequest) => FakeAnswer | Promise<FakeAnswer>;

export interface FakeFetch {
  fetch: FetchFunction;
  requests: RecordedRequest[];
  /** Answers requests whose method and URL match (first matching route wins, newest first). */
  on(method: string, urlPart: string | RegExp, handler: FakeHandler | FakeAnswer): void;
  /** The answer for requests no route matches (default: 200 with `[]`). */
  fallback: FakeHandler;
}

function headersOf(init: RequestInit | undefined): Record<string, string> {
  const out: Record<string, string> = {};
  new Headers(init?.headers).forEach((value, name) => {
    out[name] = value;
  });
  return out;
}

export function createFakeFetch(): FakeFetch {
  const routes: { method: string; url: string | RegExp; handler: FakeHandler }[] = [];
  const fake: FakeFetch = {
    requests: [],
    fallback: () => ({ status: 200, body: [] }),
    on(method, url, handler) {
      routes.unshift({ method, url, handler: typeof handler === "function" ? handler : () => handler });
    },
    async fetch(input, init) {
      const body = init?.body ?? null;
      let json: unknown;
      if (typeof body === "string") {
        try {
          json = JSON.parse(body);
        } catch {
          json = undefined;
        }
      }
      const request: RecordedRequest = {
        method: init?.method ?? "GET",
        url: input,
        headers: headersOf(init),
        body: typeof body === "string" || body instanceof FormData ? body : null,
        json,
      };
      fake.requests.push(request);
      const route = routes.find(
        (r) => r.method === request.method && (typeof r.url === "string" ? request.url.includes(r.url) : r.url.test(request.url)),
      );
      const answer = await (route ? route.handler(request) : fake.fallback(request));
      const text = answer.body === undefined ? "" : typeof answer.body === "string" ? answer.body : JSON.stringify(answer.body);
      const status = answer.status ?? 200;
      return new Response(status === 204 || status === 304 ? null : text, { status, headers: answer.headers ?? {} });
    },
  };
  return fake;
}

export interface MemoryStorage extends KeyValueStorage {
  values: Map<string, string>;
}

export function createMemoryStorage(initial: Record<string, string> = {}): MemoryStorage {
  const values = new Map(Object.entries(initial));
  return {
    values,
    getItem: (key) => values.get(key) ?? null,
    setItem: (key, value) => void values.set(key, value),
    removeItem: (key) => void values.delete(key),
  };
}

export interface FakeVisibility extends VisibilitySource {
  set(visible: boolean): void;
}

export function createFakeVisibility(visible = true): FakeVisibility {
  let current = visible;
  const listeners = new Set<() => void>();
  return {
    isVisible: () => current,
    watch(onChange) {
      listeners.add(onChange);
      return () => listeners.delete(onChange);
    },
    set(value) {
      current = value;
      for (const listener of [...listeners]) listener();
    },
  };
}

export interface FakeConsole extends Logger {
  lines: { level: "error" | "warn"; args: unknown[] }[];
}

export function createFakeConsole(): FakeConsole {
  const lines: FakeConsole["lines"] = [];
  return {
    lines,
    error: (...args: unknown[]) => void lines.push({ level: "error", args }),
    warn: (...args: unknown[]) => void lines.push({ level: "warn", args }),
  };
}

export const TEST_PROJECT_URL = "https://testproject.example.co";
export const TEST_KEY = "sb_publishable_test_key_0123456789_abcdefghijk";
export const TEST_CLIENT_INFO = "kellenglanz-test/0.0.1";

export interface TestClient {
  client: BackendClient;
  fetch: FakeFetch;
  storage: MemoryStorage;
  visibility: FakeVisibility;
  console: FakeConsole;
}

/**
 * A client wired to fakes. Timers and clock are the client's defaults, which
 * call the global ones at each use, so vi.useFakeTimers() controls them. Each
 * call gets its own session lock.
 */
export function createTestClient(options: Partial<BackendClientOptions> & { storedValues?: Record<string, string> } = {}): TestClient {
  const fetch = createFakeFetch();
  const storage = createMemoryStorage(options.storedValues);
  const visibility = createFakeVisibility();
  const fakeConsole = createFakeConsole();
  const { storedValues: _ignored, ...rest } = options;
  const client = createBackendClient({
    projectUrl: TEST_PROJECT_URL,
    publishableKey: TEST_KEY,
    clientInfo: TEST_CLIENT_INFO,
    fetch: fetch.fetch,
    storage,
    visibility,
    console: fakeConsole,
    lock: new SessionLock("lock:test"),
    ...rest,
  });
  return { client, fetch, storage, visibility, console: fakeConsole };
}
