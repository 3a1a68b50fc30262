import { act, fireEvent } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { renderAt, setStore, where } from "@ui/screens/test-utils";
import { SHELL_COMMANDS } from "./shell-commands";

vi.mock("@ui/backend/instance", async () => {
  const { createTestClient } = await import("@ui/backend/testing");
  return { backend: createTestClient().client };
});

type Focus = "body" | "button" | "input" | "textarea" | "editable" | "search";

let extras: HTMLElement[] = [];
beforeEach(() => {
  setStore();
  extras = [];
});
afterEach(() => extras.forEach((el) => el.remove()));

/** Adds focusable elements next to the app; the search field only when asked for. */
function place(focus: Focus, withSearch: boolean): HTMLElement {
  const make = (html: string) => {
    const host = document.createElement("div");
    host.innerHTML = html;
    const el = host.firstElementChild as HTMLElement;
    document.body.append(el);
    extras.push(el);
    return el;
  };
  const search = withSearch ? make('<input type="search" data-search-input>') : null;
  switch (focus) {
    case "body":
      (document.activeElement as HTMLElement | null)?.blur();
      return document.body;
    case "button":
      return make("<button>x</button>");
    case "input":
      return make('<input type="text">');
    case "textarea":
      return make("<textarea></textarea>");
    case "editable":
      return make('<div contenteditable="true" tabindex="0">x</div>');
    case "search":
      return search!;
  }
}

/** Presses a key on the focused element; returns whether its default action was suppressed. */
function press(target: HTMLElement, init: KeyboardEventInit): boolean {
  if (target !== document.body) act(() => target.focus());
  let notPrevented = true;
  act(() => {
    notPrevented = fireEvent.keyDown(target, init);
  });
  return !notPrevented;
}

describe("Cmd/Ctrl+N", () => {
  const cases: { keys: KeyboardEventInit; focus: Focus; signedIn: boolean; opens: boolean; why: string }[] = [
    { keys: { key: "n", metaKey: true }, focus: "body", signedIn: true, opens: true, why: "Cmd+N" },
    { keys: { key: "n", ctrlKey: true }, focus: "body", signedIn: true, opens: true, why: "Ctrl+N like Cmd+N" },
    { keys: { key: "n", metaKey: true }, focus: "button", signedIn: true, opens: true, why: "a button is no field" },
    { keys: { key: "N", metaKey: true, shiftKey: true }, focus: "body", signedIn: true, opens: false, why: "with Shift" },
    { keys: { key: "n" }, focus: "body", signedIn: true, opens: false, why: "no modifier" },
    { keys: { key: "n", altKey: true }, focus: "body", signedIn: true, opens: false, why: "Alt is no command key" },
    { keys: { key: "n", metaKey: true }, focus: "input", signedIn: true, opens: false, why: "focus in a text input" },
    { keys: { key: "n", ctrlKey: true }, focus: "search", signedIn: true, opens: true, why: "the search field keeps no text a new recipe would lose" },
    { keys: { key: "n", metaKey: true }, focus: "textarea", signedIn: true, opens: false, why: "focus in a text area" },
    { keys: { key: "n", metaKey: true }, focus: "editable", signedIn: true, opens: false, why: "focus in an editable" },
    { keys: { key: "n", metaKey: true }, focus: "body", signedIn: false, opens: false, why: "signed out" },
  ];

  it.each(cases)("$why: opens the editor $opens", ({ keys, focus, signedIn, opens }) => {
    setStore({ signedIn });
    renderAt("/recipes/5");
    const target = place(focus, true);
    const suppressed = press(target, keys);
    expect(suppressed).toBe(opens);
    expect(where()).toEqual(opens ? { path: "/recipes/new", action: "PUSH" } : { path: "/recipes/5", action: "POP" });
  });

  it("reads the member at the moment of the key press", () => {
    renderAt("/");
    expect(press(document.body, { key: "n", metaKey: true })).toBe(false);
    act(() => setStore({ signedIn: true }));
    expect(press(document.body, { key: "n", metaKey: true })).toBe(true);
    expect(where().path).toBe("/recipes/new");
  });
});

