import { useEffect } from "react";
import { useNavigate } from "react-router";
import { useSessionStore } from "@ui/state/session";
import { SHELL_COMMANDS } from "./shell-commands";

// A field whose text a new recipe would throw away; the search field is none.
const EDITABLE = "input:not([data-search-input]), textarea, [contenteditable]";

/**
 * Cmd/Ctrl+N and the menu's "Neues Rezept" open the recipe editor for a
 * signed-in member unless the focus is in a field other than the search
 * field; Cmd/Ctrl+F moves the focus to the current screen's search field,
 * wherever the focus is. The menu's "Drucken…" presses the screen's print
 * button (`data-print`) when it has an enabled one, "Info" shows /info.
 * Other keys are left alone.
 */
export function GlobalShortcuts() {
  const navigate = useNavigate();

  useEffect(() => {
    const newRecipe = () => {
      const focused = document.activeElement;
      if (focused instanceof Element && focused.matches(EDITABLE)) return false;
      if (!useSessionStore.getState().user) return false;
      void navigate("/recipes/new");
      return true;
    };
    const onKeyDown = (event: KeyboardEvent) => {
      if (!event.metaKey && !event.ctrlKey) return;
      if (event.key === "n") {
        if (newRecipe()) event.preventDefault();
      } else if (event.key === "f") {
        event.preventDefault();
        document.querySelector<HTMLElement>("[data-search-input]")?.focus();
      }
    };
    const print = () => document.querySelector<HTMLButtonElement>("main [data-print]:not(:disabled)")?.click();
    const info = () => void navigate("/info");
    window.addEventListener("keydown", onKeyDown);
    window.addEventListener(SHELL_COMMANDS.newRecipe, newRecipe);
    window.addEventListener(SHELL_COMMANDS.print, print);
    window.addEventListener(SHELL_COMMANDS.info, info);
    return () => {
      window.removeEventListener("keydown", onKeyDown);
      window.removeEventListener(SHELL_COMMANDS.newRecipe, newRecipe);
      window.removeEventListener(SHELL_COMMANDS.print, print);
      window.removeEventListener(SHELL_COMMANDS.info, info);
    };
  }, [navigate]);

  return null;
}
