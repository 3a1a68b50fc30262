import { screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { useSessionStore } from "@ui/state/session";
import { memberSession, renderAt, setStore, where } from "@ui/screens/test-utils";

vi.mock("@ui/backend/instance", async () => {
  const { createTestClient } = await import("@ui/backend/testing");
  return { backend: createTestClient().client };
});

beforeEach(() => setStore());

const field = (id: string) => document.getElementById(id) as HTMLInputElement;
const submit = () => screen.getByRole("button", { name: "Anmelden" }) as HTMLButtonElement;
const toastText = () => document.querySelector("[data-sonner-toast] [data-title]")?.textContent;

describe("LoginScreen", () => {
  it("signs in with the values as typed and goes to /", async () => {
    const user = userEvent.setup();
    const signIn = vi.fn(async () => {
      const session = memberSession();
      useSessionStore.setState({ session, user: session.user });
    });
    setStore({ signIn });
    renderAt("/login");
    expect(submit().disabled).toBe(true);
    await user.type(field("email"), "anna@kellenglanz.test");
    expect(submit().disabled).toBe(true);
    await user.type(field("password"), "KellenDemo1 ");
    await user.click(submit());
    expect(signIn).toHaveBeenCalledWith("anna@kellenglanz.test", "KellenDemo1 ");
    await waitFor(() => expect(where()).toEqual({ path: "/", action: "PUSH" }));
  });

  it.each([
    { message: "Invalid login credentials", text: "E-Mail oder Passwort ist falsch." },
    { message: "Email not confirmed", text: "E-Mail wurde noch nicht bestätigt." },
    { message: "Failed to fetch", text: "Anmeldung fehlgeschlagen. Bitte versuche es erneut." },
  ])("a refusal with '$message' shows '$text' and keeps the form", async ({ message, text }) => {
    const user = userEvent.setup();
    setStore({
      signIn: vi.fn(async () => {
        throw Object.assign(new Error(message), { status: 400 });
      }),
    });
    renderAt("/login");
    await user.type(field("email"), "anna@kellenglanz.test");
    await user.type(field("password"), "falsch");
    await user.click(submit());
    await waitFor(() => expect(toastText()).toBe(text));
    expect(where().path).toBe("/login");
    expect(field("password").value).toBe("falsch");
  });

  it("disables the form while signing in", () => {
    setStore({ isLoading: true });
    renderAt("/login");
    expect(field("email").disabled).toBe(true);
    expect(field("password").disabled).toBe(true);
    expect(screen.getByRole("button", { name: "Laden" })).toBeTruthy();
  });

  it("sends a signed-in member on to /, replacing /login", () => {
    setStore({ signedIn: true });
    renderAt("/login");
    expect(where()).toEqual({ path: "/", action: "REPLACE" });
  });
});
