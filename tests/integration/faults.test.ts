// The backend client through a database outage of the emulator: while
// PostgreSQL is down the emulator answers 503, which the client's refresh
// treats as passing; the session is kept and renewed once the database is
// back. Runs on an emulator of its own (60-second tokens, so every session
// needs renewing), whose database this file stops by itself.
import { chmodSync, readFileSync, rmSync } from "node:fs";
import { join } from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import type { AuthEventName, Session } from "@ui/backend/records";
import { startEmulator, type StartedEmulator } from "../emulator/helpers.mjs";
import { ANNA, PUBLISHABLE_KEY, disposeClients, liveClient, needs } from "./helpers";

describe("database outage during a refresh", () => {
  needs("emulator", "build");
  let emulator: StartedEmulator | null = null;
  let pgdata = "";

  afterAll(async () => {
    disposeClients();
    if (pgdata) chmodSync(pgdata, 0o700);
    if (emulator) {
      await emulator.stop();
      rmSync(emulator.dataDir, { recursive: true, force: true });
    }
  });

  it("keeps the session through the emulator's 503 answers and renews it when the database is back", { timeout: 240_000 }, async () => {
    emulator = await startEmulator({ args: ["--token-lifetime", "60"] });
    const url = emulator.url;
    const { client, storage } = liveClient(url);
    const events: AuthEventName[] = [];
    client.auth.onAuthStateChange((event) => void events.push(event));
    const signIn = await client.auth.signInWithPassword({ email: ANNA.email, password: ANNA.password });
    expect(signIn.error).toBeNull();
    const first = signIn.data.session!;

    // The database goes away and cannot come back until its folder is
    // readable again; the emulator keeps trying with growing pauses.
    pgdata = join(emulator.dataDir, "pgdata");
    const postmaster = Number(readFileSync(join(pgdata, "postmaster.pid"), "utf8").split("\n")[0]);
    chmodSync(pgdata, 0o000);
    process.kill(postmaster, "SIGKILL");
    const statusOf = async () => (await fetch(`${url}/rest/v1/categories?select=id`, { headers: { apikey: PUBLISHABLE_KEY } })).status;
    const deadline = Date.now() + 20_000;
    while ((await statusOf()) !== 503 && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
    const refused = await fetch(`${url}/auth/v1/token?grant_type=refresh_token`, {
      method: "POST",
      headers: { apikey: PUBLISHABLE_KEY, "Content-Type": "application/json" },
      body: JSON.stringify({ refresh_token: first.refresh_token }),
    });
    expect(refused.status).toBe(503);
    const restore = setTimeout(() => chmodSync(pgdata, 0o700), 4_000);

    // The session is due for renewal: the client retries through the 503s.
    const { data, error } = await client.auth.getSession();
    clearTimeout(restore);
    expect(error).toBeNull();
    expect(data.session?.access_token).not.toBe(first.access_token);
    expect(events).toContain("TOKEN_REFRESHED");
    expect(events).not.toContain("SIGNED_OUT");
    const kept = JSON.parse(storage.getItem(client.storageKey)!) as Session;
    expect(kept.refresh_token).toBe(data.session?.refresh_token);
    const favorites = await client.from("favorites").select("recipe_id").eq("user_id", ANNA.id);
    expect(favorites.error).toBeNull();
    expect(favorites.data?.length).toBeGreaterThan(0);
  });
});
