import { useState, type FormEvent } from "react";
import { useNavigate } from "react-router";
import { toast } from "sonner";
import { Button, CardContent, CardHeader, CardTitle } from "@ui/elements";
import { EscapeGoesBack } from "@ui/screens/EscapeGoesBack";
import { refusedOffline } from "@ui/screens/offline";
import { useSessionStore, WRONG_PASSWORD } from "@ui/state/session";
import { t, type TextKey } from "@ui/texts";
import "@ui/texts/account";
import { isStrongPassword } from "./is-strong-password";
import { LabeledField, useTextFields } from "./LabeledField";
import { ProfileCard } from "./ProfileCard";

type PasswordChange = { currentPassword: string; newPassword: string; confirmPassword: string };

/** What is wrong with the entries, first failing check first; null when they may be sent. Nothing is trimmed. */
export function passwordChangeProblem({ currentPassword, newPassword, confirmPassword }: PasswordChange): TextKey | null {
  if (currentPassword === "") return "account.changePassword.errorCurrentPasswordRequired";
  if (!isStrongPassword(newPassword)) return "account.changePassword.errorPasswordMin";
  if (newPassword !== confirmPassword) return "account.changePassword.errorPasswordMismatch";
  return null;
}

function failureText(error: unknown): TextKey {
  return error instanceof Error && error.message === WRONG_PASSWORD
    ? "account.changePassword.errorCurrentPasswordWrong"
    : "account.changePassword.errorChangeFailed";
}

/** A new password for the signed-in member, confirmed by the current one. */
export function ChangePasswordScreen() {
  const navigate = useNavigate();
  const { values: fields, bind, reset } = useTextFields({ currentPassword: "", newPassword: "", confirmPassword: "" });
  const [busy, setBusy] = useState(false);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (refusedOffline()) return;
    const problem = passwordChangeProblem(fields);
    if (problem) {
      toast.error(t(problem));
      return;
    }
    setBusy(true);
    try {
      await useSessionStore.getState().updatePassword(fields.currentPassword, fields.newPassword);
      toast.success(t("account.changePassword.successMessage"));
      reset();
    } catch (error) {
      toast.error(t(failureText(error)));
    } finally {
      setBusy(false);
    }
  };

  return (
    <ProfileCard route="/profile/change-password">
      <EscapeGoesBack />
      <CardHeader>
        <CardTitle as="h1">{t("account.changePassword.title")}</CardTitle>
      </CardHeader>
      <CardContent>
        <form className="flex flex-col gap-4" onSubmit={(e) => void submit(e)}>
          <LabeledField
            {...bind("currentPassword", "password")}
            label={t("account.changePassword.currentPasswordLabel")}
            placeholder={t("account.changePassword.currentPasswordPlaceholder")}
          />
          <LabeledField
            {...bind("newPassword", "password")}
            label={t("account.changePassword.newPasswordLabel")}
            placeholder={t("account.changePassword.newPasswordPlaceholder")}
            hint={t("auth.passwordRule")}
          />
          <LabeledField
            {...bind("confirmPassword", "password")}
            label={t("account.changePassword.confirmPasswordLabel")}
            placeholder={t("account.changePassword.confirmPasswordPlaceholder")}
          />
          <div className="flex items-center justify-between">
            <Button variant="outline" onClick={() => void navigate(-1)}>
              {t("common.cancel")}
            </Button>
            <Button type="submit" disabled={busy}>
              {busy ? t("common.loading") : t("account.changePassword.submit")}
            </Button>
          </div>
        </form>
      </CardContent>
    </ProfileCard>
  );
}
