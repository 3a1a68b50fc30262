import "@ui/elements/test-dom";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { toast } from "sonner";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import "@ui/screens/test-utils";
import { ToastArea } from "./ToastArea";

vi.mock("@ui/backend/instance", async () => {
  const { createTestClient } = await import("@ui/backend/testing");
  return { backend: createTestClient().client };
});

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  act(() => toast.dismiss());
  act(() => vi.runOnlyPendingTimers());
  vi.useRealTimers();
});

const toasts = () => [...document.querySelectorAll<HTMLElement>("[data-sonner-toast]")];
const texts = (list: HTMLElement[]) => list.map((el) => el.querySelector("[data-title]")?.textContent);
const visible = () => texts(toasts().filter((el) => el.dataset.visible === "true"));
const advance = (ms: number) => act(() => vi.advanceTimersByTime(ms));
/** Raises notifications; the area takes them in on its next turn. */
const show = (raise: () => void) => {
  act(raise);
  advance(0);
};

describe("ToastArea", () => {
  it("sits bottom right, 24px in, in a region named Notifications", () => {
    render(<ToastArea />);
    show(() => void toast.success("Gespeichert"));
    const region = screen.getByRole("region", { name: "Notifications" });
    const list = region.querySelector<HTMLElement>("[data-sonner-toaster]")!;
    expect([list.dataset.yPosition, list.dataset.xPosition]).toEqual(["bottom", "right"]);
    expect(list.style.getPropertyValue("--offset-bottom")).toBe("24px");
    expect(list.style.getPropertyValue("--offset-right")).toBe("24px");
    expect(list.style.getPropertyValue("--width")).toBe("356px");
    expect(list.style.getPropertyValue("--gap")).toBe("14px");
  });

  it("marks success and error notifications by kind, each with its icon", () => {
    render(<ToastArea />);
    show(() => {
      toast.success("Gespeichert");
      toast.error("Fehlgeschlagen");
    });
    const [error, success] = toasts();
    expect([success!.dataset.type, error!.dataset.type]).toEqual(["success", "error"]);
    expect(success!.querySelector("[data-icon] svg")?.classList).toContain("lucide-circle-check");
    expect(error!.querySelector("[data-icon] svg")?.classList).toContain("lucide-octagon-x");
  });

  it("lets a notification go after 4 seconds", () => {
    render(<ToastArea />);
    show(() => void toast.success("Gespeichert"));
    advance(3990);
    expect(toasts().map((el) => el.dataset.removed)).toEqual(["false"]);
    advance(20);
    advance(500); // the leaving animation
    expect(toasts()).toHaveLength(0);
  });

  it("shows three at once, newest in front; a fourth pushes the oldest out of view", () => {
    render(<ToastArea />);
    show(() => {
      toast.error("eins");
      toast.error("zwei");
      toast.error("drei");
    });
    expect(visible()).toEqual(["drei", "zwei", "eins"]);
    expect(toasts()[0]!.dataset.front).toBe("true");

    show(() => void toast.error("vier"));
    expect(visible()).toEqual(["vier", "drei", "zwei"]);
    expect(texts(toasts())).toContain("eins");
  });

  it("Alt+T moves the focus into the notifications", () => {
    render(<ToastArea />);
    show(() => void toast.error("Fehlgeschlagen"));
    act(() => void fireEvent.keyDown(document, { key: "t", code: "KeyT", altKey: true }));
    const region = screen.getByRole("region", { name: "Notifications" });
    expect(region.contains(document.activeElement)).toBe(true);
  });
});
