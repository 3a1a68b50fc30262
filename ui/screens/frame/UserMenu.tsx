import { Suspense, useState } from "react";
import { useNavigate } from "react-router";
import { InfoIcon, KeyRoundIcon, LogOutIcon, PencilIcon, Trash2Icon } from "lucide-react";
import { Menu, MenuContent, MenuItem, MenuSeparator, MenuTrigger, MemberAvatar } from "@ui/elements";
import { useSessionStore } from "@ui/state/session";
import { t } from "@ui/texts";
import { lazyComponent } from "@ui/screens/lazyComponent";
import { refusedOffline } from "@ui/screens/offline";

// The question before an account deletion (and the notification library it
// reports a failure with) is loaded when the member first asks for it.
const DeleteAccountDialog = lazyComponent(() =>
  import("@ui/screens/account/DeleteAccountDialog").then((m) => m.DeleteAccountDialog),
);

/** The signed-in member's avatar in the header, opening the account menu. */
export function UserMenu() {
  const profile = useSessionStore((s) => s.profile);
  const navigate = useNavigate();
  const [deleting, setDeleting] = useState(false);
  // Once asked for, the dialog stays in place, so that it can close as usual.
  const [asked, setAsked] = useState(false);
  const name = profile?.display_name || "?";

  const signOut = () => {
    // Not awaited: a failed sign-out leaves the member signed in and shows nothing.
    useSessionStore
      .getState()
      .signOut()
      .catch(() => {});
  };

  return (
    <>
      <Menu>
        <MenuTrigger
          data-testid="user-menu-trigger"
          className="rounded-full outline-none focus-visible:ring-[3px] focus-visible:ring-ring/50"
        >
          <MemberAvatar
            name={name}
            path={profile?.avatar_path ?? null}
            version={profile?.updated_at}
            size="2rem"
            alt={name}
          />
        </MenuTrigger>
        <MenuContent align="end" className="w-48">
          <MenuItem onSelect={() => navigate("/info")}>
            <InfoIcon />
            {t("tabs.info")}
          </MenuItem>
          <MenuSeparator />
          <MenuItem onSelect={() => navigate("/profile/edit")}>
            <PencilIcon />
            {t("account.editProfile.title")}
          </MenuItem>
          <MenuItem onSelect={() => navigate("/profile/change-password")}>
            <KeyRoundIcon />
            {t("account.changePassword.title")}
          </MenuItem>
          <MenuSeparator />
          <MenuItem
            variant="destructive"
            onSelect={() => {
              if (refusedOffline()) return;
              setAsked(true);
              setDeleting(true);
            }}
          >
            <Trash2Icon />
            {t("account.deleteAccount.menuItem")}
          </MenuItem>
          <MenuItem onSelect={signOut}>
            <LogOutIcon />
            {t("auth.logout")}
          </MenuItem>
        </MenuContent>
      </Menu>
      {asked && (
        <Suspense fallback={null}>
          <DeleteAccountDialog open={deleting} onClose={() => setDeleting(false)} />
        </Suspense>
      )}
    </>
  );
}
