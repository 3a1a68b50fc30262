import { act, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { toast } from "sonner";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { BackendError } from "@ui/backend/errors";
import { button, field, fill, renderAt, setStore, shownRoute, shownToasts, where } from "@ui/screens/test-utils";

vi.mock("@ui/backend/instance", () => import("./test-backend"));

beforeEach(() => setStore());
afterEach(() => act(() => void toast.dismiss()));

const refusal = (message: string, status: number, code: string) => new BackendError({ message, status, code });

/** The screen opened, an address given and the code asked for. */
async function atCodeStep(ops: Parameters<typeof setStore>[0] = {}) {
  const requestPasswordRecovery = vi.fn(async () => {});
  const verifyRecoveryCode = vi.fn(async () => {});
  const setRecoveredPassword = vi.fn(async () => {});
  setStore({ requestPasswordRecovery, verifyRecoveryCode, setRecoveredPassword, ...ops });
  renderAt("/login/forgot-password");
  fill({ email: "anna@example.test" });
  await userEvent.click(button("Code senden"));
  await screen.findByText(/Falls zu anna@example.test ein Konto gehört/);
  return { requestPasswordRecovery, verifyRecoveryCode, setRecoveredPassword };
}

const complete = { code: " 123456 ", newPassword: "Vergessen9", confirmPassword: "Vergessen9" };

describe("ForgotPasswordScreen", () => {
  it("is reached from the sign-in screen", async () => {
    renderAt("/login");
    const link = screen.getByRole("link", { name: "Passwort vergessen?" });
    await userEvent.click(link);
    expect(shownRoute()).toBe("/login/forgot-password");
    expect(button("Code senden").disabled).toBe(true);
  });

  it("asks for the code, then signs in with it and sets the new password", async () => {
    const ops = await atCodeStep();
    expect(ops.requestPasswordRecovery).toHaveBeenCalledWith("anna@example.test");
    fill(complete);
    await userEvent.click(button("Passwort speichern"));
    await waitFor(() => expect(where()).toEqual({ path: "/", action: "PUSH" }));
    expect(ops.verifyRecoveryCode).toHaveBeenCalledWith("anna@example.test", " 123456 ");
    expect(ops.setRecoveredPassword).toHaveBeenCalledWith("Vergessen9");
    expect(shownToasts()).toEqual([{ type: "success", text: "Dein Passwort wurde geändert. Du bist jetzt angemeldet." }]);
  });

  it.each([
    { name: "a code of five digits", values: { code: "12345" }, text: "Bitte gib den sechsstelligen Code aus der E-Mail ein." },
    { name: "a code with letters", values: { code: "12a456" }, text: "Bitte gib den sechsstelligen Code aus der E-Mail ein." },
    { name: "a weak password", values: { newPassword: "vergessen9", confirmPassword: "vergessen9" }, text: "Mind. 8 Zeichen, Groß-/Kleinbuchstabe und Zahl." },
    { name: "differing passwords", values: { confirmPassword: "Vergessen8" }, text: "Passwörter stimmen nicht überein." },
  ])("refuses $name with one notification and sends nothing", async ({ values, text }) => {
    const ops = await atCodeStep();
    fill({ ...complete, ...values });
    await userEvent.click(button("Passwort speichern"));
    await waitFor(() => expect(shownToasts()).toEqual([{ type: "error", text }]));
    expect(ops.verifyRecoveryCode).not.toHaveBeenCalled();
    expect(ops.setRecoveredPassword).not.toHaveBeenCalled();
    expect(field("newPassword").value).toBe(values.newPassword ?? complete.newPassword);
  });

  it.each([
    { name: "a wrong or expired code", error: refusal("Token has expired or is invalid", 403, "otp_expired"), text: "Der Code ist falsch oder abgelaufen." },
    { name: "too many tries", error: refusal("Request rate limit reached", 429, "over_request_rate_limit"), text: "Zu viele Versuche. Bitte fordere später einen neuen Code an." },
    { name: "no answer", error: refusal("Failed to fetch", 0, ""), text: "Das Passwort konnte nicht geändert werden. Bitte versuche es erneut." },
  ])("shows $name as one notification and keeps the entries", async ({ error, text }) => {
    const ops = await atCodeStep({ verifyRecoveryCode: vi.fn(async () => Promise.reject(error)) });
    fill(complete);
    await userEvent.click(button("Passwort speichern"));
    await waitFor(() => expect(shownToasts()).toEqual([{ type: "error", text }]));
    expect(ops.setRecoveredPassword).not.toHaveBeenCalled();
    expect(field("code").value).toBe(complete.code);
    expect(button("Passwort speichern").disabled).toBe(false);
    expect(where().path).toBe("/login/forgot-password");
  });

  it("a refused new password is explained, and the next try sends only the password", async () => {
    const setRecoveredPassword = vi
      .fn(async (_password: string) => {})
      .mockRejectedValueOnce(refusal("New password should be different from the old password.", 422, "same_password"));
    const ops = await atCodeStep({ setRecoveredPassword });
    fill(complete);
    await userEvent.click(button("Passwort speichern"));
    await waitFor(() =>
      expect(shownToasts()).toEqual([{ type: "error", text: "Das neue Passwort muss sich von deinem alten unterscheiden." }]),
    );
    expect(field("code").disabled).toBe(true);
    fill({ newPassword: "Anderes9", confirmPassword: "Anderes9" });
    await userEvent.click(button("Passwort speichern"));
    await waitFor(() => expect(where().path).toBe("/"));
    expect(ops.verifyRecoveryCode).toHaveBeenCalledTimes(1);
    expect(setRecoveredPassword.mock.calls).toEqual([["Vergessen9"], ["Anderes9"]]);
  });

  it.each([
    { name: "too soon", error: refusal("For security purposes, you can only request this after 40 seconds.", 429, "over_email_send_rate_limit"), text: "Bitte warte eine Minute, bevor du einen neuen Code anforderst." },
    { name: "without answer", error: refusal("Failed to fetch", 0, ""), text: "Der Code konnte nicht gesendet werden. Bitte versuche es erneut." },
  ])("a request of a code refused $name stays on the address with one notification", async ({ error, text }) => {
    setStore({ requestPasswordRecovery: vi.fn(async () => Promise.reject(error)) });
    renderAt("/login/forgot-password");
    fill({ email: "anna@example.test" });
    await userEvent.click(button("Code senden"));
    await waitFor(() => expect(shownToasts()).toEqual([{ type: "error", text }]));
    expect(field("email").value).toBe("anna@example.test");
    expect(field("code")).toBeNull();
  });

  it("goes back to the address for another code", async () => {
    const ops = await atCodeStep();
    await userEvent.click(button("Andere E-Mail-Adresse oder neuer Code"));
    expect(field("email").value).toBe("anna@example.test");
    await userEvent.click(button("Code senden"));
    expect(ops.requestPasswordRecovery).toHaveBeenCalledTimes(2);
  });
});
