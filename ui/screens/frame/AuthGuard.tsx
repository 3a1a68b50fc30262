import { Navigate, Outlet } from "react-router";
import { useSessionStore } from "@ui/state/session";
import { AppFrame } from "./AppFrame";
import { LoadingScreen } from "./LoadingScreen";

/**
 * Member-only routes. Visitors go to /login as a new history entry, so that
 * stepping back from there lands here again and is sent on once more. The
 * guard follows the store, so signing out on a member-only screen leaves it
 * at once.
 */
export function AuthGuard() {
  const isInitialized = useSessionStore((s) => s.isInitialized);
  const session = useSessionStore((s) => s.session);
  if (!isInitialized) return <LoadingScreen />;
  if (!session) return <Navigate to="/login" />;
  return (
    <AppFrame>
      <Outlet />
    </AppFrame>
  );
}
