import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { usePlanStore } from "@ui/state/plan";
import { useSessionStore } from "@ui/state/session";
import { AppRoot } from "./AppRoot";
import { newShortcut } from "./HeaderBar";
import { renderAt, setStore, shownRoute, where } from "@ui/screens/test-utils";

vi.mock("@ui/backend/instance", async () => {
  const { createTestClient } = await import("@ui/backend/testing");
  return { backend: createTestClient().client };
});

beforeEach(() => setStore());
afterEach(() => vi.restoreAllMocks());

const header = () => document.querySelector("header") as HTMLElement;
const openUserMenu = async (user: ReturnType<typeof userEvent.setup>) => {
  await user.click(screen.getByTestId("user-menu-trigger"));
  return screen.findByRole("menu");
};

describe("AppRoot", () => {
  it("starts the session watch once, waits for it and ends it when removed", async () => {
    const unsubscribe = vi.fn();
    const initialize = vi.fn(() => unsubscribe);
    setStore({ isInitialized: false, initialize });
    window.history.replaceState(null, "", "/index.html");

    const view = render(<AppRoot />);
    expect(initialize).toHaveBeenCalledTimes(1);
    expect(screen.getByTestId("loading-screen").textContent).toBe("Laden...");
    expect(header()).toBeNull();

    act(() => useSessionStore.setState({ isInitialized: true }));
    await waitFor(() => expect(screen.getByTestId("sign-in-button")).toBeTruthy());
    // The start document's own path is no route: the app lands on /.
    expect(window.location.pathname).toBe("/");
    expect(shownRoute()).toBe("/");
    expect(unsubscribe).not.toHaveBeenCalled();

    view.unmount();
    expect(unsubscribe).toHaveBeenCalledTimes(1);
    expect(initialize).toHaveBeenCalledTimes(1);
  });
});

describe("HeaderBar", () => {
  it("shows logo and title linking home, and the sign-in button to a visitor", () => {
    renderAt("/info");
    const home = within(header()).getAllByRole("link")[0]!;
    expect(home.getAttribute("href")).toBe("/");
    const logo = home.querySelector("img")!;
    expect(logo.getAttribute("src")).toBe("/logo-compact.png");
    expect(logo.getAttribute("srcset")).toBe("/logo-compact-32.png 1x, /logo-compact-64.png 2x");
    expect([logo.getAttribute("width"), logo.getAttribute("height")]).toEqual(["32", "32"]);
    // The title beside the logo names the link; the logo says nothing more.
    expect(logo.getAttribute("alt")).toBe("");
    expect(within(header()).getByRole("link", { name: "Kellenglanz" })).toBe(home);

    const signIn = screen.getByTestId("sign-in-button");
    expect(signIn.textContent).toBe("Anmelden");
    expect(signIn.getAttribute("href")).toBe("/login");
    expect(screen.queryByTestId("new-recipe-button")).toBeNull();
    expect(screen.queryByTestId("user-menu-trigger")).toBeNull();
  });

  it.each([
    ["MacIntel", "⌘N"],
    ["Linux x86_64", "Strg+N"],
    ["", "Strg+N"],
  ])("names the new-recipe shortcut on platform %j as %j", (platform, hint) => {
    expect(newShortcut(platform)).toBe(hint);
  });

  it("shows the new-recipe button with its tooltip and the user menu to a member", async () => {
    const user = userEvent.setup();
    setStore({ signedIn: true });
    renderAt("/");
    const add = screen.getByTestId("new-recipe-button");
    expect(add.textContent).toBe("Neu");
    expect(add.getAttribute("href")).toBe("/recipes/new");
    expect(add.querySelector("svg")).not.toBeNull();
    expect(screen.queryByTestId("sign-in-button")).toBeNull();

    await user.hover(add);
    expect((await screen.findByRole("tooltip")).textContent).toBe("Strg+N");

    await user.click(add);
    expect(where().path).toBe("/recipes/new");
  });

  it("follows sign-in and sign-out at once", () => {
    renderAt("/");
    expect(screen.getByTestId("sign-in-button")).toBeTruthy();
    act(() => setStore({ signedIn: true }));
    expect(screen.getByTestId("user-menu-trigger")).toBeTruthy();
    act(() => useSessionStore.setState({ session: null, user: null, profile: null }));
    expect(screen.getByTestId("sign-in-button")).toBeTruthy();
  });

  it.each([
    { profile: "loaded", initials: "AB" },
    { profile: "missing", initials: "?" },
  ])("the menu's avatar shows $initials when the profile is $profile", ({ profile, initials }) => {
    setStore({ signedIn: true });
    if (profile === "missing") useSessionStore.setState({ profile: null });
    renderAt("/");
    const trigger = screen.getByTestId("user-menu-trigger");
    expect(trigger.tagName).toBe("BUTTON");
    expect(trigger.querySelector('[data-slot="member-avatar-initials"]')?.textContent).toBe(initials);
  });
});

