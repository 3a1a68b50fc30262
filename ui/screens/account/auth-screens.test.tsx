import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { toast } from "sonner";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useSessionStore } from "@ui/state/session";
import { button, field, fill, renderAt, setStore, shownRoute, shownToasts, where } from "@ui/screens/test-utils";
import { service } from "./test-backend";

vi.mock("@ui/backend/instance", () => import("./test-backend"));

beforeEach(() => setStore());
afterEach(() => act(() => void toast.dismiss()));

const toasts = shownToasts;
const footerLink = () => document.querySelector<HTMLAnchorElement>("main p a");

describe("InviteCodeScreen", () => {
  it("keeps the button disabled for a blank code and sends nothing", async () => {
    const validateInviteCode = vi.fn(async () => true);
    setStore({ validateInviteCode });
    renderAt("/invite-code");
    expect(shownRoute()).toBe("/invite-code");
    expect(field("code").placeholder).toBe("Code eingeben");
    expect(button("Weiter").disabled).toBe(true);
    fill({ code: "   " });
    expect(button("Weiter").disabled).toBe(true);
    fireEvent.submit(field("code").form!);
    expect(validateInviteCode).not.toHaveBeenCalled();
    expect(footerLink()?.getAttribute("href")).toBe("/login");
    expect(footerLink()?.textContent).toBe("Zum Login");
  });

  it("an active code leads on to /register; the check gets the code as typed", async () => {
    const validateInviteCode = vi.fn(async () => true);
    setStore({ validateInviteCode });
    renderAt("/invite-code");
    fill({ code: " MORVENT2026 " });
    await userEvent.click(button("Weiter"));
    expect(validateInviteCode).toHaveBeenCalledWith(" MORVENT2026 ");
    await waitFor(() => expect(where()).toEqual({ path: "/register", action: "PUSH" }));
    expect(toasts()).toEqual([]);
  });

  it.each([
    { outcome: "refused", check: async () => false, text: "Ungültiger Einladungscode." },
    {
      outcome: "failed",
      check: async () => {
        throw new Error("boom");
      },
      text: "Prüfung fehlgeschlagen. Bitte versuche es erneut.",
    },
  ])("a $outcome check shows '$text' and keeps the code", async ({ check, text }) => {
    setStore({ validateInviteCode: vi.fn(check) });
    renderAt("/invite-code");
    fill({ code: "MORVENT2020" });
    await userEvent.click(button("Weiter"));
    await waitFor(() => expect(toasts()).toEqual([{ type: "error", text }]));
    expect(where().path).toBe("/invite-code");
    expect(field("code").value).toBe("MORVENT2020");
    expect(field("code").disabled).toBe(false);
    expect(button("Weiter").disabled).toBe(false);
  });

  it("asks the service about the trimmed code, and the registration's sign-up carries it", async () => {
    service.fetch.on("GET", "/rest/v1/morvent_families", { body: [] });
    service.fetch.on("POST", "/rest/v1/rpc/is_invitation_code_valid", { body: true });
    service.fetch.on("POST", "/auth/v1/signup", {
      status: 403,
      body: { code: "hook_rejected", error_code: "hook_rejected", msg: "Invalid invitation code" },
    });
    renderAt("/invite-code");
    fill({ code: " MORVENT2026 " });
    await userEvent.click(button("Weiter"));
    await waitFor(() => expect(where().path).toBe("/register"));
    const asked = service.fetch.requests.filter((r) => r.url.includes("/rpc/is_invitation_code_valid"));
    expect(asked.map((r) => r.json)).toEqual([{ p_code: "MORVENT2026" }]);

    fill({ displayName: "Neu", email: "neu@kellenglanz.test", password: "Kellen12", confirmPassword: "Kellen12" });
    await userEvent.click(button("Registrieren"));
    await waitFor(() =>
      expect(toasts()).toEqual([{ type: "error", text: "Registrierung fehlgeschlagen. Bitte versuche es erneut." }]),
    );
    const signUp = service.fetch.requests.find((r) => r.url.includes("/auth/v1/signup"));
    expect(signUp?.json).toMatchObject({
      email: "neu@kellenglanz.test",
      data: { display_name: "Neu", morvent_family_id: null, invitation_code: "MORVENT2026" },
    });
  });

  it("disables field and button, reading 'Laden', while checking", async () => {
    let answer!: (valid: boolean) => void;
    setStore({ validateInviteCode: vi.fn(() => new Promise<boolean>((resolve) => (answer = resolve))) });
    renderAt("/invite-code");
    fill({ code: "MORVENT2026" });
    await userEvent.click(button("Weiter"));
    expect(field("code").disabled).toBe(true);
    expect(button("Laden").disabled).toBe(true);
    await act(async () => answer(false));
    expect(button("Weiter").disabled).toBe(false);
  });
});

