import { WifiOffIcon } from "lucide-react";
import { useConnectionStore } from "@ui/state";
import { t } from "@ui/texts";

/** While the service is out of reach: a notice that stays under the header, also while the page scrolls; not printed. */
export function OfflineBanner() {
  const online = useConnectionStore((s) => s.online);
  if (online) return null;
  return (
    <div
      role="status"
      data-testid="offline-banner"
      className="sticky top-14 z-30 w-full border-b border-border bg-muted text-sm text-muted-foreground print:hidden"
    >
      <div className="container mx-auto flex h-9 items-center justify-center gap-2 px-4">
        <WifiOffIcon aria-hidden className="size-4" />
        {t("offline.banner")}
      </div>
    </div>
  );
}
