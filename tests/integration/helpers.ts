// Shared set-up of the integration tests: clients on the real emulator with
// an in-memory local storage, and throw-away members.
import { createBackendClient, type BackendClient } from "@ui/backend/client";
import { SessionLock } from "@ui/backend/lock";
import { createMemoryStorage, type MemoryStorage } from "@ui/backend/testing";
import { loadBuildSettings } from "@ui/settings/load";

export const EMULATOR_URL = process.env.KG_EMULATOR_URL ?? "";
export const hasEmulator = EMULATOR_URL !== "";

/** The key the emulator expects (its default unless the build says otherwise). */
export const PUBLISHABLE_KEY = loadBuildSettings(process.env.KELLENGLANZ_SETTINGS_FILE).publishableKey;

export const ANNA = { email: "anna@kellenglanz.test", password: "KellenDemo1", id: "a0000000-0000-4000-8000-000000000001", name: "Anna Beispiel" };

export interface LiveClient {
  client: BackendClient;
  storage: MemoryStorage;
  errors: unknown[][];
}

const open: BackendClient[] = [];

export function liveClient(url = EMULATOR_URL, storage: MemoryStorage = createMemoryStorage()): LiveClient {
  const errors: unknown[][] = [];
  const client = createBackendClient({
    projectUrl: url,
    publishableKey: PUBLISHABLE_KEY,
    clientInfo: "kellenglanz-integration/1.0.0",
    storage,
    lock: new SessionLock(`lock:integration-${open.length}`),
    console: { error: (...args: unknown[]) => void errors.push(args), warn: () => {} },
  });
  open.push(client);
  return { client, storage, errors };
}

export function disposeClients(): void {
  for (const client of open.splice(0)) client.dispose();
}

export function uniqueEmail(tag: string): string {
  return `it-${tag}-${Date.now()}-${Math.random().toString(36).slice(2, 8)}@kellenglanz.test`;
}

export const STRONG_PASSWORD = "Integration1";

/** The demo data's active invitation code, which every sign-up must carry. */
export const INVITATION_CODE = "MORVENT2026";

/** Signs a new member up (the emulator confirms at once) and returns the signed-in client. */
export async function newMember(tag: string, displayName = "Test Mitglied"): Promise<LiveClient & { id: string; email: string }> {
  const live = liveClient();
  const email = uniqueEmail(tag);
  const { data, error } = await live.client.auth.signUp({
    email,
    password: STRONG_PASSWORD,
    data: { display_name: displayName, morvent_family_id: null, invitation_code: INVITATION_CODE },
  });
  if (error || !data.session || !data.user) throw new Error(`sign-up failed: ${error?.message ?? "no session"}`);
  return { ...live, id: data.user.id, email };
}

/** A 1×1 PNG. */
export const TINY_PNG = Uint8Array.from(
  atob("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=="),
  (c) => c.charCodeAt(0),
);
