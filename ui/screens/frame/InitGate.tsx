import { Outlet } from "react-router";
import { useSessionStore } from "@ui/state/session";
import { AppFrame } from "./AppFrame";
import { LoadingScreen } from "./LoadingScreen";

/** Public routes: wait for the session store, then the frame with the routed screen. */
export function InitGate() {
  const isInitialized = useSessionStore((s) => s.isInitialized);
  if (!isInitialized) return <LoadingScreen />;
  return (
    <AppFrame>
      <Outlet />
    </AppFrame>
  );
}
