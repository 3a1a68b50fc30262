import type { ReactNode } from "react";
import { GlobalShortcuts } from "./GlobalShortcuts";
import { HeaderBar } from "./HeaderBar";
import { OfflineBanner } from "./OfflineBanner";

/**
 * The layout every screen sits in: the sticky header (with the offline
 * notice under it while the service is out of reach) and the main area, both
 * in the centred content column (Tailwind's container steps). On paper it is
 * a plain block, since page breaks are not taken inside flexible boxes.
 */
export function AppFrame({ children }: { children: ReactNode }) {
  return (
    <div className="flex min-h-screen flex-col print:block">
      <GlobalShortcuts />
      <HeaderBar />
      <OfflineBanner />
      <main className="container mx-auto flex-1 px-4 py-6">{children}</main>
    </div>
  );
}
