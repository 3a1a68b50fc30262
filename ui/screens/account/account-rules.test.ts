import { describe, expect, it } from "vitest";
import { BackendError } from "@ui/backend/errors";
import type { TextKey } from "@ui/texts";
import { authErrorText } from "./auth-error-texts";
import { passwordChangeProblem } from "./ChangePasswordScreen";
import { isStrongPassword } from "./is-strong-password";
import { avatarChange } from "./ProfileEditScreen";
import { registrationProblem } from "./RegisterScreen";

describe("isStrongPassword", () => {
  it.each([
    ["Kellen12", true, "8 characters with all three classes"],
    ["aB3aB3aB3aB3", true, "longer"],
    ["Kellen1", false, "7 characters"],
    ["kellen12", false, "no upper-case letter"],
    ["KELLEN12", false, "no lower-case letter"],
    ["Kellenxy", false, "no digit"],
    ["Ärgerlich1", false, "the only upper-case letter carries an umlaut"],
    ["ÄÖÜäöüß1", false, "letters with diacritics count for none"],
    ["KELLENß1", false, "ß is no lower-case letter here"],
    ["Ab1 \u00a0\u00a0\u00a0\u00a0", true, "blanks count as characters"],
    ["Ab1😀😀", false, "5 characters, even though 7 code units"],
    ["Ab1😀😀😀😀😀", true, "8 characters with emoji"],
    ["Ab١٢٣٤٥٦", false, "digits outside 0-9 do not count"],
    ["", false, "empty"],
  ])("%j is %s (%s)", (password, strong) => {
    expect(isStrongPassword(password)).toBe(strong);
  });
});

describe("AuthErrorTexts", () => {
  const error = (message: string) => new BackendError({ message, status: 400 });
  it.each([
    [error("Invalid login credentials"), "E-Mail oder Passwort ist falsch.", "in the table"],
    [error("Email not confirmed"), "E-Mail wurde noch nicht bestätigt.", "in the table"],
    [error("User already registered"), "Diese E-Mail ist bereits registriert.", "in the table"],
    [error("Password should be at least 8 characters"), "Das Passwort muss mindestens 8 Zeichen lang sein.", "in the table"],
    [error("invalid login credentials"), "FALLBACK", "letter case must match"],
    [error("Invalid login credentials."), "FALLBACK", "nothing may follow"],
    [error("TypeError: Failed to fetch"), "FALLBACK", "a network failure"],
    [error("toString"), "FALLBACK", "a name of the object prototype"],
    [{ message: "User already registered" }, "Diese E-Mail ist bereits registriert.", "a plain object with a message"],
    ["Email not confirmed", "E-Mail wurde noch nicht bestätigt.", "a bare text is its own message"],
    [undefined, "FALLBACK", "nothing at all"],
  ])("%o gives %j (%s)", (thrown, text, _why) => {
    const fallback: TextKey = "auth.login.errorGeneric";
    const expected = text === "FALLBACK" ? "Anmeldung fehlgeschlagen. Bitte versuche es erneut." : text;
    expect(authErrorText(thrown, fallback)).toBe(expected);
  });

  it("falls back to the calling form's own text", () => {
    expect(authErrorText(error("Signups not allowed"), "auth.register.errorGeneric")).toBe(
      "Registrierung fehlgeschlagen. Bitte versuche es erneut.",
    );
  });
});

describe("registration checks, in their order", () => {
  it.each([
    [{ displayName: "  ", password: "short", confirmPassword: "other" }, "auth.register.errorDisplayName"],
    [{ displayName: "Anna", password: "Kellen1", confirmPassword: "different" }, "auth.register.errorPasswordMin"],
    [{ displayName: "Anna", password: "kellenxy", confirmPassword: "kellenxy" }, "auth.register.errorPasswordMin"],
    [{ displayName: "Anna", password: "Kellen12", confirmPassword: "Kellen13" }, "auth.register.errorPasswordMismatch"],
    [{ displayName: "Anna", password: "Kellen12", confirmPassword: "Kellen12 " }, "auth.register.errorPasswordMismatch"],
    [{ displayName: " Anna ", password: "Kellen12", confirmPassword: "Kellen12" }, null],
  ])("%o → %s", (entries, problem) => {
    expect(registrationProblem(entries)).toBe(problem);
  });
});

describe("password change checks, in their order", () => {
  it.each([
    [{ currentPassword: "", newPassword: "x", confirmPassword: "y" }, "account.changePassword.errorCurrentPasswordRequired"],
    [{ currentPassword: " ", newPassword: "kellen12", confirmPassword: "kellen12" }, "account.changePassword.errorPasswordMin"],
    [{ currentPassword: "alt", newPassword: "Kellen12", confirmPassword: "Kellen1x" }, "account.changePassword.errorPasswordMismatch"],
    [{ currentPassword: "Kellen12", newPassword: "Kellen12", confirmPassword: "Kellen12" }, null],
  ])("%o → %s", (entries, problem) => {
    expect(passwordChangeProblem(entries)).toBe(problem);
  });
});

describe("what a profile save does with the picture", () => {
  const file = new File(["x"], "me.png", { type: "image/png" });
  it.each([
    ["a chosen file replaces it", file, "blob:local", { avatarFile: file }],
    ["no file and no picture shown removes it", null, null, { avatarFile: null }],
    ["the stored picture shown keeps it", null, "http://host/storage/v1/object/public/avatars/u/avatar.png", {}],
  ])("%s", (_what, chosen, preview, change) => {
    expect(avatarChange(chosen, preview)).toEqual(change);
  });
});
