import { Suspense } from "react";
import { toastIcons } from "@ui/theme/toast-icons";
import { lazyComponent } from "@ui/screens/lazy-component";

// The notification library is not needed to draw the first screen; only the
// screens that raise notifications, and this area, load it.
const Toaster = lazyComponent(() => import("sonner").then((m) => m.Toaster));

/** Lifetime of every notification, in milliseconds. */
export const TOAST_DURATION = 4000;

/**
 * Where every screen's notifications appear: bottom right, at most three
 * visible with the newest in front. The colours of the kinds are in the
 * style sheet; light or dark follows the system.
 */
export function ToastArea() {
  return (
    <Suspense fallback={null}>
      <Toaster
        position="bottom-right"
        offset={24}
        gap={14}
        visibleToasts={3}
        duration={TOAST_DURATION}
        theme="system"
        icons={toastIcons}
        hotkey={["altKey", "KeyT"]}
        customAriaLabel="Notifications"
      />
    </Suspense>
  );
}
