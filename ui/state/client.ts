// What the stores need of the backend client. The application-wide stores
// are bound to the one real client; tests hand a fake to the factories.
import type { BackendClient } from "@ui/backend/client";

export type StoreClient = Pick<BackendClient, "from" | "rpc" | "auth" | "storage">;

/** The current time as the service expects it in `updated_at`: UTC with milliseconds and "Z". */
export function nowIso(): string {
  return new Date().toISOString();
}