describe("RegisterScreen", () => {
  const complete = {
    displayName: "  Neu Mitglied  ",
    email: "neu@kellenglanz.test",
    password: "Kellen12",
    confirmPassword: "Kellen12",
  };

  beforeEach(() => {
    service.fetch.on("GET", "/rest/v1/morvent_families", {
      body: [
        { id: "f-1", name: "Am Lerchenberg" },
        { id: "f-2", name: "Kellerwald" },
      ],
    });
  });

  it("shows its fields in order, the picker over the loaded families, and the way to sign-in", async () => {
    renderAt("/register");
    expect(shownRoute()).toBe("/register");
    const ids = [...document.querySelectorAll("form input, form button")].map((el) => el.id || el.textContent);
    expect(ids).toEqual(["displayName", "email", "password", "confirmPassword", "morventFamily", "Registrieren"]);
    expect(field("email").type).toBe("email");
    expect(field("password").type).toBe("password");
    expect(field("confirmPassword").type).toBe("password");
    expect(screen.getByLabelText("Morventsfamilie").textContent).toBe("Optional auswählen...");
    await userEvent.click(screen.getByLabelText("Morventsfamilie"));
    await waitFor(() =>
      expect([...document.querySelectorAll("[cmdk-item]")].map((el) => el.textContent)).toEqual([
        "Am Lerchenberg",
        "Kellerwald",
      ]),
    );
    expect(footerLink()?.getAttribute("href")).toBe("/login");
  });

  it.each([
    { missing: "displayName", value: "   " },
    { missing: "email", value: "" },
    { missing: "password", value: "" },
    { missing: "confirmPassword", value: "" },
  ])("keeps the button disabled while $missing is empty", ({ missing, value }) => {
    renderAt("/register");
    fill({ ...complete, [missing]: value });
    expect(button("Registrieren").disabled).toBe(true);
  });

  it.each([
    { why: "7 characters, even with a differing repetition", password: "Kellen1", confirmPassword: "x", text: "Mind. 8 Zeichen, Groß-/Kleinbuchstabe und Zahl." },
    { why: "8 characters without digit", password: "Kellenxy", confirmPassword: "Kellenxy", text: "Mind. 8 Zeichen, Groß-/Kleinbuchstabe und Zahl." },
    { why: "an umlaut as the only capital", password: "Ärger123", confirmPassword: "Ärger123", text: "Mind. 8 Zeichen, Groß-/Kleinbuchstabe und Zahl." },
    { why: "repetition differs", password: "Kellen12", confirmPassword: "Kellen13", text: "Passwörter stimmen nicht überein." },
  ])("refuses $why with one notification and sends nothing", async ({ password, confirmPassword, text }) => {
    const signUp = vi.fn(async () => {});
    setStore({ signUp });
    renderAt("/register");
    fill({ ...complete, password, confirmPassword });
    await userEvent.click(button("Registrieren"));
    await waitFor(() => expect(toasts()).toEqual([{ type: "error", text }]));
    expect(signUp).not.toHaveBeenCalled();
    expect(field("password").value).toBe(password);
    expect(field("displayName").value).toBe(complete.displayName);
  });

  it("an e-mail field holding no address keeps the form from being sent", async () => {
    const signUp = vi.fn(async () => {});
    setStore({ signUp });
    renderAt("/register");
    fill({ ...complete, email: "keine-adresse" });
    await userEvent.click(button("Registrieren"));
    expect(field("email").validity.typeMismatch).toBe(true);
    expect(signUp).not.toHaveBeenCalled();
    expect(toasts()).toEqual([]);
  });

  it("signs up with the trimmed name and the chosen family, then says so and goes to /login", async () => {
    const signUp = vi.fn(async () => {});
    setStore({ signUp });
    renderAt("/register");
    fill(complete);
    await userEvent.click(screen.getByLabelText("Morventsfamilie"));
    await userEvent.click(await screen.findByText("Kellerwald", { selector: "[cmdk-item]" }));
    expect(screen.getByLabelText("Morventsfamilie").textContent).toBe("Kellerwald");
    await userEvent.click(button("Registrieren"));
    expect(signUp).toHaveBeenCalledWith({
      email: "neu@kellenglanz.test",
      password: "Kellen12",
      displayName: "Neu Mitglied",
      morventFamilyId: "f-2",
    });
    await waitFor(() => expect(where()).toEqual({ path: "/login", action: "PUSH" }));
    expect(toasts()).toEqual([{ type: "success", text: "Dein Konto wurde erfolgreich erstellt." }]);
  });

  it("signs up without a family as none", async () => {
    const signUp = vi.fn(async () => {});
    setStore({ signUp });
    renderAt("/register");
    fill(complete);
    await userEvent.click(button("Registrieren"));
    expect(signUp).toHaveBeenCalledWith(expect.objectContaining({ morventFamilyId: null }));
  });

  it.each([
    { message: "User already registered", text: "Diese E-Mail ist bereits registriert." },
    { message: "Password should be at least 8 characters", text: "Das Passwort muss mindestens 8 Zeichen lang sein." },
    { message: "Signups not allowed for this instance", text: "Registrierung fehlgeschlagen. Bitte versuche es erneut." },
  ])("a refusal with '$message' shows '$text' and keeps every entry", async ({ message, text }) => {
    setStore({
      signUp: vi.fn(async () => {
        throw Object.assign(new Error(message), { status: 422 });
      }),
    });
    renderAt("/register");
    fill(complete);
    await userEvent.click(button("Registrieren"));
    await waitFor(() => expect(toasts()).toEqual([{ type: "error", text }]));
    expect(where().path).toBe("/register");
    expect(Object.keys(complete).map((id) => field(id).value)).toEqual(Object.values(complete));
  });

  it("disables the inputs but not the picker while the sign-up runs", () => {
    setStore({ isLoading: true });
    renderAt("/register");
    for (const id of ["displayName", "email", "password", "confirmPassword"]) expect(field(id).disabled).toBe(true);
    expect((screen.getByLabelText("Morventsfamilie") as HTMLButtonElement).disabled).toBe(false);
    expect(button("Laden").disabled).toBe(true);
  });

  it("after a sign-up that signs in at once, /login passes the new member on to /", async () => {
    const signUp = vi.fn(async () => {
      useSessionStore.setState({ session: { user: { id: "u" } } as never, user: { id: "u" } as never });
    });
    setStore({ signUp });
    renderAt("/register");
    fill(complete);
    await userEvent.click(button("Registrieren"));
    await waitFor(() => expect(where()).toEqual({ path: "/", action: "REPLACE" }));
    expect(toasts()).toEqual([{ type: "success", text: "Dein Konto wurde erfolgreich erstellt." }]);
  });
});

