// Sign-up, sign-in, user update, refresh and sign-out of the backend client
// against the real emulator.
import { existsSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { join } from "node:path";
import { afterAll, afterEach, describe, expect, it } from "vitest";
import type { AuthEventName, Session } from "@ui/backend/records";
import { ProfileSelect } from "@ui/backend/selects";
import { startEmulator, type StartedEmulator } from "../emulator/helpers.mjs";
import { ANNA, INVITATION_CODE, STRONG_PASSWORD, disposeClients, liveClient, newMember, uniqueEmail, needs } from "./helpers";

afterEach(disposeClients);

function storedSession(storage: { getItem(key: string): string | null }, key: string): Session | null {
  const raw = storage.getItem(key);
  return raw === null ? null : (JSON.parse(raw) as Session);
}

/** The code of the newest recovery mail to the address in the emulator's mailbox. */
function mailedCode(email: string): string | null {
  const dir = join(process.env.KG_EMULATOR_DATA ?? "", "mail");
  if (!existsSync(dir)) return null;
  const mails = readdirSync(dir)
    .filter((f) => f.endsWith(".eml"))
    .sort()
    .map((f) => readFileSync(join(dir, f), "utf8"))
    .filter((text) => text.includes(`To: <${email}>`));
  const body = mails.at(-1)?.split("\r\n\r\n").slice(1).join("\r\n\r\n") ?? "";
  return /^\s+(\d{6})\s*$/m.exec(body)?.[1] ?? null;
}

describe("authentication", () => {
  needs("emulator");

  it("signs a new member up with an immediate session and the metadata", async () => {
    const { client, storage } = liveClient();
    const events: AuthEventName[] = [];
    client.auth.onAuthStateChange((event) => void events.push(event));
    const email = uniqueEmail("signup");
    const { data, error } = await client.auth.signUp({
      email,
      password: STRONG_PASSWORD,
      data: { display_name: "Neu Mitglied", morvent_family_id: null, invitation_code: INVITATION_CODE },
    });
    expect(error).toBeNull();
    expect(data.user?.email).toBe(email);
    expect(data.user?.user_metadata).toMatchObject({ display_name: "Neu Mitglied", morvent_family_id: null });
    const session = storedSession(storage, client.storageKey)!;
    expect(session.access_token).toBe(data.session?.access_token);
    expect(typeof session.expires_at).toBe("number");
    expect(session.user.id).toBe(data.user?.id);
    await client.auth.getSession();
    expect(events).toEqual(["INITIAL_SESSION", "SIGNED_IN"]);

    const again = await liveClient().client.auth.signUp({ email, password: STRONG_PASSWORD, data: { invitation_code: INVITATION_CODE } });
    expect(again.error?.message).toBe("User already registered");
    expect(again.data.session).toBeNull();
  });

  it.each([
    { what: "without an invitation code", data: { display_name: "Ohne Code" } },
    { what: "with an inactive invitation code", data: { display_name: "Alter Code", invitation_code: "MORVENT2020" } },
  ])("refuses a sign-up $what, with no session and nothing stored", async ({ data: metadata }) => {
    const { client, storage } = liveClient();
    const email = uniqueEmail("uninvited");
    const { data, error } = await client.auth.signUp({ email, password: STRONG_PASSWORD, data: metadata });
    expect(error?.message).toBe("Invalid invitation code");
    expect(error?.status).toBe(403);
    expect(data.session).toBeNull();
    expect(storedSession(storage, client.storageKey)).toBeNull();
    const signIn = await client.auth.signInWithPassword({ email, password: STRONG_PASSWORD });
    expect(signIn.error?.message).toBe("Invalid login credentials");
  });

  it("signs in with password; wrong passwords give the fixed message", async () => {
    const { client, storage } = liveClient();
    const wrong = await client.auth.signInWithPassword({ email: ANNA.email, password: "falsch" });
    expect(wrong.error?.message).toBe("Invalid login credentials");
    expect(wrong.error?.status).toBe(400);
    expect(storage.values.size).toBe(0);

    const { data, error } = await client.auth.signInWithPassword({ email: ANNA.email, password: ANNA.password });
    expect(error).toBeNull();
    expect(data.user?.id).toBe(ANNA.id);
    const profile = await client.from("profiles").select(ProfileSelect).eq("id", ANNA.id).single();
    expect(profile.error).toBeNull();
    expect(profile.data?.display_name).toBe(ANNA.name);
  });

  it("updates the user's metadata and password", async () => {
    const member = await newMember("update");
    const events: AuthEventName[] = [];
    member.client.auth.onAuthStateChange((event) => void events.push(event));
    const { data, error } = await member.client.auth.updateUser({ data: { display_name: "Umbenannt", morvent_family_id: null } });
    expect(error).toBeNull();
    expect(data.user?.user_metadata.display_name).toBe("Umbenannt");
    expect(storedSession(member.storage, member.client.storageKey)?.user.user_metadata.display_name).toBe("Umbenannt");
    const missing = await member.client.auth.updateUser({ password: "Geaendert2" });
    expect(missing.error?.code).toBe("current_password_required");
    const changed = await member.client.auth.updateUser({ password: "Geaendert2", current_password: STRONG_PASSWORD });
    expect(changed.error).toBeNull();
    const other = liveClient();
    expect((await other.client.auth.signInWithPassword({ email: member.email, password: STRONG_PASSWORD })).error?.message).toBe(
      "Invalid login credentials",
    );
    expect((await other.client.auth.signInWithPassword({ email: member.email, password: "Geaendert2" })).error).toBeNull();
    expect(events).toEqual(["INITIAL_SESSION", "USER_UPDATED", "USER_UPDATED"]);
    // The session that changed the password stays; every other one ends.
    expect((await member.client.auth.getSession()).data.session).not.toBeNull();
    expect((await other.client.auth.updateUser({ data: { display_name: "Anderes Gerät" } })).error).toBeNull();
    expect((await other.client.auth.updateUser({ password: "Geaendert3", current_password: "Geaendert2" })).error).toBeNull();
    expect((await member.client.auth.updateUser({ data: { display_name: "Altes Gerät" } })).error?.code).toBe("session_not_found");
  });

  it("recovers a forgotten password with the mailed code", async () => {
    const member = await newMember("recover");
    const { client, storage } = liveClient();
    const events: AuthEventName[] = [];
    client.auth.onAuthStateChange((event) => void events.push(event));
    expect((await client.auth.resetPasswordForEmail(member.email)).error).toBeNull();
    expect((await client.auth.resetPasswordForEmail(uniqueEmail("niemand"))).error).toBeNull();
    const code = mailedCode(member.email);
    expect(code).toMatch(/^\d{6}$/);
    const wrong = await client.auth.verifyOtp({ email: member.email, token: code === "000000" ? "111111" : "000000", type: "recovery" });
    expect([wrong.error?.status, wrong.error?.code, wrong.error?.message]).toEqual([403, "otp_expired", "Token has expired or is invalid"]);
    expect(storage.values.size).toBe(0);
    const { data, error } = await client.auth.verifyOtp({ email: member.email, token: code!, type: "recovery" });
    expect(error).toBeNull();
    expect(data.user?.id).toBe(member.id);
    expect(storedSession(storage, client.storageKey)?.access_token).toBe(data.session?.access_token);
    expect((await client.auth.updateUser({ password: "Erinnert4" })).error).toBeNull();
    expect((await liveClient().client.auth.signInWithPassword({ email: member.email, password: "Erinnert4" })).error).toBeNull();
    expect(events).toEqual(["INITIAL_SESSION", "SIGNED_IN", "USER_UPDATED"]);
  });

  it("renews a session that is about to expire before the next request", async () => {
    const member = await newMember("renew");
    const before = storedSession(member.storage, member.client.storageKey)!;
    const events: AuthEventName[] = [];
    member.client.auth.onAuthStateChange((event) => void events.push(event));
    await member.client.auth.getSession();
    // Pretend the session runs out in 30 s: the next request renews it first.
    member.storage.setItem(member.client.storageKey, JSON.stringify({ ...before, expires_at: Math.floor(Date.now() / 1000) + 30 }));
    const { error } = await member.client.from("favorites").select("id").eq("user_id", member.id);
    expect(error).toBeNull();
    expect(events).toEqual(["INITIAL_SESSION", "TOKEN_REFRESHED"]);
    const after = storedSession(member.storage, member.client.storageKey)!;
    expect(after.refresh_token).not.toBe(before.refresh_token);
    expect(after.expires_at! * 1000).toBeGreaterThan(Date.now() + 60_000);
  });

  it("signs out everywhere: the stored session goes, and its refresh token no longer works", async () => {
    const member = await newMember("signout");
    const old = storedSession(member.storage, member.client.storageKey)!;
    const events: AuthEventName[] = [];
    member.client.auth.onAuthStateChange((event) => void events.push(event));
    expect((await member.client.auth.signOut()).error).toBeNull();
    expect(member.storage.values.size).toBe(0);
    await member.client.auth.getSession();
    expect(events).toEqual(["INITIAL_SESSION", "SIGNED_OUT"]);

    // A second device still holding the old session: its refresh is refused
    // with a status that removes the session.
    const device = liveClient();
    device.storage.setItem(device.client.storageKey, JSON.stringify({ ...old, expires_at: Math.floor(Date.now() / 1000) + 10 }));
    const seen: AuthEventName[] = [];
    device.client.auth.onAuthStateChange((event) => void seen.push(event));
    const { data, error } = await device.client.auth.getSession();
    expect(data.session).toBeNull();
    expect(error).toBeNull(); // the start-up restore already discarded it
    expect(device.storage.values.size).toBe(0);
    expect(seen).toEqual(["INITIAL_SESSION"]);
  });
});

// A second emulator whose tokens live 60 s: every session is inside the
// 90 s margin, so each request renews it first.
describe("short token lifetime", () => {
  needs("emulator", "build");
  let emulator: StartedEmulator | null = null;

  afterAll(async () => {
    disposeClients();
    if (emulator) {
      await emulator.stop();
      rmSync(emulator.dataDir, { recursive: true, force: true });
    }
  });

  it("refreshes against the server and the renewed token is accepted", { timeout: 240_000 }, async () => {
    emulator = await startEmulator({ args: ["--token-lifetime", "60"] });

    const { client, storage } = liveClient(emulator.url);
    const events: AuthEventName[] = [];
    client.auth.onAuthStateChange((event) => void events.push(event));
    const signIn = await client.auth.signInWithPassword({ email: ANNA.email, password: ANNA.password });
    expect(signIn.error).toBeNull();
    expect(signIn.data.session?.expires_in).toBe(60);
    const first = signIn.data.session!;
    // Tokens carry their issue time in whole seconds; let one pass so the renewed one differs.
    await new Promise((r) => setTimeout(r, 1100));

    const { data, error } = await client.auth.getSession();
    expect(error).toBeNull();
    expect(data.session?.access_token).not.toBe(first.access_token);
    expect(data.session?.refresh_token).not.toBe(first.refresh_token);
    expect(events).toContain("TOKEN_REFRESHED");

    const favorites = await client.from("favorites").select("recipe_id").eq("user_id", ANNA.id);
    expect(favorites.error).toBeNull();
    expect(favorites.data?.length).toBeGreaterThan(0);
    const raw = storage.getItem(client.storageKey)!;
    expect((JSON.parse(raw) as Session).access_token).not.toBe(first.access_token);
  });
});
