import { afterAll } from "vitest";

// A notification that is closing removes itself 200 ms later from a timer
// that unmounting the notification area does not clear. Letting those
// timers run before the file's DOM is torn down keeps them from firing
// into a window that no longer exists.
afterAll(() => new Promise<void>((resolve) => setTimeout(resolve, 250)));