describe("the account forms as they open", () => {
  const RULE = "Mindestens 8 Zeichen, darunter ein Kleinbuchstabe, ein Großbuchstabe und eine Ziffer.";
  /** The hint that describes a field, as a screen reader reads it. */
  const description = (id: string) =>
    (field(id).getAttribute("aria-describedby") ?? "")
      .split(" ")
      .map((hint) => document.getElementById(hint)?.textContent)
      .join(" ");

  it.each([
    { path: "/invite-code", first: "code" },
    { path: "/login", first: "email" },
    { path: "/register", first: "displayName" },
    { path: "/login/forgot-password", first: "email" },
  ])("$path puts the cursor into $first", async ({ path, first }) => {
    renderAt(path);
    await waitFor(() => expect(document.activeElement?.id).toBe(first));
  });

  it.each([
    { path: "/register", signedIn: false, described: "password", plain: ["displayName", "email", "confirmPassword"] },
    { path: "/profile/change-password", signedIn: true, described: "newPassword", plain: ["currentPassword", "confirmPassword"] },
  ])("$path shows the password rule under $described before anything is typed", ({ path, signedIn, described, plain }) => {
    setStore({ signedIn });
    renderAt(path);
    expect(description(described)).toBe(RULE);
    expect(field(described).closest("div")?.textContent).toContain(RULE);
    for (const id of plain) expect(field(id).hasAttribute("aria-describedby")).toBe(false);
    expect(toasts()).toEqual([]);
  });
});
