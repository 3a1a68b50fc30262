// Shared set-up of the integration tests: clients on the real emulator with
// an in-memory local storage, and throw-away members.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { beforeAll } from "vitest";
import { createBackendClient, type BackendClient } from "@ui/backend/client";
import { SessionLock } from "@ui/backend/lock";
import { createMemoryStorage, type MemoryStorage } from "@ui/backend/testing";
import { loadBuildSettings } from "@ui/settings/load";
import { INVITATION_CODE } from "../emulator/helpers.mjs";

export const EMULATOR_URL = process.env.KG_EMULATOR_URL ?? "";

const PREREQUISITES = {
  emulator: () => (EMULATOR_URL ? null : "KG_EMULATOR_URL is not set: these tests need the emulator that scripts/test starts"),
  build: () => (process.env.KG_BUILD ? null : "KG_BUILD is not set: these tests start emulators of the test build"),
};

/**
 * Fails every test of the enclosing block with the prerequisite's name when
 * the run lacks it, instead of leaving them out unseen.
 */
export function needs(...what: (keyof typeof PREREQUISITES)[]): void {
  beforeAll(() => {
    const missing = what.map((w) => PREREQUISITES[w]()).filter((m) => m !== null);
    if (missing.length) throw new Error(missing.join("; "));
  });
}

/** The service key of the run's emulator, from its data folder (KG_EMULATOR_DATA). */
export function readServiceKey(): string {
  const dataDir = process.env.KG_EMULATOR_DATA;
  if (!dataDir) throw new Error("KG_EMULATOR_DATA is not set: these tests need the service key of the emulator that scripts/test starts");
  const file = join(dataDir, "keys", "service_key");
  try {
    return readFileSync(file, "utf8").trim();
  } catch (e) {
    throw new Error(`the service key ${file} cannot be read: ${(e as Error).message}`);
  }
}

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
export { INVITATION_CODE };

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