describe("HeaderBar's cooking plan", () => {
  const planOf = (count: number) =>
    usePlanStore.setState({ entries: Array.from({ length: count }, (_, i) => ({ recipeId: `r${i}`, servings: 4, title: `R${i}` })), ticked: [] });

  it.each([
    { who: "a visitor", signedIn: false, next: "sign-in-button" },
    { who: "a member", signedIn: true, next: "new-recipe-button" },
  ])("leads $who to /plan, before the other buttons, with the number of planned recipes", async ({ signedIn, next }) => {
    const user = userEvent.setup();
    setStore({ signedIn });
    planOf(0);
    renderAt("/info");
    const link = within(header()).getByRole("link", { name: "Kochplan, 0 Rezepte" });
    expect(link.getAttribute("href")).toBe("/plan");
    expect(screen.queryByTestId("plan-count")).toBeNull();
    expect(link.compareDocumentPosition(screen.getByTestId(next)) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
    // The name is the link's own text: what it shows, and the number's word hidden beside it.
    expect(link.getAttribute("aria-label")).toBeNull();
    const hidden = () => [...link.querySelectorAll(".sr-only")].map((e) => e.textContent).join("");

    act(() => planOf(1));
    expect(within(header()).getByRole("link", { name: "Kochplan, 1 Rezept" })).toBe(link);
    expect(screen.getByTestId("plan-count").textContent).toBe("1");
    act(() => planOf(12));
    expect(within(header()).getByRole("link", { name: "Kochplan, 12 Rezepte" })).toBe(link);
    expect(screen.getByTestId("plan-count").textContent).toBe("12");
    expect(hidden()).toBe(",Rezepte");

    // An empty plan asks the service nothing, so no notification outlives the test.
    act(() => planOf(0));
    await user.click(link);
    expect(where()).toEqual({ path: "/plan", action: "PUSH" });
    expect(shownRoute()).toBe("/plan");
  });
});

describe("UserMenu", () => {
  it("lists its five entries in order, two separators between the groups", async () => {
    const user = userEvent.setup();
    setStore({ signedIn: true });
    renderAt("/");
    const menu = await openUserMenu(user);
    const parts = [...menu.querySelectorAll('[role="menuitem"], [role="separator"]')].map((el) =>
      el.getAttribute("role") === "separator" ? "|" : el.textContent,
    );
    expect(parts).toEqual(["Info", "|", "Profil bearbeiten", "Passwort ändern", "|", "Account löschen", "Abmelden"]);
    const items = within(menu).getAllByRole("menuitem");
    expect(items.every((item) => item.querySelector("svg"))).toBe(true);
    expect(items[3]!.dataset.variant).toBe("destructive");
    expect(within(menu).queryByText("Profil")).toBeNull();
  });

  it.each([
    { entry: "Info", path: "/info" },
    { entry: "Profil bearbeiten", path: "/profile/edit" },
    { entry: "Passwort ändern", path: "/profile/change-password" },
  ])("$entry goes to $path", async ({ entry, path }) => {
    const user = userEvent.setup();
    setStore({ signedIn: true });
    renderAt("/");
    const menu = await openUserMenu(user);
    await user.click(within(menu).getByRole("menuitem", { name: entry }));
    expect(where()).toEqual({ path, action: "PUSH" });
    expect(shownRoute()).toBe(path);
  });

  it("signs out without going anywhere", async () => {
    const user = userEvent.setup();
    setStore({ signedIn: true });
    renderAt("/favorites");
    const signOut = useSessionStore.getState().signOut;
    const menu = await openUserMenu(user);
    await user.click(within(menu).getByRole("menuitem", { name: "Abmelden" }));
    expect(signOut).toHaveBeenCalledTimes(1);
    await waitFor(() => expect(screen.getByTestId("sign-in-button")).toBeTruthy());
    expect(where().path).toBe("/favorites");
  });

  it("a failed sign-out leaves the member signed in and shows nothing", async () => {
    const user = userEvent.setup();
    const signOut = vi.fn(async () => {
      throw new Error("Failed to fetch");
    });
    setStore({ signedIn: true, signOut });
    renderAt("/");
    const menu = await openUserMenu(user);
    await user.click(within(menu).getByRole("menuitem", { name: "Abmelden" }));
    await act(async () => {});
    expect(signOut).toHaveBeenCalledTimes(1);
    expect(screen.getByTestId("user-menu-trigger")).toBeTruthy();
    expect(document.querySelector("[data-sonner-toast]")).toBeNull();
  });
});

describe("account deletion from the user menu", () => {
  const openDialog = async (user: ReturnType<typeof userEvent.setup>) => {
    const menu = await openUserMenu(user);
    await user.click(within(menu).getByRole("menuitem", { name: "Account löschen" }));
    return screen.findByRole("dialog");
  };

  it("asks first; cancelling deletes nothing", async () => {
    const user = userEvent.setup();
    setStore({ signedIn: true });
    renderAt("/");
    const dialog = await openDialog(user);
    expect(screen.queryByRole("menu")).toBeNull();
    expect(within(dialog).getByRole("heading").textContent).toBe("Account löschen");
    expect(dialog.textContent).toContain(
      "Möchtest du deinen Account wirklich löschen? Deine Rezepte und Kommentare bleiben erhalten.",
    );
    await user.click(within(dialog).getByRole("button", { name: "Abbrechen" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(useSessionStore.getState().deleteAccount).not.toHaveBeenCalled();
    expect(screen.getByTestId("user-menu-trigger")).toBeTruthy();
  });

  it("deletes on confirmation; a member-only screen gives way to /login, without a notification", async () => {
    const user = userEvent.setup();
    setStore({ signedIn: true });
    renderAt("/profile/change-password");
    const dialog = await openDialog(user);
    await user.click(within(dialog).getByRole("button", { name: "Endgültig löschen" }));
    expect(useSessionStore.getState().deleteAccount).toHaveBeenCalledTimes(1);
    await waitFor(() => expect(where().path).toBe("/login"));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.getByTestId("sign-in-button")).toBeTruthy();
    expect(document.querySelector("[data-sonner-toast]")).toBeNull();
  });

  it("a failed deletion keeps the dialog open, logs the error and shows one error notification", async () => {
    const user = userEvent.setup();
    const failure = { message: "permission denied", status: 403 };
    const deleteAccount = vi.fn(async () => {
      throw failure;
    });
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    setStore({ signedIn: true, deleteAccount });
    renderAt("/");
    const dialog = await openDialog(user);
    await user.click(within(dialog).getByRole("button", { name: "Endgültig löschen" }));

    const toast = await waitFor(() => {
      const el = document.querySelector<HTMLElement>("[data-sonner-toast]");
      expect(el).not.toBeNull();
      return el!;
    });
    expect(toast.dataset.type).toBe("error");
    expect(toast.textContent).toContain("Account konnte nicht gelöscht werden.");
    expect(log).toHaveBeenCalledWith("[handleDeleteAccount] error:", failure);
    expect(screen.getByRole("dialog")).toBeTruthy();
    expect(screen.getByTestId("user-menu-trigger")).toBeTruthy();
  });

  it("a second click while the deletion runs sends no second request", async () => {
    const user = userEvent.setup();
    let finish!: () => void;
    const deleteAccount = vi.fn(
      () =>
        new Promise<void>((resolve) => {
          finish = () => {
            useSessionStore.setState({ session: null, user: null, profile: null });
            resolve();
          };
        }),
    );
    setStore({ signedIn: true, deleteAccount });
    renderAt("/");
    const dialog = await openDialog(user);
    const confirm = within(dialog).getByRole("button", { name: "Endgültig löschen" });
    await user.click(confirm);
    await user.click(confirm);
    expect(deleteAccount).toHaveBeenCalledTimes(1);
    await act(async () => finish());
    await waitFor(() => expect(screen.getByTestId("sign-in-button")).toBeTruthy());
    expect(where().path).toBe("/");
  });
});
