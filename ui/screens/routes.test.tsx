import { act, screen, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { renderAt, setStore, shownRoute, signOutInStore, where } from "./test-utils";

vi.mock("@ui/backend/instance", async () => {
  const { createTestClient } = await import("@ui/backend/testing");
  return { backend: createTestClient().client };
});

beforeEach(() => setStore());

/** The id the screen shown was opened with: the detail and the editor name it on their outermost element, placeholders show it. */
const shownId = () =>
  document.querySelector<HTMLElement>("main [data-route]")?.dataset.recipeId ?? screen.queryByTestId("recipe-id")?.textContent;

describe("route table", () => {
  const cases = [
    { path: "/", route: "/" },
    { path: "/favorites", route: "/favorites" },
    { path: "/recipes/42", route: "/recipes/:id", id: "42" },
    { path: "/recipes/new", route: "/recipes/new", why: "fixed segment wins over :id" },
    { path: "/recipes/new/edit", route: "/recipes/:id/edit", id: "new", why: "'new' as the id of an edit" },
    { path: "/recipes/7b1c/edit", route: "/recipes/:id/edit", id: "7b1c" },
    { path: "/profile", route: "/profile" },
    { path: "/profile/edit", route: "/profile/edit" },
    { path: "/profile/change-password", route: "/profile/change-password" },
    { path: "/info", route: "/info" },
    { path: "/plan", route: "/plan" },
    { path: "/invite-code", route: "/invite-code" },
    { path: "/register", route: "/register" },
    { path: "/login/forgot-password", route: "/login/forgot-password" },
  ];

  it.each(cases)("$path shows $route to a member", ({ path, route, id }) => {
    setStore({ signedIn: true });
    renderAt(path);
    expect(shownRoute()).toBe(route);
    expect(where()).toEqual({ path, action: "POP" });
    if (id !== undefined) expect(shownId()).toBe(id);
  });

  it("shows the sign-in form on /login to a visitor", () => {
    renderAt("/login");
    expect(document.querySelector("form #email")).not.toBeNull();
    expect(document.querySelector("form #password")).not.toBeNull();
  });

  it.each([
    { path: "/", signedIn: false, title: "Rezepte" },
    { path: "/favorites", signedIn: true, title: "Favoriten" },
    { path: "/login", signedIn: false, title: "Kellenglanz" },
    { path: "/invite-code", signedIn: false },
    { path: "/register", signedIn: false },
    { path: "/info", signedIn: false, title: "Info" },
    { path: "/recipes/new", signedIn: true },
    { path: "/profile", signedIn: true, title: "Anna Beispiel" },
    { path: "/profile/edit", signedIn: true },
    { path: "/profile/change-password", signedIn: true },
  ])("$path has one first-level heading", ({ path, signedIn, title }) => {
    setStore({ signedIn });
    renderAt(path);
    const headings = screen.getAllByRole("heading", { level: 1 });
    expect(headings).toHaveLength(1);
    if (title) expect(headings[0]!.textContent).toBe(title);
  });

  const unknown = ["/index.html", "/nope", "/recipes", "/recipes/1/2", "/profile/edit/more", "/favorites/x", "/plan/x"];
  it.each(unknown)("%s is not in the table and goes to / as a new history entry", (path) => {
    renderAt(path);
    expect(where()).toEqual({ path: "/", action: "PUSH" });
    expect(shownRoute()).toBe("/");
  });
});

describe("waiting for the session store", () => {
  it.each(["/", "/recipes/new", "/nowhere"])("shows only 'Laden...' on %s until the store has started", async (path) => {
    setStore({ isInitialized: false });
    renderAt(path);
    expect(screen.getByTestId("loading-screen").textContent).toBe("Laden...");
    expect(document.querySelector("header")).toBeNull();
    expect(shownRoute()).toBeNull();

    act(() => setStore({ isInitialized: true, signedIn: true }));
    await waitFor(() => expect(document.querySelector("header")).not.toBeNull());
    expect(screen.queryByTestId("loading-screen")).toBeNull();
  });
});

describe("member-only routes", () => {
  const guarded = ["/recipes/new", "/recipes/9/edit", "/profile/edit", "/profile/change-password"];

  it.each(guarded)("%s sends a visitor to /login as a new history entry", (path) => {
    renderAt(path);
    expect(where()).toEqual({ path: "/login", action: "PUSH" });
    expect(document.querySelector("form #email")).not.toBeNull();
  });

  it.each(guarded)("%s sends the member to /login at once when the session ends there", async (path) => {
    setStore({ signedIn: true });
    renderAt(path);
    expect(shownRoute()).toBe(path.replace("/9/", "/:id/"));
    act(() => signOutInStore());
    await waitFor(() => expect(where().path).toBe("/login"));
  });

  it("leaves a visitor who is still waiting for the store where they are", () => {
    setStore({ isInitialized: false });
    renderAt("/profile/edit");
    expect(where().path).toBe("/profile/edit");
    act(() => setStore({ isInitialized: true }));
    expect(where()).toEqual({ path: "/login", action: "PUSH" });
  });

  it("public screens stay when the member signs out on them", () => {
    setStore({ signedIn: true });
    renderAt("/profile");
    act(() => signOutInStore());
    expect(where().path).toBe("/profile");
    expect(shownRoute()).toBe("/profile");
  });
});
