import { useState, type FormEvent } from "react";
import { useNavigate } from "react-router";
import { toast } from "sonner";
import { Button } from "@ui/elements";
import { useSessionStore } from "@ui/state/session";
import { t } from "@ui/texts";
import "@ui/texts/account";
import { AuthCard } from "./AuthCard";
import { LabeledField } from "./LabeledField";

/**
 * The way in for a prospective member: an active invitation code leads on to
 * the registration. The session store keeps the code, and the sign-up
 * carries it (the service refuses sign-ups without a valid one).
 */
export function InviteCodeScreen() {
  const navigate = useNavigate();
  const [code, setCode] = useState("");
  const [checking, setChecking] = useState(false);
  const blank = code.trim() === "";

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (blank) return;
    setChecking(true);
    try {
      if (await useSessionStore.getState().validateInviteCode(code)) void navigate("/register");
      else toast.error(t("auth.invite.invalidCode"));
    } catch {
      toast.error(t("auth.invite.checkFailed"));
    } finally {
      setChecking(false);
    }
  };

  return (
    <AuthCard
      route="/invite-code"
      title={t("auth.invite.title")}
      footer={{ text: t("auth.invite.alreadyRegistered"), linkText: t("auth.invite.toLogin"), to: "/login" }}
    >
      <form className="flex flex-col gap-4" onSubmit={(e) => void submit(e)}>
        <LabeledField
          id="code"
          autoFocus
          label={t("auth.invite.label")}
          value={code}
          placeholder={t("auth.invite.placeholder")}
          disabled={checking}
          onChange={(e) => setCode(e.target.value)}
        />
        <Button type="submit" className="w-full" disabled={checking || blank}>
          {checking ? t("common.loading") : t("auth.invite.submit")}
        </Button>
      </form>
    </AuthCard>
  );
}
