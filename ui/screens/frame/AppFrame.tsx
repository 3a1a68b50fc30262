import type { ReactNode } from "react";
import { GlobalShortcuts } from "./GlobalShortcuts";
import { HeaderBar } from "./HeaderBar";

/**
 * The layout every screen sits in: the sticky header and the main area, both
 * in the centred content column (Tailwind's container steps). On paper it is
 * a plain block, since page breaks are not taken inside flexible boxes.
 */
export function AppFrame({ children }: { children: ReactNode }) {
  return (
    <div className="flex min-h-screen flex-col print:block">
      <GlobalShortcuts />
      <HeaderBar />
      <main className="container mx-auto flex-1 px-4 py-6">{children}</main>
    </div>
  );
}
