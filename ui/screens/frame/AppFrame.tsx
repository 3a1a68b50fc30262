import type { ReactNode } from "react";
import { GlobalShortcuts } from "./GlobalShortcuts";
import { HeaderBar } from "./HeaderBar";

/**
 * The layout every screen sits in: the sticky header and the main area, both
 * in the centred content column (Tailwind's container steps).
 */
export function AppFrame({ children }: { children: ReactNode }) {
  return (
    <div className="flex min-h-screen flex-col">
      <GlobalShortcuts />
      <HeaderBar />
      <main className="container mx-auto flex-1 px-4 py-6">{children}</main>
    </div>
  );
}
