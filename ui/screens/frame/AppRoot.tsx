import { useEffect } from "react";
import { BrowserRouter } from "react-router";
import { TooltipProvider } from "@ui/elements";
import { rereadOnReconnect } from "@ui/state/reconnect";
import { useSessionStore } from "@ui/state/session";
import { ErrorScreen } from "./ErrorScreen";
import { AppRoutes } from "@ui/screens/routes";
import { ToastArea } from "./ToastArea";

/**
 * The root of the interface: starts the session watch (and the reading again
 * when a lost connection comes back) once and ends it when removed; tooltips
 * without delay around the error screen, which holds the router with the
 * routes and the notification area.
 */
export function AppRoot() {
  useEffect(() => useSessionStore.getState().initialize(), []);
  useEffect(() => rereadOnReconnect(), []);

  return (
    <TooltipProvider delayDuration={0}>
      <ErrorScreen>
        <BrowserRouter>
          <AppRoutes />
          <ToastArea />
        </BrowserRouter>
      </ErrorScreen>
    </TooltipProvider>
  );
}
