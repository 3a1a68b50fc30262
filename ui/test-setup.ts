import { afterAll } from "vitest";

// Node.js 25 and newer put a web storage of their own on the global object,
// which is undefined unless Node.js is given a storage file, and the test
// environment then leaves it in place of the document's storage. The tests
// use the document's, as the app does in its window.
const dom = (globalThis as { jsdom?: { window: Pick<Window, "localStorage" | "sessionStorage"> } }).jsdom;
if (dom) {
  for (const name of ["localStorage", "sessionStorage"] as const) {
    Object.defineProperty(globalThis, name, { value: dom.window[name], configurable: true, writable: true });
  }
}

// A notification that is closing removes itself 200 ms later from a timer
// that unmounting the notification area does not clear. Letting those
// timers run before the file's DOM is torn down keeps them from firing
// into a window that no longer exists.
afterAll(() => new Promise<void>((resolve) => setTimeout(resolve, 250)));
