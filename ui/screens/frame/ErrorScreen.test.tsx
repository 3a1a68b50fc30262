import { screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useSessionStore } from "@ui/state/session";
import { renderAt, setStore, shownRoute, where } from "@ui/screens/test-utils";

vi.mock("@ui/backend/instance", async () => {
  const { createTestClient } = await import("@ui/backend/testing");
  return { backend: createTestClient().client };
});

// The info screen stands in for any screen that fails while it is drawn.
const failure = vi.hoisted(() => ({ on: false }));
vi.mock("@ui/screens/info/InfoScreen", () => ({
  InfoScreen() {
    if (failure.on) throw new Error("broken screen");
    return <div data-route="/info" />;
  },
}));

beforeEach(() => {
  setStore({ signedIn: true });
  failure.on = true;
  // React reports the caught failure on the console; that is not the screen's doing.
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

const card = () => screen.getByTestId("error-screen");

describe("ErrorScreen", () => {
  it("replaces frame and screen with its card after a drawing failure", () => {
    renderAt("/info");
    expect(within(card()).getByText("Etwas ist schiefgelaufen")).toBeTruthy();
    expect(within(card()).getByText("Ein unerwarteter Fehler ist aufgetreten.")).toBeTruthy();
    expect(within(card()).getByRole("button").textContent).toBe("Erneut versuchen");
    expect(document.querySelector("header")).toBeNull();
    expect(shownRoute()).toBeNull();
  });

  it("draws the current path again on retry; the stores keep their state", async () => {
    const user = userEvent.setup();
    renderAt("/info");
    const session = useSessionStore.getState().session;
    failure.on = false;
    await user.click(within(card()).getByRole("button", { name: "Erneut versuchen" }));
    expect(screen.queryByTestId("error-screen")).toBeNull();
    expect(shownRoute()).toBe("/info");
    expect(where().path).toBe("/info");
    expect(useSessionStore.getState().session).toBe(session);
    expect(screen.getByTestId("user-menu-trigger")).toBeTruthy();
  });

  it("shows the card again when the screen still fails", async () => {
    const user = userEvent.setup();
    renderAt("/info");
    await user.click(within(card()).getByRole("button", { name: "Erneut versuchen" }));
    expect(card()).toBeTruthy();
  });

  it("leaves screens that draw fine alone", () => {
    renderAt("/profile");
    expect(screen.queryByTestId("error-screen")).toBeNull();
    expect(shownRoute()).toBe("/profile");
  });
});
