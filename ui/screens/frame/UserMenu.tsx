import type { KeyboardEvent, PointerEvent } from "react";
import { MemberAvatar } from "@ui/elements";
import { deferredPart, useDeferredPart } from "@ui/elements/deferred";
import { useSessionStore } from "@ui/state/session";

// The menu (its entries, the pop-up and what they open) is a module of its
// own, loaded on the first use of the avatar.
const accountMenu = deferredPart(() => import("./AccountMenu").then((m) => m.AccountMenu));

const TRIGGER_CLASSES = "rounded-full outline-none focus-visible:ring-[3px] focus-visible:ring-ring/50";

/**
 * The signed-in member's avatar in the header, opening the account menu.
 * Until it is first used, the avatar is drawn here as the menu's closed
 * trigger would draw it; a press, an opening key or the focus loads the
 * menu, whose trigger takes its place (and its focus) and opens if asked.
 */
export function UserMenu() {
  const profile = useSessionStore((s) => s.profile);
  const { ready, ask, withdraw, preload } = useDeferredPart(accountMenu);
  const name = profile?.display_name || "?";
  const avatar = (
    <MemberAvatar name={name} path={profile?.avatar_path ?? null} version={profile?.updated_at} size="2rem" alt={name} />
  );
  if (ready) {
    const Menu = ready.part;
    return (
      <Menu
        avatar={avatar}
        triggerClassName={TRIGGER_CLASSES}
        defaultOpen={ready.wish.open}
        keyboard={ready.wish.keyboard}
        autoFocus={ready.wish.focus}
      />
    );
  }

  const onPointerDown = (event: PointerEvent<HTMLButtonElement>) => {
    if (event.button === 0 && !event.ctrlKey) {
      event.preventDefault();
      ask({ open: true });
    }
  };
  const onKeyDown = (event: KeyboardEvent<HTMLButtonElement>) => {
    if (["Enter", " ", "ArrowDown"].includes(event.key)) {
      event.preventDefault();
      ask({ open: true, focus: true, keyboard: true });
    }
  };
  return (
    <button
      type="button"
      aria-haspopup="menu"
      aria-expanded={false}
      data-state="closed"
      data-testid="user-menu-trigger"
      className={TRIGGER_CLASSES}
      onPointerEnter={preload}
      onPointerDown={onPointerDown}
      onKeyDown={onKeyDown}
      onFocus={() => ask({ focus: true })}
      onBlur={() => withdraw({ focus: false })}
    >
      {avatar}
    </button>
  );
}
