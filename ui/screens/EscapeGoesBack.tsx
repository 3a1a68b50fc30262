import { useEffect } from "react";
import { useNavigate } from "react-router";

/**
 * Pop-ups that take Escape for themselves: dialogs, popovers (their content
 * is a dialog), drop-down menus and the lists of drop-down selections; one
 * that is closing (still drawn for its exit animation) no longer counts. A
 * tooltip does not count: Escape with a tooltip showing still goes back.
 */
const OPEN_POPUP = ["dialog", "alertdialog", "menu", "listbox"]
  .map((role) => `[role="${role}"]:not([data-state="closed"])`)
  .join(", ");

/**
 * Escape anywhere in the window goes one step back in the history while the
 * screen that draws this is shown, unless a pop-up is open, which then
 * closes on its own. The key is looked at before any pop-up handles it, so a
 * pop-up that closes on this very key press still counts as open.
 */
export function EscapeGoesBack() {
  const navigate = useNavigate();

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || event.defaultPrevented) return;
      if (document.querySelector(OPEN_POPUP)) return;
      event.preventDefault();
      void navigate(-1);
    };
    window.addEventListener("keydown", onKeyDown, { capture: true });
    return () => window.removeEventListener("keydown", onKeyDown, { capture: true });
  }, [navigate]);

  return null;
}
