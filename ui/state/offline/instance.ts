// The application's connection state and offline copy. The connection
// follows the backend client's reports and the web view's network signals,
// and asks the service's health address while it is out of reach; the copy
// lives in the web view's IndexedDB (where there is none, as in unit tests,
// nothing is kept).
import { endpointsFor } from "@ui/backend/endpoints";
import { reachability } from "@ui/backend/reachability";
import { publicRecipeImageUrl } from "@ui/backend/storage";
import { settings } from "@ui/settings";
import { createConnectionStore, followNetworkSignals, type ConnectionStoreHook } from "./connection";
import { createOfflineCopy, type OfflineCopy } from "./copy";
import type { OfflineSupport } from "./reads";
import { indexedDbCopyStorage } from "./storage";

const healthUrl = `${endpointsFor(settings.projectUrl).auth}/health`;

/** Whether the service answers at all: any answer counts, whatever it says. */
async function serviceAnswers(): Promise<boolean> {
  try {
    await fetch(healthUrl, { headers: { apikey: settings.publishableKey }, cache: "no-store" });
    return true;
  } catch {
    return false;
  }
}

async function fetchPhoto(path: string): Promise<Blob> {
  const response = await fetch(publicRecipeImageUrl(path));
  if (!response.ok) throw new Error(`HTTP ${response.status}`);
  return response.blob();
}

export const useConnectionStore: ConnectionStoreHook = createConnectionStore({ probe: serviceAnswers });

reachability.listen((answered) => {
  const connection = useConnectionStore.getState();
  if (answered) connection.reachable();
  else connection.unreachable();
});
if (typeof window !== "undefined") followNetworkSignals(useConnectionStore, window);

export const offlineCopy: OfflineCopy | null =
  typeof indexedDB === "undefined" ? null : createOfflineCopy(indexedDbCopyStorage(indexedDB, { page: window }), { fetchPhoto });

/** What the application's stores are handed. */
export const appOffline: OfflineSupport = { connection: useConnectionStore, copy: offlineCopy };
