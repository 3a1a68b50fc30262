import { useMemo, useState, type FormEvent } from "react";
import { useNavigate } from "react-router";
import { toast } from "sonner";
import { Button } from "@ui/elements";
import { useSessionStore } from "@ui/state/session";
import { t, type TextKey } from "@ui/texts";
import "@ui/texts/account";
import { AuthCard } from "./AuthCard";
import { authErrorText } from "./auth-error-texts";
import { isStrongPassword } from "./is-strong-password";
import { FieldRow, LabeledField, useTextFields } from "./LabeledField";
import { useMorventFamiliesLoader } from "./morvent-families-loader";
import { MorventFamilyPicker } from "./MorventFamilyPicker";

type Registration = { displayName: string; password: string; confirmPassword: string };

/** What is wrong with the entries, first failing check first; null when they may be sent. */
export function registrationProblem({ displayName, password, confirmPassword }: Registration): TextKey | null {
  if (displayName.trim() === "") return "auth.register.errorDisplayName";
  if (!isStrongPassword(password)) return "auth.register.errorPasswordMin";
  if (password !== confirmPassword) return "auth.register.errorPasswordMismatch";
  return null;
}

/**
 * Creates the account: display name, e-mail, password twice and, if wanted,
 * the Morvent family. Reached from the invitation code; leads to sign-in.
 */
export function RegisterScreen() {
  const isLoading = useSessionStore((s) => s.isLoading);
  const navigate = useNavigate();
  const { families } = useMorventFamiliesLoader();
  const options = useMemo(() => families.map((f) => ({ value: f.id, label: f.name })), [families]);
  const { values, bind } = useTextFields({ displayName: "", email: "", password: "", confirmPassword: "" });
  const { displayName, email, password, confirmPassword } = values;
  const [familyId, setFamilyId] = useState<string | null>(null);

  const incomplete = displayName.trim() === "" || email === "" || password === "" || confirmPassword === "";

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const problem = registrationProblem({ displayName, password, confirmPassword });
    if (problem) {
      toast.error(t(problem));
      return;
    }
    try {
      await useSessionStore
        .getState()
        .signUp({ email, password, displayName: displayName.trim(), morventFamilyId: familyId });
      toast.success(t("auth.register.successMessage"));
      void navigate("/login");
    } catch (error) {
      toast.error(authErrorText(error, "auth.register.errorGeneric"));
    }
  };

  return (
    <AuthCard
      route="/register"
      title={t("auth.register.title")}
      footer={{ text: t("auth.invite.alreadyRegistered"), linkText: t("auth.invite.toLogin"), to: "/login" }}
      roomy
    >
      <form className="flex flex-col gap-4" onSubmit={(e) => void submit(e)}>
        <LabeledField
          {...bind("displayName")}
          autoFocus
          label={t("auth.register.displayNameLabel")}
          placeholder={t("auth.register.displayNamePlaceholder")}
          disabled={isLoading}
        />
        <LabeledField
          {...bind("email", "email")}
          label={t("auth.register.emailLabel")}
          placeholder={t("auth.register.emailPlaceholder")}
          disabled={isLoading}
        />
        <LabeledField
          {...bind("password", "password")}
          label={t("auth.register.passwordLabel")}
          placeholder={t("auth.register.passwordPlaceholder")}
          hint={t("auth.passwordRule")}
          disabled={isLoading}
        />
        <LabeledField
          {...bind("confirmPassword", "password")}
          label={t("auth.register.confirmPasswordLabel")}
          placeholder={t("auth.register.confirmPasswordPlaceholder")}
          disabled={isLoading}
        />
        <FieldRow htmlFor="morventFamily" label={t("auth.register.morventFamilyLabel")}>
          <MorventFamilyPicker
            id="morventFamily"
            options={options}
            value={familyId}
            onChange={setFamilyId}
            placeholder={t("auth.register.morventFamilyPlaceholder")}
          />
        </FieldRow>
        <Button type="submit" className="w-full" disabled={isLoading || incomplete}>
          {isLoading ? t("common.loading") : t("auth.register.submit")}
        </Button>
      </form>
    </AuthCard>
  );
}
