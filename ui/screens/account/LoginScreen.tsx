import { useRef, type FormEvent } from "react";
import { Link, Navigate, useNavigate } from "react-router";
import { toast } from "sonner";
import { Button } from "@ui/elements";
import { useSessionStore } from "@ui/state/session";
import { t } from "@ui/texts";
import "@ui/texts/account";
import { AuthCard } from "./AuthCard";
import { authErrorText } from "./auth-error-texts";
import { LabeledField, useTextFields } from "./LabeledField";

/** Sign-in with e-mail and password; a signed-in member is sent on to the start. */
export function LoginScreen() {
  const session = useSessionStore((s) => s.session);
  const isLoading = useSessionStore((s) => s.isLoading);
  const navigate = useNavigate();
  const { values, bind } = useTextFields({ email: "", password: "" });
  const { email, password } = values;
  // The session of our own sign-in arrives before the sign-in call returns;
  // the screen then goes to / itself, as a new history entry, instead of
  // replacing /login as it does for a member who was signed in already.
  const signingIn = useRef(false);

  if (session) return signingIn.current ? null : <Navigate to="/" replace />;

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    signingIn.current = true;
    try {
      await useSessionStore.getState().signIn(email, password);
      void navigate("/");
    } catch (error) {
      toast.error(authErrorText(error, "auth.login.errorGeneric"));
    } finally {
      signingIn.current = false;
    }
  };

  return (
    <AuthCard
      route="/login"
      title={t("auth.login.title")}
      footer={{ text: t("auth.login.noAccount"), linkText: t("auth.login.register"), to: "/invite-code" }}
    >
      <form className="flex flex-col gap-4" onSubmit={(e) => void submit(e)}>
        <LabeledField
          {...bind("email", "email")}
          autoFocus
          label={t("auth.login.emailLabel")}
          placeholder={t("auth.login.emailPlaceholder")}
          disabled={isLoading}
        />
        <LabeledField
          {...bind("password", "password")}
          label={t("auth.login.passwordLabel")}
          placeholder={t("auth.login.passwordPlaceholder")}
          disabled={isLoading}
        />
        <Link to="/login/forgot-password" className="-mt-2 self-end text-sm text-link hover:underline">
          {t("auth.login.forgotPassword")}
        </Link>
        <Button type="submit" className="w-full" disabled={isLoading || email === "" || password === ""}>
          {isLoading ? t("common.loading") : t("auth.login.submit")}
        </Button>
      </form>
    </AuthCard>
  );
}
