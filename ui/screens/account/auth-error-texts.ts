import { t, type TextKey } from "@ui/texts";
import "@ui/texts/account";

/**
 * Messages of the authentication service that the sign-in and registration
 * forms explain in their own words. A message must match exactly.
 */
export const AuthErrorTexts: ReadonlyMap<string, TextKey> = new Map<string, TextKey>([
  ["Invalid login credentials", "auth.login.errorInvalidCredentials"],
  ["Email not confirmed", "auth.login.errorEmailNotConfirmed"],
  ["User already registered", "auth.register.errorEmailTaken"],
  ["Password should be at least 8 characters", "auth.register.errorPasswordLength"],
]);

/** The error's `message`, or its text form when it carries none. */
function messageOf(error: unknown): string {
  if (typeof error === "object" && error !== null && "message" in error && typeof error.message === "string") {
    return error.message;
  }
  return String(error);
}

/** The text to show for a failed sign-in or sign-up: the table's, else the form's own fallback. */
export function authErrorText(error: unknown, fallback: TextKey): string {
  return t(AuthErrorTexts.get(messageOf(error)) ?? fallback);
}
