import { Suspense, useEffect, useState } from "react";
import { Outlet } from "react-router";
import { t } from "@ui/texts";

/** How long a screen whose code is still loading shows nothing before it says so. */
export const SCREEN_LOADING_DELAY = 400;

/**
 * Shown while a screen's module loads: empty at first, so that the usual
 * load of a few milliseconds does not flash a text, and "Laden..." once it
 * takes longer.
 */
export function ScreenLoading() {
  const [shown, setShown] = useState(false);
  useEffect(() => {
    const timer = setTimeout(() => setShown(true), SCREEN_LOADING_DELAY);
    return () => clearTimeout(timer);
  }, []);
  return (
    <div data-testid="screen-loading" aria-busy="true" className="text-sm text-muted-foreground">
      {shown ? `${t("common.loading")}...` : null}
    </div>
  );
}

/**
 * The routed screen of one route group. The boundary stays while the member
 * moves between the group's routes, and the router moves in transitions,
 * so a screen whose code is still loading keeps the previous one on view
 * until it can be drawn.
 */
export function ScreenArea() {
  return (
    <Suspense fallback={<ScreenLoading />}>
      <Outlet />
    </Suspense>
  );
}
