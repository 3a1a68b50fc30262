import { Link, useNavigate } from "react-router";
import { CircleUserRoundIcon } from "lucide-react";
import { Button, CardContent, CardHeader, MemberAvatar, Separator } from "@ui/elements";
import { useSessionStore } from "@ui/state/session";
import { t } from "@ui/texts";
import "@ui/texts/account";
import { ProfileCard } from "./ProfileCard";

function GuestCard() {
  return (
    <ProfileCard route="/profile">
      <CardHeader className="items-center gap-0 text-center">
        <CircleUserRoundIcon className="mx-auto size-20 text-muted-foreground" strokeWidth={1.25} />
        <p className="mt-3 text-muted-foreground">{t("account.guest.message")}</p>
      </CardHeader>
      <CardContent className="flex flex-col gap-2">
        <Button asChild className="w-full">
          <Link to="/login">{t("account.guest.login")}</Link>
        </Button>
        <p className="text-center text-sm text-muted-foreground">
          {t("account.guest.noAccount")}{" "}
          <Link to="/invite-code" className="text-link underline">
            {t("account.guest.register")}
          </Link>
        </p>
      </CardContent>
    </ProfileCard>
  );
}

function MemberCard() {
  const profile = useSessionStore((s) => s.profile);
  const navigate = useNavigate();

  const signOut = () => {
    // A failed sign-out leaves the member signed in here and shows nothing.
    useSessionStore
      .getState()
      .signOut()
      .then(() => navigate("/login"))
      .catch(() => {});
  };

  return (
    <ProfileCard route="/profile">
      <CardHeader className="items-center gap-0 text-center">
        <MemberAvatar
          name={profile?.display_name || "?"}
          path={profile?.avatar_path ?? null}
          version={profile?.updated_at}
          size="5rem"
          textSize="1.5rem"
          className="mx-auto"
        />
        <h1 data-testid="profile-name" className="mt-3 text-xl font-bold">
          {profile?.display_name ?? ""}
        </h1>
        {profile?.morvent_family && (
          <p data-testid="profile-family" className="text-sm text-muted-foreground">
            {profile.morvent_family.name}
          </p>
        )}
      </CardHeader>
      <CardContent className="flex flex-col gap-2">
        <Button asChild variant="outline" className="w-full justify-start">
          <Link to="/profile/edit">{t("account.editProfile.title")}</Link>
        </Button>
        <Button asChild variant="outline" className="w-full justify-start">
          <Link to="/profile/change-password">{t("account.changePassword.title")}</Link>
        </Button>
        <Separator />
        <Button variant="ghost" className="w-full justify-start" onClick={signOut}>
          {t("auth.logout")}
        </Button>
      </CardContent>
    </ProfileCard>
  );
}

/** The own profile with its links, or a sign-in card for a visitor; follows sign-in and sign-out live. */
export function ProfileScreen() {
  const user = useSessionStore((s) => s.user);
  return user ? <MemberCard /> : <GuestCard />;
}
