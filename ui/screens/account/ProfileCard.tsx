import type { ReactNode } from "react";
import { Card } from "@ui/elements";

/** The card of the profile screens: at most 28rem wide, centred in the main area. */
export function ProfileCard({ route, children }: { route: string; children: ReactNode }) {
  return (
    <div data-route={route} className="flex justify-center">
      <Card className="w-full max-w-md">{children}</Card>
    </div>
  );
}
