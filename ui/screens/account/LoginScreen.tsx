import { useState, type FormEvent } from "react";
import { Link, Navigate, useNavigate } from "react-router";
import { toast } from "sonner";
import { Button, Card, CardContent, CardHeader, CardTitle, Label, TextField } from "@ui/elements";
import { useSessionStore } from "@ui/state/session";
import { t } from "@ui/texts";

function signInErrorText(error: unknown): string {
  const message = error instanceof Error ? error.message : String(error);
  if (message === "Invalid login credentials") return t("auth.login.errorInvalidCredentials");
  if (message === "Email not confirmed") return t("auth.login.errorEmailNotConfirmed");
  return t("auth.login.errorGeneric");
}

/** Sign-in with e-mail and password; a signed-in member is sent to the start. */
export function LoginScreen() {
  const session = useSessionStore((s) => s.session);
  const isLoading = useSessionStore((s) => s.isLoading);
  const navigate = useNavigate();
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");

  if (session) return <Navigate to="/" replace />;

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    try {
      await useSessionStore.getState().signIn(email, password);
      void navigate("/");
    } catch (error) {
      toast.error(signInErrorText(error));
    }
  };

  return (
    <div data-route="/login" className="flex min-h-[calc(100vh-8rem)] items-center justify-center px-4">
      <Card className="w-full max-w-md">
        <CardHeader className="items-center text-center">
          <img src="/logo-compact.png" alt="Kellenglanz" className="mx-auto mb-4 h-24 w-auto" />
          <CardTitle>{t("auth.login.title")}</CardTitle>
        </CardHeader>
        <CardContent>
          <form className="flex flex-col gap-4" onSubmit={(e) => void submit(e)}>
            <div className="flex flex-col gap-2">
              <Label htmlFor="email">{t("auth.login.emailLabel")}</Label>
              <TextField
                id="email"
                type="email"
                value={email}
                placeholder={t("auth.login.emailPlaceholder")}
                disabled={isLoading}
                onChange={(e) => setEmail(e.target.value)}
              />
            </div>
            <div className="flex flex-col gap-2">
              <Label htmlFor="password">{t("auth.login.passwordLabel")}</Label>
              <TextField
                id="password"
                type="password"
                value={password}
                placeholder={t("auth.login.passwordPlaceholder")}
                disabled={isLoading}
                onChange={(e) => setPassword(e.target.value)}
              />
            </div>
            <Button type="submit" className="w-full" disabled={isLoading || !email || !password}>
              {isLoading ? t("common.loading") : t("auth.login.submit")}
            </Button>
          </form>
          <p className="mt-4 text-center text-sm text-muted-foreground">
            {t("auth.login.noAccount")}{" "}
            <Link to="/invite-code" className="text-link hover:underline">
              {t("auth.login.register")}
            </Link>
          </p>
        </CardContent>
      </Card>
    </div>
  );
}
