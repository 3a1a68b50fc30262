import { Suspense, useRef, useState, type ReactNode } from "react";
import { useNavigate } from "react-router";
import { InfoIcon, KeyRoundIcon, LogOutIcon, PencilIcon, Trash2Icon } from "lucide-react";
import { Menu, MenuContent, MenuItem, MenuSeparator, MenuTrigger } from "@ui/elements";
import { useTakeFocus } from "@ui/elements/deferred";
import { useSessionStore } from "@ui/state/session";
import { t } from "@ui/texts";
import "@ui/texts/account";
import { lazyComponent } from "@ui/screens/lazy-component";
import { refusedOffline } from "@ui/screens/offline";

// The question before an account deletion (and the notification library it
// reports a failure with) is loaded when the member first asks for it.
const DeleteAccountDialog = lazyComponent(() =>
  import("./DeleteAccountDialog").then((m) => m.DeleteAccountDialog),
);

export type AccountMenuProps = {
  /** The trigger: the member's avatar, drawn with these classes. */
  avatar: ReactNode;
  triggerClassName: string;
  /** Open as it is drawn; `keyboard`: opened by a key, so the first entry takes the focus. */
  defaultOpen?: boolean;
  keyboard?: boolean;
  /** The trigger takes the focus as it is drawn. */
  autoFocus?: boolean;
};

/** The signed-in member's avatar in the header with the account menu it opens. */
export function AccountMenu({ avatar, triggerClassName, defaultOpen, keyboard, autoFocus }: AccountMenuProps) {
  const navigate = useNavigate();
  const [deleting, setDeleting] = useState(false);
  // Once asked for, the dialog stays in place, so that it can close as usual.
  const [asked, setAsked] = useState(false);
  const takeFocus = useTakeFocus<HTMLButtonElement>(autoFocus);
  const enterByKey = useRef(Boolean(keyboard && defaultOpen));

  const signOut = () => {
    // Not awaited: a failed sign-out leaves the member signed in and shows nothing.
    useSessionStore
      .getState()
      .signOut()
      .catch(() => {});
  };

  return (
    <>
      <Menu defaultOpen={defaultOpen}>
        <MenuTrigger ref={takeFocus} data-testid="user-menu-trigger" className={triggerClassName}>
          {avatar}
        </MenuTrigger>
        <MenuContent
          align="end"
          className="w-48"
          onFocus={(event) => {
            // Opened by a key before this module was in: the first entry
            // takes the focus, as when the trigger itself is worked by keys.
            if (!enterByKey.current || event.target !== event.currentTarget) return;
            enterByKey.current = false;
            event.currentTarget.querySelector<HTMLElement>('[role="menuitem"]')?.focus();
          }}
        >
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
