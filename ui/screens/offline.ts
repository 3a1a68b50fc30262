import { useConnectionStore } from "@ui/state";
import { t } from "@ui/texts";

/**
 * For every action that would write: while the service is out of reach it
 * tells the member at once that this can't be done offline and gives true;
 * the caller then changes and sends nothing (nothing is queued).
 *
 * The notification library is loaded on demand, so that screens of the
 * first script can use this without taking the library into it.
 */
export function refusedOffline(): boolean {
  if (useConnectionStore.getState().online) return false;
  void import("sonner").then(({ toast }) => toast.error(t("offline.actionUnavailable")));
  return true;
}
