import type { ReactNode } from "react";

/** Stand-in for a screen that is not built yet: shows the route it serves. */
export function ScreenPlaceholder({ route, children }: { route: string; children?: ReactNode }) {
  return (
    <div data-testid="screen-placeholder" data-route={route} className="text-sm text-muted-foreground">
      <p>{route}</p>
      {children}
    </div>
  );
}
