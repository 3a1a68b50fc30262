import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./theme/index.css";
import { AppRoot } from "./screens/frame/AppRoot";
import { loadEveryDeferredPart } from "./elements/deferred";
import { preloadScreenAt } from "./screens/routes";
import { useRecipeStore } from "./state/recipes";

const root = document.getElementById("root");
if (root) {
  // The start page's list is asked for now, while the frame is drawn and the
  // session restored, not once the browser has been drawn; the browser then
  // waits for this read instead of sending its own.
  if (location.pathname === "/") void useRecipeStore.getState().fetchRecipes({ ahead: true }).catch(() => {});
  const draw = () =>
    createRoot(root).render(
      <StrictMode>
        <AppRoot />
      </StrictMode>,
    );
  // A start on another screen's address waits for that screen's module (a
  // few milliseconds from the program's own files), so frame and screen
  // appear together; the other screens' modules follow once the first
  // screen is up, so that moving to them does not wait either.
  preloadScreenAt(location.pathname).then(draw, draw);
  setTimeout(() => void loadEveryDeferredPart().catch(() => {}), 2000);
}
