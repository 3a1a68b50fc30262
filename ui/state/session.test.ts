// The session store with a scripted backend client: start-up and the session
// watch, profile loading and creation, and the account operations.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ProfileSelect } from "@ui/backend/selects";
import { createTestClient } from "@ui/backend/testing";
import { createSessionStore, INITIALIZE_FALLBACK_MS, type SessionStoreHook } from "./session";
import { createFakeClient, deferred, member, NO_ROW, refusal, sessionOf, settle, type FakeClient } from "./testing";

vi.mock("@ui/backend/instance", () => ({ backend: {} }));

const ANNA = member("u-anna", { display_name: "Anna", morvent_family_id: null });
const PROFILE = { id: "u-anna", display_name: "Anna", morvent_family_id: "f-1", avatar_path: null, updated_at: null, morvent_family: { id: "f-1", name: "Nord" } };

let fake: FakeClient;
let store: SessionStoreHook;

beforeEach(() => {
  fake = createFakeClient();
  store = createSessionStore(fake.client);
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

function signedIn(user = ANNA, profile: unknown = PROFILE) {
  fake.on({ kind: "select", target: "profiles" }, { data: profile ?? PROFILE, error: null });
  store.setState({ session: sessionOf(user), user, profile: profile as never });
}

describe("initialize", () => {
  it("turns initialized as soon as the client answers without a session", async () => {
    const answer = deferred();
    fake.on({ kind: "getSession" }, () => answer.promise);
    store.getState().initialize();
    await settle();
    expect(store.getState().isInitialized).toBe(false);
    answer.resolve({ data: { session: null }, error: null });
    await settle();
    expect(store.getState()).toMatchObject({ isInitialized: true, session: null, user: null, profile: null });
    expect(fake.callsOf("select")).toHaveLength(0);
  });

  it("takes a stored session from the first answer and loads the profile", async () => {
    fake.on({ kind: "getSession" }, { data: { session: sessionOf(ANNA) }, error: null });
    fake.on({ kind: "select", target: "profiles" }, { data: PROFILE, error: null });
    store.getState().initialize();
    await settle();
    expect(store.getState()).toMatchObject({ isInitialized: true, user: ANNA, profile: PROFILE });
    const read = fake.callsOf("select", "profiles")[0]!;
    expect(read).toMatchObject({ columns: ProfileSelect, filters: { id: "u-anna" }, rows: "one" });
  });

  it.each([
    { name: "an error answer", answer: () => ({ data: { session: sessionOf(ANNA) }, error: refusal() }) },
    { name: "a failed request", answer: () => Promise.reject(new Error("broken")) },
  ])("turns initialized without a session after $name", async ({ answer }) => {
    vi.useFakeTimers();
    fake.on({ kind: "getSession" }, answer);
    store.getState().initialize();
    await settle();
    expect(store.getState()).toMatchObject({ isInitialized: true, session: null, user: null });
    expect(vi.getTimerCount()).toBe(0);
  });

  it("falls back after 5000 ms and still applies a late answer", async () => {
    vi.useFakeTimers();
    const answer = deferred();
    fake.on({ kind: "getSession" }, () => answer.promise);
    fake.on({ kind: "select", target: "profiles" }, { data: PROFILE, error: null });
    store.getState().initialize();
    await vi.advanceTimersByTimeAsync(INITIALIZE_FALLBACK_MS - 1);
    expect(store.getState().isInitialized).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(store.getState()).toMatchObject({ isInitialized: true, session: null });

    answer.resolve({ data: { session: sessionOf(ANNA) }, error: null });
    await settle();
    expect(store.getState()).toMatchObject({ isInitialized: true, user: ANNA, profile: PROFILE });
  });

  it("ends the watch with the returned function, but not the fallback timer", async () => {
    vi.useFakeTimers();
    fake.on({ kind: "getSession" }, () => deferred().promise);
    const stop = store.getState().initialize();
    expect(fake.subscribers()).toBe(1);
    stop();
    expect(fake.subscribers()).toBe(0);
    fake.emit("SIGNED_IN", sessionOf(ANNA));
    expect(store.getState().user).toBeNull();
    await vi.advanceTimersByTimeAsync(INITIALIZE_FALLBACK_MS);
    expect(store.getState().isInitialized).toBe(true);
  });

  it("follows every session event and reloads the profile on each", async () => {
    fake.on({ kind: "select", target: "profiles" }, { data: PROFILE, error: null });
    store.getState().initialize();
    await settle();
    const reads = () => fake.callsOf("select", "profiles").length;

    fake.emit("INITIAL_SESSION", null);
    await settle();
    expect(reads()).toBe(0);

    for (const event of ["SIGNED_IN", "TOKEN_REFRESHED", "USER_UPDATED"] as const) {
      const before = reads();
      fake.emit(event, sessionOf(ANNA));
      await settle();
      expect(store.getState()).toMatchObject({ user: ANNA, profile: PROFILE });
      expect(reads()).toBe(before + 1);
    }

    fake.emit("SIGNED_OUT", null);
    await settle();
    expect(store.getState()).toMatchObject({ session: null, user: null, profile: null });
  });
});

describe("fetchProfile", () => {
  it("does nothing without a user", async () => {
    await store.getState().fetchProfile();
    expect(fake.calls).toHaveLength(0);
  });

  it("creates a missing profile from the sign-up metadata, family null, and shows it", async () => {
    signedIn(member("u-new", { display_name: "Neu" }), null);
    let created = false;
    fake.on({ kind: "select", target: "profiles" }, () =>
      created ? { data: { ...PROFILE, id: "u-new", display_name: "Neu", morvent_family_id: null }, error: null } : { data: null, error: NO_ROW() },
    );
    fake.on({ kind: "insert", target: "profiles" }, () => {
      created = true;
      return { data: null, error: null };
    });
    await store.getState().fetchProfile();
    expect(fake.callsOf("insert", "profiles")[0]!.values).toEqual({ id: "u-new", display_name: "Neu", morvent_family_id: null });
    expect(store.getState().profile).toMatchObject({ id: "u-new", display_name: "Neu", morvent_family_id: null });
  });

  it("passes the metadata's family on and tries creation after any read error", async () => {
    signedIn(member("u-new", { display_name: "Neu", morvent_family_id: "f-9" }), null);
    fake.on({ kind: "select", target: "profiles" }, { data: null, error: refusal("offline", 0) });
    await store.getState().fetchProfile();
    expect(fake.callsOf("insert", "profiles")[0]!.values).toEqual({ id: "u-new", display_name: "Neu", morvent_family_id: "f-9" });
  });

  it.each([
    { name: "no display name", metadata: {} },
    { name: "an empty display name", metadata: { display_name: "" } },
  ])("keeps the profile and creates nothing with $name", async ({ metadata }) => {
    signedIn(member("u-new", metadata), null);
    fake.on({ kind: "select", target: "profiles" }, { data: null, error: NO_ROW() });
    await store.getState().fetchProfile();
    expect(fake.callsOf("insert")).toHaveLength(0);
    expect(store.getState().profile).toBeNull();
  });

  it("logs a failed creation and leaves the profile as it was", async () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    signedIn(member("u-new", { display_name: "Neu" }), PROFILE);
    const error = refusal("denied", 403);
    fake.on({ kind: "select", target: "profiles" }, { data: null, error: NO_ROW() });
    fake.on({ kind: "insert", target: "profiles" }, { data: null, error });
    await expect(store.getState().fetchProfile()).resolves.toBeUndefined();
    expect(log).toHaveBeenCalledWith("Failed to auto-create profile:", error);
    expect(store.getState().profile).toBe(PROFILE);
    expect(fake.callsOf("select", "profiles")).toHaveLength(1);
  });

  it("drops a profile that arrives after the member signed out", async () => {
    signedIn(ANNA, null);
    const answer = deferred();
    fake.on({ kind: "select", target: "profiles" }, () => answer.promise);
    const loading = store.getState().fetchProfile();
    store.setState({ session: null, user: null, profile: null });
    answer.resolve({ data: PROFILE, error: null });
    await loading;
    expect(store.getState().profile).toBeNull();
  });

  it("lets the last of two overlapping reads win", async () => {
    signedIn(ANNA, null);
    const first = deferred();
    const second = deferred();
    const answers = [first, second];
    fake.on({ kind: "select", target: "profiles" }, () => answers.shift()!.promise);
    const a = store.getState().fetchProfile();
    const b = store.getState().fetchProfile();
    second.resolve({ data: { ...PROFILE, display_name: "Zwei" }, error: null });
    await b;
    first.resolve({ data: { ...PROFILE, display_name: "Eins" }, error: null });
    await a;
    expect(store.getState().profile?.display_name).toBe("Eins");
  });
});

describe("validateInviteCode", () => {
  it.each([
    { name: "true", answer: () => ({ data: true, error: null }), valid: true },
    { name: "false", answer: () => ({ data: false, error: null }), valid: false },
    { name: "no answer body", answer: () => ({ data: null, error: null }), valid: false },
    { name: "a refusal", answer: () => ({ data: null, error: refusal("permission denied", 401) }), valid: false },
    { name: "a network failure", answer: () => ({ data: null, error: refusal("offline", 0) }), valid: false },
    { name: "a thrown failure", answer: () => Promise.reject(new Error("boom")), valid: false },
  ])("is $valid for $name, asking the check function with the trimmed code", async ({ answer, valid }) => {
    fake.on({ kind: "rpc", target: "is_invitation_code_valid" }, answer);
    await expect(store.getState().validateInviteCode("  MORVENT2026 \t")).resolves.toBe(valid);
    expect(fake.calls).toHaveLength(1);
    expect(fake.calls[0]).toMatchObject({ kind: "rpc", target: "is_invitation_code_valid", values: { p_code: "MORVENT2026" } });
    expect(store.getState().invitationCode).toBe(valid ? "MORVENT2026" : null);
  });

  it("keeps the last valid code when a later one is refused, and the sign-up carries it", async () => {
    fake.on({ kind: "rpc", target: "is_invitation_code_valid" }, (call) => ({ data: (call.values as { p_code: string }).p_code === "MORVENT2026", error: null }));
    await store.getState().validateInviteCode(" MORVENT2026 ");
    await store.getState().validateInviteCode("FALSCH");
    fake.on({ kind: "signUp" }, { data: { user: ANNA, session: null }, error: null });
    await store.getState().signUp({ email: "a@b.test", password: "Passwort1", displayName: "Anna", morventFamilyId: "f" });
    expect(fake.callsOf("signUp")[0]!.values).toEqual({
      email: "a@b.test",
      password: "Passwort1",
      data: { display_name: "Anna", morvent_family_id: "f", invitation_code: "MORVENT2026" },
    });
  });
});

describe("sign-up, sign-in, sign-out", () => {
  it("signs up with the values unchanged and the metadata, and sets no session itself", async () => {
    const answer = deferred();
    fake.on({ kind: "signUp" }, () => answer.promise);
    const running = store.getState().signUp({ email: " a@b.test ", password: " pw ", displayName: "Anna", morventFamilyId: null });
    expect(store.getState().isLoading).toBe(true);
    answer.resolve({ data: { user: ANNA, session: sessionOf(ANNA) }, error: null });
    await running;
    expect(fake.calls[0]!.values).toEqual({
      email: " a@b.test ",
      password: " pw ",
      data: { display_name: "Anna", morvent_family_id: null, invitation_code: null },
    });
    expect(store.getState()).toMatchObject({ isLoading: false, session: null, user: null });
  });

  it.each([
    { op: "signUp", run: (s: SessionStoreHook) => s.getState().signUp({ email: "a", password: "b", displayName: "c", morventFamilyId: "f" }) },
    { op: "signIn", run: (s: SessionStoreHook) => s.getState().signIn("a", "b") },
    { op: "signOut", run: (s: SessionStoreHook) => s.getState().signOut() },
  ] as const)("$op raises the service's error unchanged and clears isLoading", async ({ op, run }) => {
    signedIn();
    const error = refusal("Invalid login credentials");
    fake.on({ kind: op === "signOut" ? "signOut" : op === "signIn" ? "signIn" : "signUp" }, op === "signOut" ? { error } : { data: { user: null, session: null }, error });
    await expect(run(store)).rejects.toBe(error);
    expect(store.getState()).toMatchObject({ isLoading: false, user: ANNA, profile: PROFILE });
  });

  it("signs in with both values unchanged", async () => {
    await store.getState().signIn(" anna@example.test", "pw ");
    expect(fake.calls[0]!).toMatchObject({ kind: "signIn", values: { email: " anna@example.test", password: "pw " } });
    expect(store.getState().isLoading).toBe(false);
  });

  it("signs out and forgets session, user and profile", async () => {
    signedIn();
    const answer = deferred();
    fake.on({ kind: "signOut" }, () => answer.promise);
    const running = store.getState().signOut();
    expect(store.getState().isLoading).toBe(true);
    answer.resolve({ error: null });
    await running;
    expect(store.getState()).toMatchObject({ session: null, user: null, profile: null, isLoading: false });
  });
});

describe("updateProfile", () => {
  const png = () => new File([new Uint8Array([1, 2, 3])], "Bild.PNG", { type: "image/png" });

  it("raises without a user and sends nothing", async () => {
    await expect(store.getState().updateProfile({ displayName: "A", morventFamilyId: null })).rejects.toThrow("Not authenticated");
    expect(fake.calls).toHaveLength(0);
  });

  it("keeps the picture when no file is given: no avatar_path, metadata and row written, profile reloaded", async () => {
    signedIn();
    fake.on({ kind: "select", target: "profiles" }, { data: { ...PROFILE, display_name: "Anna B" }, error: null });
    await store.getState().updateProfile({ displayName: "Anna B", morventFamilyId: "f-2" });
    expect(fake.calls.map((c) => c.kind)).toEqual(["updateUser", "update", "select"]);
    expect(fake.calls[0]!.values).toEqual({ data: { display_name: "Anna B", morvent_family_id: "f-2" } });
    const row = fake.calls[1]!;
    expect(row.filters).toEqual({ id: "u-anna" });
    expect(row.values).toEqual({ display_name: "Anna B", morvent_family_id: "f-2", updated_at: expect.stringMatching(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/) });
    expect(store.getState().profile?.display_name).toBe("Anna B");
  });

  it("stores a new picture under <user>/avatar.<ext> with overwrite on and writes its path", async () => {
    signedIn();
    await store.getState().updateProfile({ displayName: "Anna", morventFamilyId: null, avatarFile: png() });
    const upload = fake.callsOf("upload")[0]!;
    expect(upload).toMatchObject({ target: "avatars", path: "u-anna/avatar.png", options: { upsert: true, contentType: "image/png" } });
    expect(fake.callsOf("update", "profiles")[0]!.values).toMatchObject({ avatar_path: "u-anna/avatar.png" });
  });

  it("removes the picture only after the row no longer names it", async () => {
    signedIn(ANNA, { ...PROFILE, avatar_path: "u-anna/avatar.jpg" });
    await store.getState().updateProfile({ displayName: "Anna", morventFamilyId: null, avatarFile: null });
    expect(fake.calls.map((c) => c.kind)).toEqual(["updateUser", "update", "remove", "select"]);
    expect(fake.callsOf("update")[0]!.values).toMatchObject({ avatar_path: null });
    expect(fake.callsOf("remove")[0]).toMatchObject({ target: "avatars", paths: ["u-anna/avatar.jpg"] });
  });

  it.each([
    ["another name", "u-anna/avatar.jpg", ["u-anna/avatar.jpg"]],
    ["the same name, overwritten", "u-anna/avatar.png", []],
  ])("removes the old picture under %s only after the row names the new one", async (_, old, removed) => {
    signedIn(ANNA, { ...PROFILE, avatar_path: old });
    await store.getState().updateProfile({ displayName: "Anna", morventFamilyId: null, avatarFile: png() });
    expect(fake.calls.map((c) => c.kind)).toEqual(["upload", "updateUser", "update", ...(removed.length ? ["remove"] : []), "select"]);
    expect(fake.callsOf("remove").map((c) => c.paths)).toEqual(removed.length ? [removed] : []);
  });

  it("writes avatar_path null without a removal when there was no picture", async () => {
    signedIn();
    await store.getState().updateProfile({ displayName: "Anna", morventFamilyId: null, avatarFile: null });
    expect(fake.callsOf("remove")).toHaveLength(0);
    expect(fake.callsOf("update")[0]!.values).toMatchObject({ avatar_path: null });
  });

  it("refuses a picture of another type before anything changes", async () => {
    signedIn();
    const heic = new File(["x"], "bild.heic", { type: "image/heic" });
    await expect(store.getState().updateProfile({ displayName: "X", morventFamilyId: null, avatarFile: heic })).rejects.toThrow(
      "Unsupported file type: image/heic",
    );
    expect(fake.calls).toHaveLength(0);
  });

  it("raises a refused upload before anything else", async () => {
    signedIn();
    const error = refusal("too large", 413);
    fake.on({ kind: "upload" }, { data: null, error });
    await expect(store.getState().updateProfile({ displayName: "X", morventFamilyId: null, avatarFile: png() })).rejects.toBe(error);
    expect(fake.calls.map((c) => c.kind)).toEqual(["upload"]);
  });

  it("raises a refused row update and keeps the old picture", async () => {
    signedIn(ANNA, { ...PROFILE, avatar_path: "u-anna/avatar.jpg" });
    const error = refusal("check violation", 400, "23514");
    fake.on({ kind: "update", target: "profiles" }, { data: null, error });
    await expect(store.getState().updateProfile({ displayName: " ", morventFamilyId: null, avatarFile: null })).rejects.toBe(error);
    expect(fake.callsOf("remove")).toHaveLength(0);
  });

  it("goes on when the metadata update or the removal fails", async () => {
    signedIn(ANNA, { ...PROFILE, avatar_path: "u-anna/avatar.jpg" });
    fake.on({ kind: "updateUser" }, () => Promise.reject(new Error("offline")));
    fake.on({ kind: "remove" }, { data: null, error: refusal("gone", 404) });
    await expect(store.getState().updateProfile({ displayName: "Anna", morventFamilyId: null, avatarFile: null })).resolves.toBeUndefined();
    expect(fake.callsOf("select", "profiles")).toHaveLength(1);
  });
});

describe("updatePassword", () => {
  it.each([
    { name: "nobody signed in", user: null },
    { name: "a user without e-mail", user: { ...ANNA, email: undefined } },
  ])("raises Not authenticated for $name", async ({ user }) => {
    store.setState({ user });
    await expect(store.getState().updatePassword("alt", "NeuesPasswort1")).rejects.toThrow("Not authenticated");
    expect(fake.calls).toHaveLength(0);
  });

  it("raises WRONG_PASSWORD for a refused current password and never sends the new one", async () => {
    signedIn();
    fake.on({ kind: "signIn" }, { data: { user: null, session: null }, error: refusal("Invalid login credentials") });
    await expect(store.getState().updatePassword("falsch", "NeuesPasswort1")).rejects.toThrow("WRONG_PASSWORD");
    expect(fake.callsOf("updateUser")).toHaveLength(0);
  });

  it("checks the current password by signing in, then sets the new one", async () => {
    signedIn();
    await store.getState().updatePassword("alt", "NeuesPasswort1");
    expect(fake.calls.map((c) => [c.kind, c.values])).toEqual([
      ["signIn", { email: "anna@example.test", password: "alt" }],
      ["updateUser", { password: "NeuesPasswort1", current_password: "alt" }],
    ]);
  });

  it("raises WRONG_PASSWORD when the service refuses the current password", async () => {
    signedIn();
    fake.on({ kind: "updateUser" }, { data: { user: null }, error: refusal("Current password does not match", 400, "current_password_invalid") });
    await expect(store.getState().updatePassword("alt", "NeuesPasswort1")).rejects.toThrow("WRONG_PASSWORD");
  });

  it("raises the service's refusal of the new password", async () => {
    signedIn();
    const error = refusal("Password should be at least 8 characters", 422);
    fake.on({ kind: "updateUser" }, { data: { user: null }, error });
    await expect(store.getState().updatePassword("alt", "kurz")).rejects.toBe(error);
  });
});

describe("password recovery", () => {
  it("asks for a code with the address as typed and raises a refusal", async () => {
    await store.getState().requestPasswordRecovery("Anna@Example.test");
    expect(fake.calls.map((c) => [c.kind, c.values])).toEqual([["recover", "Anna@Example.test"]]);
    const error = refusal("For security purposes, you can only request this after 42 seconds.", 429, "over_email_send_rate_limit");
    fake.on({ kind: "recover" }, { error });
    await expect(store.getState().requestPasswordRecovery("anna@example.test")).rejects.toBe(error);
  });

  it("verifies the code without blanks around it and raises a refusal", async () => {
    await store.getState().verifyRecoveryCode("anna@example.test", " 123456 ");
    expect(fake.calls.map((c) => [c.kind, c.values])).toEqual([
      ["verify", { email: "anna@example.test", token: "123456", type: "recovery" }],
    ]);
    const error = refusal("Token has expired or is invalid", 403, "otp_expired");
    fake.on({ kind: "verify" }, { data: { user: null, session: null }, error });
    await expect(store.getState().verifyRecoveryCode("anna@example.test", "654321")).rejects.toBe(error);
  });

  it("sets the new password without the current one, and only when signed in", async () => {
    await expect(store.getState().setRecoveredPassword("NeuesPasswort1")).rejects.toThrow("Not authenticated");
    expect(fake.calls).toHaveLength(0);
    signedIn();
    await store.getState().setRecoveredPassword("NeuesPasswort1");
    expect(fake.calls.map((c) => [c.kind, c.values])).toEqual([["updateUser", { password: "NeuesPasswort1" }]]);
    const error = refusal("New password should be different from the old password.", 422, "same_password");
    fake.on({ kind: "updateUser" }, { data: { user: null }, error });
    await expect(store.getState().setRecoveredPassword("NeuesPasswort1")).rejects.toBe(error);
  });
});

describe("deleteAccount", () => {
  it("raises a refusal and changes nothing", async () => {
    signedIn();
    const error = refusal("denied", 401);
    fake.on({ kind: "rpc", target: "delete_account" }, { data: null, error });
    await expect(store.getState().deleteAccount()).rejects.toBe(error);
    expect(fake.callsOf("signOut")).toHaveLength(0);
    expect(store.getState().user).toBe(ANNA);
  });

  it.each([
    { name: "succeeds", answer: () => ({ error: null }) },
    { name: "is refused", answer: () => ({ error: refusal("user gone", 500) }) },
    { name: "breaks down", answer: () => Promise.reject(new Error("offline")) },
  ])("signs the client out and forgets the member when the sign-out $name", async ({ answer }) => {
    signedIn();
    fake.on({ kind: "signOut" }, answer);
    await store.getState().deleteAccount();
    expect(fake.calls.map((c) => [c.kind, c.target, c.values])).toEqual([
      ["rpc", "delete_account", {}],
      ["signOut", "", { force: true }],
    ]);
    expect(store.getState()).toMatchObject({ session: null, user: null, profile: null, isLoading: false });
  });
});

describe("deleteAccount on the backend client", () => {
  const KEY = "sb-testproject-auth-token";

  it.each([
    { name: "finds no network", answer: () => Promise.reject(new TypeError("Failed to fetch")) },
    { name: "is refused", answer: () => ({ status: 500, body: { msg: "database down" } }) },
    { name: "succeeds", answer: () => ({ status: 204 }) },
  ])("leaves no session on the device when the sign-out $name, also after a restart", async ({ answer }) => {
    const device = createTestClient({ storedValues: { [KEY]: JSON.stringify(sessionOf(ANNA)) } });
    device.fetch.on("GET", "/rest/v1/profiles", { body: PROFILE });
    device.fetch.on("POST", "/rest/v1/rpc/delete_account", { status: 204 });
    device.fetch.on("POST", "/auth/v1/logout", answer);
    const deleting = createSessionStore(device.client);
    const stop = deleting.getState().initialize();
    await vi.waitFor(() => expect(deleting.getState().profile).toEqual(PROFILE));

    await deleting.getState().deleteAccount();
    expect(deleting.getState()).toMatchObject({ session: null, user: null, profile: null });
    expect(device.fetch.requests.at(-1)).toMatchObject({ url: expect.stringContaining("/logout?scope=global") });
    expect(device.storage.getItem(KEY)).toBeNull();
    stop();
    device.client.dispose();

    // The program starts again on the same local storage.
    const restarted = createTestClient({ storage: device.storage });
    const again = createSessionStore(restarted.client);
    const stopAgain = again.getState().initialize();
    await vi.waitFor(() => expect(again.getState().isInitialized).toBe(true));
    expect(again.getState()).toMatchObject({ session: null, user: null, profile: null });
    expect((await restarted.client.auth.getSession()).data.session).toBeNull();
    expect(restarted.fetch.requests).toHaveLength(0);
    stopAgain();
    restarted.client.dispose();
  });
});
