import { useState, type FormEvent } from "react";
import { useNavigate } from "react-router";
import { toast } from "sonner";
import { Button } from "@ui/elements";
import { useSessionStore } from "@ui/state/session";
import { t, type TextKey } from "@ui/texts";
import "@ui/texts/account";
import { AuthCard } from "./AuthCard";
import { AuthErrorTexts } from "./auth-error-texts";
import { isStrongPassword } from "./is-strong-password";
import { LabeledField, useTextFields } from "./LabeledField";

type Refusal = { code?: unknown; status?: unknown; message?: unknown };

function refusalOf(error: unknown): Refusal {
  return typeof error === "object" && error !== null ? (error as Refusal) : {};
}

/** The text for a refused request of a code. */
export function sendErrorKey(error: unknown): TextKey {
  const { code, status } = refusalOf(error);
  if (code === "over_email_send_rate_limit" || status === 429) return "auth.forgotPassword.errorSendTooSoon";
  return "auth.forgotPassword.errorSendFailed";
}

/** The text for a refused code. */
export function verifyErrorKey(error: unknown): TextKey {
  const { code, status } = refusalOf(error);
  if (code === "over_request_rate_limit" || status === 429) return "auth.forgotPassword.errorTooManyTries";
  if (code === "otp_expired" || status === 403) return "auth.forgotPassword.errorCodeInvalid";
  return "auth.forgotPassword.errorResetFailed";
}

/** The text for a refused new password. */
export function newPasswordErrorKey(error: unknown): TextKey {
  const { code, message } = refusalOf(error);
  if (code === "same_password") return "auth.forgotPassword.errorSamePassword";
  return (typeof message === "string" && AuthErrorTexts.get(message)) || "auth.forgotPassword.errorResetFailed";
}

/** What is wrong with the code and the new password, first failing check first; null when they may be sent. */
export function resetProblem({ code, password, confirmPassword }: { code: string; password: string; confirmPassword: string }): TextKey | null {
  if (!/^\d{6}$/.test(code.trim())) return "auth.forgotPassword.errorCodeFormat";
  if (!isStrongPassword(password)) return "auth.register.errorPasswordMin";
  if (password !== confirmPassword) return "auth.register.errorPasswordMismatch";
  return null;
}

/**
 * A forgotten password: the member gives the e-mail address, the service
 * mails a six-digit code, and the code with a new password signs the member
 * in. The code is checked before the new password is sent; should the new
 * password be refused after that, another try sends only the password.
 */
export function ForgotPasswordScreen() {
  const navigate = useNavigate();
  const { values, bind } = useTextFields({ email: "", code: "", newPassword: "", confirmPassword: "" });
  const { email, code, newPassword, confirmPassword } = values;
  const [step, setStep] = useState<"email" | "code">("email");
  const [sentTo, setSentTo] = useState("");
  const [busy, setBusy] = useState(false);
  // Set once the code was accepted: the member is then signed in by it.
  const [verified, setVerified] = useState(false);

  const requestCode = async (event: FormEvent) => {
    event.preventDefault();
    setBusy(true);
    try {
      await useSessionStore.getState().requestPasswordRecovery(email);
      setSentTo(email);
      setStep("code");
    } catch (error) {
      toast.error(t(sendErrorKey(error)));
    } finally {
      setBusy(false);
    }
  };

  const reset = async (event: FormEvent) => {
    event.preventDefault();
    const problem = resetProblem({ code, password: newPassword, confirmPassword });
    if (problem && !(verified && problem === "auth.forgotPassword.errorCodeFormat")) {
      toast.error(t(problem));
      return;
    }
    setBusy(true);
    const store = useSessionStore.getState();
    try {
      if (!verified) {
        try {
          await store.verifyRecoveryCode(sentTo, code);
        } catch (error) {
          toast.error(t(verifyErrorKey(error)));
          return;
        }
        setVerified(true);
      }
      try {
        await store.setRecoveredPassword(newPassword);
      } catch (error) {
        toast.error(t(newPasswordErrorKey(error)));
        return;
      }
      toast.success(t("auth.forgotPassword.successMessage"));
      void navigate("/");
    } finally {
      setBusy(false);
    }
  };

  const footer = { text: t("auth.forgotPassword.remembered"), linkText: t("auth.forgotPassword.toLogin"), to: "/login" };

  if (step === "email") {
    return (
      <AuthCard route="/login/forgot-password" title={t("auth.forgotPassword.title")} footer={footer}>
        <form className="flex flex-col gap-4" onSubmit={(e) => void requestCode(e)}>
          <p className="text-sm text-muted-foreground">{t("auth.forgotPassword.intro")}</p>
          <LabeledField
            {...bind("email", "email")}
            autoFocus
            label={t("auth.forgotPassword.emailLabel")}
            placeholder={t("auth.forgotPassword.emailPlaceholder")}
            disabled={busy}
            autoComplete="email"
          />
          <Button type="submit" className="w-full" disabled={busy || email.trim() === ""}>
            {busy ? t("common.loading") : t("auth.forgotPassword.sendCode")}
          </Button>
        </form>
      </AuthCard>
    );
  }

  return (
    <AuthCard route="/login/forgot-password" title={t("auth.forgotPassword.title")} footer={footer}>
      <form className="flex flex-col gap-4" onSubmit={(e) => void reset(e)}>
        <p className="text-sm text-muted-foreground" role="status">
          {t("auth.forgotPassword.codeSent", { email: sentTo })}
        </p>
        <LabeledField
          {...bind("code")}
          autoFocus
          label={t("auth.forgotPassword.codeLabel")}
          placeholder={t("auth.forgotPassword.codePlaceholder")}
          disabled={busy || verified}
          inputMode="numeric"
          autoComplete="one-time-code"
          maxLength={12}
        />
        <LabeledField
          {...bind("newPassword", "password")}
          label={t("auth.forgotPassword.newPasswordLabel")}
          placeholder={t("auth.forgotPassword.newPasswordPlaceholder")}
          hint={t("auth.passwordRule")}
          disabled={busy}
          autoComplete="new-password"
        />
        <LabeledField
          {...bind("confirmPassword", "password")}
          label={t("auth.forgotPassword.confirmPasswordLabel")}
          placeholder={t("auth.forgotPassword.confirmPasswordPlaceholder")}
          disabled={busy}
          autoComplete="new-password"
        />
        <Button
          type="submit"
          className="w-full"
          disabled={busy || (!verified && code.trim() === "") || newPassword === "" || confirmPassword === ""}
        >
          {busy ? t("common.loading") : t("auth.forgotPassword.submit")}
        </Button>
        {!verified && (
          <Button type="button" variant="ghost" className="w-full" disabled={busy} onClick={() => setStep("email")}>
            {t("auth.forgotPassword.otherEmail")}
          </Button>
        )}
      </form>
    </AuthCard>
  );
}
