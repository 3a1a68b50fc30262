import "@ui/elements/test-dom";
import { act, render, screen } from "@testing-library/react";
import { MemoryRouter, Route, Routes } from "react-router";
import { afterEach, describe, expect, it, vi } from "vitest";
import { SCREEN_LOADING_DELAY, ScreenArea } from "./frame/ScreenArea";
import { lazyComponent } from "./lazy-component";

/** A module load that the test finishes (or fails) when it wants. */
function deferredModule(text: string) {
  let finish!: () => void;
  let fail!: (error: Error) => void;
  const load = vi.fn(
    () =>
      new Promise<() => React.ReactNode>((resolve, reject) => {
        finish = () => resolve(() => <p data-route="/x">{text}</p>);
        fail = reject;
      }),
  );
  return { load, finish: () => finish(), fail: (e: Error) => fail(e) };
}

const drawAt = (Screen: React.ComponentType) =>
  render(
    <MemoryRouter initialEntries={["/x"]}>
      <Routes>
        <Route element={<ScreenArea />}>
          <Route path="/x" element={<Screen />} />
        </Route>
      </Routes>
    </MemoryRouter>,
  );

afterEach(() => vi.useRealTimers());

describe("lazyComponent", () => {
  it("shows nothing while the module loads, 'Laden...' only when it takes long, then the screen", async () => {
    vi.useFakeTimers();
    const module = deferredModule("Bildschirm");
    drawAt(lazyComponent(module.load));
    expect(screen.getByTestId("screen-loading").textContent).toBe("");
    act(() => vi.advanceTimersByTime(SCREEN_LOADING_DELAY - 1));
    expect(screen.getByTestId("screen-loading").textContent).toBe("");
    act(() => vi.advanceTimersByTime(1));
    expect(screen.getByTestId("screen-loading").textContent).toBe("Laden...");
    await act(async () => module.finish());
    expect(screen.getByText("Bildschirm")).toBeTruthy();
    expect(screen.queryByTestId("screen-loading")).toBeNull();
  });

  it("draws a preloaded component in the same pass, loading its module once", async () => {
    const module = deferredModule("Sofort");
    const Screen = lazyComponent(module.load);
    const preloading = Promise.all([Screen.preload(), Screen.preload()]);
    module.finish();
    await preloading;
    drawAt(Screen);
    expect(screen.getByText("Sofort")).toBeTruthy();
    expect(screen.queryByTestId("screen-loading")).toBeNull();
    expect(module.load).toHaveBeenCalledTimes(1);
  });

  it("tries the load again after a failed one", async () => {
    const module = deferredModule("Zweiter Versuch");
    const Screen = lazyComponent(module.load);
    const first = Screen.preload();
    module.fail(new Error("not loaded"));
    await expect(first).rejects.toThrow("not loaded");
    const second = Screen.preload();
    module.finish();
    await second;
    expect(module.load).toHaveBeenCalledTimes(2);
    drawAt(Screen);
    expect(screen.getByText("Zweiter Versuch")).toBeTruthy();
  });
});