describe("Cmd/Ctrl+F", () => {
  it.each([
    { keys: { key: "f", metaKey: true }, focus: "body" as Focus },
    { keys: { key: "f", ctrlKey: true }, focus: "button" as Focus },
    { keys: { key: "f", metaKey: true }, focus: "input" as Focus },
    { keys: { key: "f", ctrlKey: true }, focus: "editable" as Focus },
  ])("$keys.key with focus on $focus moves the focus to the search field", ({ keys, focus }) => {
    renderAt("/");
    const target = place(focus, true);
    expect(press(target, keys)).toBe(true);
    expect(document.activeElement?.hasAttribute("data-search-input")).toBe(true);
  });

  it("takes the first search field when there are several", () => {
    renderAt("/");
    place("body", true);
    const second = place("search", true);
    const first = document.querySelector("[data-search-input]");
    expect(first).not.toBe(second);
    press(second, { key: "f", ctrlKey: true });
    expect(document.activeElement).toBe(first);
  });

  it("does nothing else on a screen without a search field", () => {
    setStore({ signedIn: true });
    renderAt("/recipes/5");
    const input = place("input", false);
    expect(press(input, { key: "f", metaKey: true })).toBe(true);
    expect(document.activeElement).toBe(input);
    expect(where().path).toBe("/recipes/5");
  });

  it.each([
    { key: "F", metaKey: true, shiftKey: true },
    { key: "f" },
    { key: "g", ctrlKey: true },
  ])("leaves %o alone", (keys) => {
    renderAt("/");
    const button = place("button", true);
    expect(press(button, keys)).toBe(false);
    expect(document.activeElement).toBe(button);
  });
});

describe("the desktop shell's menu commands", () => {
  const send = (name: string) => act(() => void window.dispatchEvent(new Event(name)));

  it.each([
    { focus: "body" as Focus, signedIn: true, opens: true },
    { focus: "search" as Focus, signedIn: true, opens: true },
    { focus: "input" as Focus, signedIn: true, opens: false },
    { focus: "body" as Focus, signedIn: false, opens: false },
  ])("'Neues Rezept' with focus on $focus, signed in $signedIn: opens the editor $opens", ({ focus, signedIn, opens }) => {
    setStore({ signedIn });
    renderAt("/recipes/5");
    const target = place(focus, true);
    if (target !== document.body) act(() => target.focus());
    send(SHELL_COMMANDS.newRecipe);
    expect(where()).toEqual(opens ? { path: "/recipes/new", action: "PUSH" } : { path: "/recipes/5", action: "POP" });
  });

  it("'Info' shows the info screen", () => {
    renderAt("/plan");
    send(SHELL_COMMANDS.info);
    expect(where().path).toBe("/info");
  });

  it("'Drucken…' presses the screen's enabled print button, and nothing else", () => {
    renderAt("/info");
    const main = document.querySelector("main")!;
    const add = (html: string) => {
      main.insertAdjacentHTML("beforeend", html);
      const el = main.lastElementChild as HTMLButtonElement;
      extras.push(el);
      return el;
    };
    const clicked: string[] = [];
    for (const el of [add('<button data-print disabled id="off"></button>'), add('<button data-print id="on"></button>')])
      el.addEventListener("click", () => clicked.push(el.id));
    send(SHELL_COMMANDS.print);
    expect(clicked).toEqual(["on"]);
    extras.forEach((el) => el.remove());
    extras = [];
    send(SHELL_COMMANDS.print);
    expect(clicked).toEqual(["on"]);
  });
});

describe("where the shortcuts work", () => {
  it("stops listening when the frame is gone", () => {
    setStore({ signedIn: true });
    const view = renderAt("/");
    view.unmount();
    expect(fireEvent.keyDown(document.body, { key: "n", metaKey: true })).toBe(true);
  });

  it("works on member-only routes too", () => {
    setStore({ signedIn: true });
    renderAt("/profile/edit");
    const target = place("button", true);
    expect(press(target, { key: "n", ctrlKey: true })).toBe(true);
    expect(where().path).toBe("/recipes/new");
  });
});
