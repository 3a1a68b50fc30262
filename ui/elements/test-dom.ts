// Test-only: what the pop-up primitives expect from a browser but jsdom
// leaves out. Imported by the component tests of this folder.
import { afterEach } from "vitest";
import { cleanup } from "@testing-library/react";

const proto = Element.prototype as unknown as Record<string, unknown>;
proto.hasPointerCapture ??= () => false;
proto.setPointerCapture ??= () => {};
proto.releasePointerCapture ??= () => {};
proto.scrollIntoView ??= () => {};

globalThis.ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
} as unknown as typeof ResizeObserver;

afterEach(() => cleanup());
