import { useEffect } from "react";
import { useNavigate } from "react-router";
import { useSessionStore } from "@ui/state/session";

const EDITABLE = "input, textarea, [contenteditable]";

/**
 * Cmd/Ctrl+N opens the recipe editor for a signed-in member unless the focus
 * is in a field; Cmd/Ctrl+F moves the focus to the current screen's search
 * field, wherever the focus is. Other keys are left alone.
 */
export function GlobalShortcuts() {
  const navigate = useNavigate();

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (!event.metaKey && !event.ctrlKey) return;
      if (event.key === "n") {
        const focused = document.activeElement;
        if (focused instanceof Element && focused.matches(EDITABLE)) return;
        if (!useSessionStore.getState().user) return;
        event.preventDefault();
        void navigate("/recipes/new");
      } else if (event.key === "f") {
        event.preventDefault();
        document.querySelector<HTMLElement>("[data-search-input]")?.focus();
      }
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [navigate]);

  return null;
}
