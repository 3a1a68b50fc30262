// Session keeping: restore, refresh ticker, retries, visibility, events,
// sign-in/out and the session lock, with fake timers and fake storage.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AuthEventName, Session } from "./records";
import { SessionLock } from "./lock";
import { TICK_FAILED_MESSAGE } from "./client";
import { createTestClient, type TestClient } from "./testing";

const KEY = "sb-testproject-auth-token";
const USER = { id: "u1", email: "anna@example.org", user_metadata: { display_name: "Anna" } };
const START = Date.parse("2025-03-01T12:00:00Z");

function sessionExpiringIn(seconds: number, token = "at-1"): Session {
  return {
    access_token: token,
    refresh_token: `r${token}`,
    token_type: "bearer",
    expires_in: 3600,
    expires_at: Math.floor(Date.now() / 1000) + seconds,
    user: USER,
  };
}

let counter = 0;
function tokenAnswer() {
  counter += 1;
  return { access_token: `new-${counter}`, refresh_token: `rnew-${counter}`, expires_in: 3600, token_type: "bearer", user: USER };
}

let current: TestClient | null = null;

function start(stored?: unknown, extra: Parameters<typeof createTestClient>[0] = {}): TestClient {
  const storedValues: Record<string, string> = {};
  if (stored !== undefined) storedValues[KEY] = typeof stored === "string" ? stored : JSON.stringify(stored);
  current = createTestClient({ storedValues, ...extra });
  return current;
}

function stored(t: TestClient): Session | null {
  const raw = t.storage.getItem(KEY);
  return raw === null ? null : (JSON.parse(raw) as Session);
}

function refreshRequests(t: TestClient) {
  return t.fetch.requests.filter((r) => r.url.endsWith("/token?grant_type=refresh_token"));
}

function recordEvents(t: TestClient) {
  const events: { event: AuthEventName; token: string | null }[] = [];
  const unsubscribe = t.client.auth.onAuthStateChange((event, session) => {
    events.push({ event, token: session?.access_token ?? null });
  });
  return { events, unsubscribe };
}

const settle = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "Date"] });
  vi.setSystemTime(START);
  counter = 0;
});

afterEach(() => {
  current?.client.dispose();
  current = null;
  vi.useRealTimers();
});

describe("start-up restore", () => {
  it.each([
    { name: "not JSON", value: "{not json" },
    { name: "JSON without expires_at", value: JSON.stringify({ access_token: "a", refresh_token: "r" }) },
    { name: "JSON without refresh_token", value: JSON.stringify({ access_token: "a", expires_at: 1 }) },
    { name: "a JSON array", value: JSON.stringify(["access_token", "refresh_token", "expires_at"]) },
    { name: "a JSON string", value: JSON.stringify("access_token") },
  ])("deletes a stored value that is $name and starts signed out", async ({ value }) => {
    const t = start(value);
    t.storage.setItem(`${KEY}-code-verifier`, "v");
    t.storage.setItem(`${KEY}-user`, "{}");
    t.storage.setItem("unrelated", "keep");
    const { events } = recordEvents(t);
    const { data, error } = await t.client.auth.getSession();
    await settle();
    expect(data.session).toBeNull();
    expect(error).toBeNull();
    expect([...t.storage.values.keys()]).toEqual(["unrelated"]);
    expect(events).toEqual([{ event: "INITIAL_SESSION", token: null }]);
    expect(t.fetch.requests).toHaveLength(0);
  });

  it("refreshes a session expiring in 60 s before the first request goes out", async () => {
    const t = start(sessionExpiringIn(60));
    t.fetch.on("POST", "/token", () => ({ body: tokenAnswer() }));
    await t.client.from("categories").select("*");
    expect(t.fetch.requests.map((r) => r.url.replace(/^https:\/\/[^/]+/, ""))).toEqual([
      "/auth/v1/token?grant_type=refresh_token",
      "/rest/v1/categories?select=*",
    ]);
    expect(t.fetch.requests[0]!.json).toEqual({ refresh_token: "rat-1" });
    expect(t.fetch.requests[1]!.headers.authorization).toBe("Bearer new-1");
    expect(stored(t)?.access_token).toBe("new-1");
  });

  it("keeps the answer as stored session and adds expires_at from the receipt time", async () => {
    const t = start(sessionExpiringIn(60));
    t.fetch.on("POST", "/token", { body: { ...tokenAnswer(), extra_field: "kept", expires_in: 1800 } });
    t.storage.setItem(`${KEY}-code-verifier`, "v");
    await t.client.ready;
    const session = stored(t)!;
    expect(session.expires_at).toBe(Math.round(START / 1000) + 1800);
    expect(session.extra_field).toBe("kept");
    expect(session.user).toEqual(USER);
    expect(t.storage.getItem(`${KEY}-code-verifier`)).toBeNull();
  });

  it("refreshes a session expiring in 100 s at the first tick, not at start", async () => {
    const t = start(sessionExpiringIn(100));
    t.fetch.on("POST", "/token", () => ({ body: tokenAnswer() }));
    // The tick runs right after the restore, in the restore's turn; the
    // restore itself only reports the session. A subscription asked for
    // meanwhile waits for that turn and starts from the renewed session.
    const { events } = recordEvents(t);
    await t.client.ready;
    expect(refreshRequests(t)).toHaveLength(0);
    await settle();
    expect(refreshRequests(t)).toHaveLength(1);
    expect(events).toEqual([{ event: "INITIAL_SESSION", token: "new-1" }]);
    expect(stored(t)?.access_token).toBe("new-1");
  });

  it("treats a stored expires_at of null as never expiring", async () => {
    const t = start({ ...sessionExpiringIn(0), expires_at: null });
    await settle();
    await vi.advanceTimersByTimeAsync(300_000);
    const { data } = await t.client.auth.getSession();
    expect(data.session?.access_token).toBe("at-1");
    expect(refreshRequests(t)).toHaveLength(0);
  });
});

describe("refresh ticker", () => {
  it("renews once fewer than 120 s remain, on the tick where that first holds", async () => {
    const t = start(sessionExpiringIn(200));
    t.fetch.on("POST", "/token", () => ({ body: tokenAnswer() }));
    const { events } = recordEvents(t);
    await settle();
    await vi.advanceTimersByTimeAsync(60_000); // ticks at 0, 30, 60 s: 200, 170, 140 s left
    expect(refreshRequests(t)).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(30_000); // tick at 90 s: 110 s left
    expect(refreshRequests(t)).toHaveLength(1);
    expect(events).toEqual([
      { event: "INITIAL_SESSION", token: "at-1" },
      { event: "TOKEN_REFRESHED", token: "new-1" },
    ]);
    await vi.advanceTimersByTimeAsync(120_000); // the new session lasts an hour
    expect(refreshRequests(t)).toHaveLength(1);
  });

  it("keeps the session when there is no network, retrying 200 ms doubling within 30 s, and again at the next tick", async () => {
    const t = start(sessionExpiringIn(100));
    const attemptTimes: number[] = [];
    t.fetch.on("POST", "/token", () => {
      attemptTimes.push(Date.now() - START);
      throw new TypeError("Failed to fetch");
    });
    const { events } = recordEvents(t);
    await settle();
    await vi.advanceTimersByTimeAsync(29_999);
    expect(attemptTimes).toEqual([0, 200, 600, 1400, 3000, 6200, 12600, 25400]);
    expect(stored(t)?.access_token).toBe("at-1");
    expect(events.map((e) => e.event)).toEqual(["INITIAL_SESSION"]);
    expect(t.console.lines.some((l) => l.args[0] === TICK_FAILED_MESSAGE)).toBe(true);
    await vi.advanceTimersByTimeAsync(1);
    expect(attemptTimes.at(-1)).toBe(30_000);
  });

  it.each([502, 503, 504])(
    "keeps the session through a gateway answer %i during a refresh, and renews it once the service is back",
    async (status) => {
      const t = start(sessionExpiringIn(100));
      let down = true;
      t.fetch.on("POST", "/token", () => (down ? { status, body: { message: "Service temporarily unavailable" } } : { body: tokenAnswer() }));
      const { events } = recordEvents(t);
      await settle();
      await vi.advanceTimersByTimeAsync(29_999);
      expect(refreshRequests(t).length).toBeGreaterThan(1);
      expect(stored(t)?.access_token).toBe("at-1");
      expect(events.map((e) => e.event)).toEqual(["INITIAL_SESSION"]);
      down = false;
      await vi.advanceTimersByTimeAsync(30_000);
      expect(stored(t)?.access_token).toMatch(/^new-/);
      expect(events.map((e) => e.event)).toEqual(["INITIAL_SESSION", "TOKEN_REFRESHED"]);
    },
  );

  it("retries 503 but gives up at once on 400, removing the session with SIGNED_OUT", async () => {
    const t = start(sessionExpiringIn(200));
    let answers = 0;
    t.fetch.on("POST", "/token", () => {
      answers += 1;
      return answers === 1
        ? { status: 503, body: "Service Unavailable" }
        : { status: 400, body: { code: "refresh_token_not_found", message: "Invalid Refresh Token: Refresh Token Not Found" } };
    });
    t.storage.setItem(`${KEY}-user`, "{}");
    const { events } = recordEvents(t);
    await settle();
    await vi.advanceTimersByTimeAsync(90_000); // the tick at 90 s renews: 503
    expect(answers).toBe(1);
    await vi.advanceTimersByTimeAsync(200);
    expect(answers).toBe(2);
    expect(t.storage.values.size).toBe(0);
    expect(events).toEqual([
      { event: "INITIAL_SESSION", token: "at-1" },
      { event: "SIGNED_OUT", token: null },
    ]);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(answers).toBe(2);
  });

  it("shares one refresh between callers that need it at the same time", async () => {
    const t = start(sessionExpiringIn(200));
    await settle();
    t.storage.setItem(KEY, JSON.stringify(sessionExpiringIn(30)));
    let release!: () => void;
    const gate = new Promise<void>((resolve) => (release = resolve));
    t.fetch.on("POST", "/token", async () => {
      await gate;
      return { body: tokenAnswer() };
    });
    const all = Promise.all([t.client.auth.getSession(), t.client.auth.getSession(), t.client.from("recipes").select("id")]);
    await settle();
    release();
    const [a, b] = await all;
    expect(refreshRequests(t)).toHaveLength(1);
    expect(a.data.session?.access_token).toBe("new-1");
    expect(b.data.session?.access_token).toBe("new-1");
    expect(t.fetch.requests.at(-1)!.headers.authorization).toBe("Bearer new-1");
  });
});

describe("visibility", () => {
  it("reports SIGNED_IN again when the window becomes visible with a session not about to expire", async () => {
    const t = start(sessionExpiringIn(3000));
    const { events } = recordEvents(t);
    await settle();
    t.visibility.set(false);
    await settle();
    t.visibility.set(true);
    await settle();
    expect(events).toEqual([
      { event: "INITIAL_SESSION", token: "at-1" },
      { event: "SIGNED_IN", token: "at-1" },
    ]);
  });

  it("stops the ticker while hidden and renews at once when visible again", async () => {
    const t = start(sessionExpiringIn(200));
    t.fetch.on("POST", "/token", () => ({ body: tokenAnswer() }));
    await settle();
    t.visibility.set(false);
    await vi.advanceTimersByTimeAsync(150_000); // would have renewed at 90 s
    expect(refreshRequests(t)).toHaveLength(0);
    t.visibility.set(true); // 50 s left: inside the margin
    await settle();
    expect(refreshRequests(t)).toHaveLength(1);
    expect(stored(t)?.access_token).toBe("new-1");
  });

  it("skips the renewed restore when the window is hidden again by the time the lock is held", async () => {
    const lock = new SessionLock("lock:visibility-test");
    const t = start(sessionExpiringIn(3000), { lock });
    const { events } = recordEvents(t);
    await settle();
    const releaseOther = lock.tryAcquire()!;
    t.visibility.set(false);
    t.visibility.set(true);
    t.visibility.set(false);
    releaseOther();
    await settle();
    expect(events.map((e) => e.event)).toEqual(["INITIAL_SESSION"]);
  });

  it("starts no ticker when the window starts hidden", async () => {
    const t = start(sessionExpiringIn(100), { visibility: { isVisible: () => false, watch: () => () => {} } });
    await settle();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(refreshRequests(t)).toHaveLength(0);
  });
});

describe("events and session operations", () => {
  it("sends INITIAL_SESSION once to each new subscriber, then the later events; unsubscribing stops them", async () => {
    const t = start();
    t.fetch.on("POST", "/token", () => ({ body: tokenAnswer() }));
    const first = recordEvents(t);
    await settle();
    await t.client.auth.signInWithPassword({ email: "anna@example.org", password: "pw" });
    const second = recordEvents(t);
    await settle();
    first.unsubscribe();
    t.fetch.on("POST", "/logout", { status: 204 });
    await t.client.auth.signOut();
    expect(first.events).toEqual([
      { event: "INITIAL_SESSION", token: null },
      { event: "SIGNED_IN", token: "new-1" },
    ]);
    expect(second.events).toEqual([
      { event: "INITIAL_SESSION", token: "new-1" },
      { event: "SIGNED_OUT", token: null },
    ]);
  });

  it("signs up with an immediate session (stored, SIGNED_IN) or without one (user only)", async () => {
    const t = start();
    const { events } = recordEvents(t);
    await settle();
    t.fetch.on("POST", "/signup", { body: { id: "u2", email: "b@example.org", user_metadata: {} } });
    const pending = await t.client.auth.signUp({ email: "b@example.org", password: "pw", data: {} });
    expect(pending.data.user?.id).toBe("u2");
    expect(pending.data.session).toBeNull();
    expect(stored(t)).toBeNull();
    t.fetch.on("POST", "/signup", { body: tokenAnswer() });
    const confirmed = await t.client.auth.signUp({ email: "a@example.org", password: "pw", data: {} });
    expect(confirmed.data.session?.access_token).toBe("new-1");
    expect(stored(t)?.access_token).toBe("new-1");
    expect(events.map((e) => e.event)).toEqual(["INITIAL_SESSION", "SIGNED_IN"]);
  });

  it("signs in with a recovery code (stored, SIGNED_IN); a refused code stores nothing", async () => {
    const t = start();
    const { events } = recordEvents(t);
    await settle();
    t.fetch.on("POST", "/verify", {
      status: 403,
      body: { code: "otp_expired", msg: "Token has expired or is invalid" },
      headers: { "X-Supabase-Api-Version": "2024-01-01" },
    });
    const refused = await t.client.auth.verifyOtp({ email: "a@example.org", token: "000000", type: "recovery" });
    expect([refused.error?.code, refused.error?.message, refused.data.session]).toEqual([
      "otp_expired",
      "Token has expired or is invalid",
      null,
    ]);
    expect(stored(t)).toBeNull();
    t.fetch.on("POST", "/verify", { body: tokenAnswer() });
    const accepted = await t.client.auth.verifyOtp({ email: "a@example.org", token: "123456", type: "recovery" });
    expect(accepted.data.session?.access_token).toBe("new-1");
    expect(stored(t)?.access_token).toBe("new-1");
    expect(events.map((e) => e.event)).toEqual(["INITIAL_SESSION", "SIGNED_IN"]);
  });

  it.each([
    { name: "401", answer: { status: 401, body: { msg: "invalid JWT" } } },
    { name: "403", answer: { status: 403, body: { msg: "forbidden" } } },
    { name: "404", answer: { status: 404, body: { msg: "not found" } } },
    { name: "session_not_found", answer: { status: 400, body: { code: "session_not_found", msg: "gone" }, headers: { "X-Supabase-Api-Version": "2024-01-01" } } },
    { name: "success", answer: { status: 204 } },
  ])("sign-out removes the session and its companion keys after $name", async ({ answer }) => {
    const t = start(sessionExpiringIn(3000));
    t.storage.setItem(`${KEY}-code-verifier`, "v");
    t.storage.setItem(`${KEY}-user`, "{}");
    t.fetch.on("POST", "/logout", answer);
    const { events } = recordEvents(t);
    const { error } = await t.client.auth.signOut();
    expect(error).toBeNull();
    expect(t.storage.values.size).toBe(0);
    expect(events.at(-1)).toEqual({ event: "SIGNED_OUT", token: null });
  });

  it.each([
    { name: "another refusal", answer: () => ({ status: 500, body: { msg: "database down" } }), message: "database down", status: 500 },
    {
      name: "no network",
      answer: () => {
        throw new TypeError("Failed to fetch");
      },
      message: "TypeError: Failed to fetch",
      status: 0,
    },
  ])("sign-out keeps the session and returns the error on $name", async ({ answer, message, status }) => {
    const t = start(sessionExpiringIn(3000));
    t.fetch.on("POST", "/logout", answer);
    const { events } = recordEvents(t);
    const { error } = await t.client.auth.signOut();
    expect(error?.message).toBe(message);
    expect(error?.status).toBe(status);
    expect(stored(t)?.access_token).toBe("at-1");
    expect(events.map((e) => e.event)).toEqual(["INITIAL_SESSION"]);
  });

  it("signs out without a request when there is no session", async () => {
    const t = start();
    const { error } = await t.client.auth.signOut();
    expect(error).toBeNull();
    expect(t.fetch.requests).toHaveLength(0);
  });

  it("updates the user: needs a session, stores the answer's user, reports USER_UPDATED", async () => {
    const signedOut = start();
    const missing = await signedOut.client.auth.updateUser({ password: "x" });
    expect(missing.error?.message).toBe("Auth session missing!");
    expect(signedOut.fetch.requests).toHaveLength(0);
    signedOut.client.dispose();

    const t = start(sessionExpiringIn(3000));
    const updated = { ...USER, user_metadata: { display_name: "Anna B", morvent_family_id: "f2" } };
    t.fetch.on("PUT", "/user", { body: { user: updated } });
    const events: { event: AuthEventName; name: unknown }[] = [];
    t.client.auth.onAuthStateChange((event, session) => void events.push({ event, name: session?.user.user_metadata.display_name }));
    const { data, error } = await t.client.auth.updateUser({ data: { display_name: "Anna B", morvent_family_id: "f2" } });
    expect(error).toBeNull();
    expect(data.user).toEqual(updated);
    expect(stored(t)?.user).toEqual(updated);
    expect(stored(t)?.access_token).toBe("at-1");
    expect(events).toEqual([
      { event: "INITIAL_SESSION", name: "Anna" },
      { event: "USER_UPDATED", name: "Anna B" },
    ]);
  });

  it("logs a failing subscriber and hands the first failure to the operation that notified", async () => {
    const t = start();
    t.fetch.on("POST", "/token", () => ({ body: tokenAnswer() }));
    t.client.auth.onAuthStateChange((event) => {
      if (event === "SIGNED_IN") throw new Error("subscriber broke");
    });
    const other: AuthEventName[] = [];
    t.client.auth.onAuthStateChange((event) => void other.push(event));
    await settle();
    await expect(t.client.auth.signInWithPassword({ email: "a@b.de", password: "pw" })).rejects.toThrow("subscriber broke");
    expect(other).toEqual(["INITIAL_SESSION", "SIGNED_IN"]);
    expect(stored(t)?.access_token).toBe("new-1");
    expect(t.console.lines.some((l) => String(l.args[0]).includes("SIGNED_IN"))).toBe(true);
  });
});

describe("session lock", () => {
  it("waits at most 5000 ms for a busy lock, then takes it over", async () => {
    const lock = new SessionLock("lock:takeover-test");
    const t = start(sessionExpiringIn(3000), { lock });
    await settle();
    lock.tryAcquire(); // a holder that never lets go
    let answered = false;
    const pending = t.client.auth.getSession().then((r) => {
      answered = true;
      return r;
    });
    await vi.advanceTimersByTimeAsync(4_999);
    expect(answered).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect((await pending).data.session?.access_token).toBe("at-1");
  });

  it("hands the lock to the next waiter when the holder releases it", async () => {
    const lock = new SessionLock("lock:handover-test");
    const release = lock.tryAcquire()!;
    const order: string[] = [];
    const timers = { setTimeout, clearTimeout };
    const second = lock.acquire(5_000, timers).then((r) => (order.push("second"), r));
    const third = lock.acquire(5_000, timers).then((r) => (order.push("third"), r));
    release();
    (await second)();
    (await third)();
    expect(order).toEqual(["second", "third"]);
    expect(lock.busy).toBe(false);
  });

  it("lets a tick skip its turn while the lock is busy", async () => {
    const lock = new SessionLock("lock:tick-test");
    const t = start(sessionExpiringIn(200), { lock });
    t.fetch.on("POST", "/token", () => ({ body: tokenAnswer() }));
    await settle();
    const releaseOther = lock.tryAcquire()!;
    await vi.advanceTimersByTimeAsync(90_000); // the tick at 90 s would renew
    expect(refreshRequests(t)).toHaveLength(0);
    releaseOther();
    await vi.advanceTimersByTimeAsync(30_000); // next tick
    expect(refreshRequests(t)).toHaveLength(1);
  });

  it("queues requests made by subscriber callbacks instead of deadlocking", async () => {
    const t = start(sessionExpiringIn(3000));
    t.fetch.on("POST", "/token", () => ({ body: tokenAnswer() }));
    t.fetch.on("GET", "/rest/v1/profiles", { body: { id: "u1", display_name: "Anna" } });
    t.fetch.on("PUT", "/auth/v1/user", { body: USER });
    const seen: string[] = [];
    t.client.auth.onAuthStateChange(async (event) => {
      // Awaited inside the locked operation that sends the event.
      const { data } = await t.client.auth.getSession();
      const profile = await t.client.from("profiles").select("*").eq("id", "u1").single();
      seen.push(`${event}:${data.session?.access_token}:${profile.data?.display_name}`);
    });
    await settle();
    await t.client.auth.signInWithPassword({ email: "a@b.de", password: "pw" });
    t.visibility.set(false);
    t.visibility.set(true);
    await settle();
    expect((await t.client.auth.updateUser({ data: { display_name: "Anna" } })).error).toBeNull();
    await settle();
    expect(seen).toEqual(["INITIAL_SESSION:at-1:Anna", "SIGNED_IN:new-1:Anna", "SIGNED_IN:new-1:Anna", "USER_UPDATED:new-1:Anna"]);
  });

  it("keeps a refresh-triggered notification from waiting on itself", async () => {
    const t = start(sessionExpiringIn(3000));
    await settle();
    t.fetch.on("POST", "/token", () => ({ body: tokenAnswer() }));
    const seen: string[] = [];
    t.client.auth.onAuthStateChange(async (event) => {
      if (event !== "TOKEN_REFRESHED") return;
      const { data } = await t.client.auth.getSession();
      seen.push(data.session!.access_token);
    });
    await settle();
    t.storage.setItem(KEY, JSON.stringify(sessionExpiringIn(30)));
    const { data } = await t.client.auth.getSession();
    await settle();
    expect(data.session?.access_token).toBe("new-1");
    expect(seen).toEqual(["new-1"]);
  });
});

describe("session work started while another operation holds the lock", () => {
  // Every answer of the service takes 300 ms, so the second operation starts
  // while the first one's request is in flight.
  const ANSWER_MS = 300;
  const delay = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

  function scriptSlowService(t: TestClient): void {
    t.fetch.on("POST", "/token", async () => {
      await delay(ANSWER_MS);
      return { body: tokenAnswer() };
    });
    t.fetch.on("POST", "/logout", async () => {
      await delay(ANSWER_MS);
      return { status: 204 };
    });
    t.fetch.on("PUT", "/user", async (request) => {
      await delay(ANSWER_MS);
      return { body: { ...USER, user_metadata: (request.json as { data: object }).data } };
    });
  }

  interface Holder {
    name: string;
    stored?: () => Session;
    /** Starts the holder's work; resolves once its request is out. */
    begin(t: TestClient): Promise<unknown>;
    /** The events a subscriber sees up to the end of the holder's work. */
    events: string[];
  }

  const holders: Holder[] = [
    {
      name: "the first tick's refresh",
      stored: () => sessionExpiringIn(100),
      begin: () => settle(),
      // The subscription queues behind the restore's turn, which takes the first tick.
      events: ["INITIAL_SESSION new-1 Anna"],
    },
    {
      name: "a later tick's refresh",
      stored: () => sessionExpiringIn(200),
      begin: () => vi.advanceTimersByTimeAsync(90_000),
      events: ["INITIAL_SESSION at-1 Anna", "TOKEN_REFRESHED new-1 Anna"],
    },
    {
      name: "a sign-in",
      begin: async (t) => {
        void t.client.auth.signInWithPassword({ email: USER.email, password: "pw" });
        await settle();
      },
      events: ["INITIAL_SESSION - -", "SIGNED_IN new-1 Anna"],
    },
  ];

  interface Second {
    name: string;
    run(t: TestClient): Promise<unknown>;
    /** The events the second operation adds. */
    events: string[];
    /** The stored session at the end: access token, refresh token, display name. */
    stored: [string, string, string] | null;
  }

  const seconds: Second[] = [
    {
      name: "sign-out",
      run: async (t) => (await t.client.auth.signOut()).error,
      events: ["SIGNED_OUT - -"],
      stored: null,
    },
    {
      name: "user update",
      run: async (t) => (await t.client.auth.updateUser({ data: { display_name: "Anna B" } })).error,
      events: ["USER_UPDATED new-1 Anna B"],
      stored: ["new-1", "rnew-1", "Anna B"],
    },
    {
      name: "get-session",
      run: async (t) => (await t.client.auth.getSession()).data.session?.access_token,
      events: [],
      stored: ["new-1", "rnew-1", "Anna"],
    },
    {
      name: "visibility refresh",
      run: async (t) => {
        t.visibility.set(false);
        t.visibility.set(true);
      },
      events: ["SIGNED_IN new-1 Anna"],
      stored: ["new-1", "rnew-1", "Anna"],
    },
  ];

  /** Runs the holder and then the second operation, overlapping or one after the other. */
  async function play(holder: Holder, second: Second, overlapping: boolean) {
    counter = 0;
    const t = createTestClient({ storedValues: holder.stored ? { [KEY]: JSON.stringify(holder.stored()) } : {} });
    scriptSlowService(t);
    const events: string[] = [];
    t.client.auth.onAuthStateChange((event, session) => {
      events.push([event, session?.access_token ?? "-", session?.user.user_metadata.display_name ?? "-"].join(" "));
    });
    await holder.begin(t);
    const before = t.storage.getItem(KEY);
    const requestsBefore = t.fetch.requests.length;
    if (overlapping) {
      // The holder's request is out and its answer has not arrived.
      expect(requestsBefore).toBeGreaterThan(0);
      expect(events.some((e) => e.startsWith("SIGNED_IN") || e.startsWith("TOKEN_REFRESHED"))).toBe(false);
    } else {
      await vi.advanceTimersByTimeAsync(ANSWER_MS);
      expect(t.storage.getItem(KEY)).not.toBe(before);
    }
    const outcome = second.run(t);
    await vi.advanceTimersByTimeAsync(5 * ANSWER_MS);
    const result = await outcome;
    const session = stored(t);
    t.client.dispose();
    return {
      result: result instanceof Error ? result.message : result,
      events,
      stored: session && [session.access_token, session.refresh_token, session.user.user_metadata.display_name],
      requests: t.fetch.requests.map((r) => `${r.method} ${r.url.replace(/^https:\/\/[^/]+/, "")} ${r.headers.authorization}`),
    };
  }

  const cases = holders.flatMap((holder) => seconds.map((second) => ({ holder, second, name: `${second.name} during ${holder.name}` })));

  it.each(cases)("$name ends as if the two had run one after the other", async ({ holder, second }) => {
    const serial = await play(holder, second, false);
    const overlapping = await play(holder, second, true);
    expect(overlapping).toEqual(serial);
    expect(overlapping.events).toEqual([...holder.events, ...second.events]);
    expect(overlapping.stored).toEqual(second.stored);
    // Requests of the second operation carry the holder's new session.
    for (const request of overlapping.requests.filter((r) => /\/logout|\/user/.test(r))) expect(request).toMatch(/Bearer new-1$/);
  });

  it("runs the work inside a turn without asking for the lock again: a sign-out renews first, then signs out", async () => {
    const t = start(sessionExpiringIn(3000));
    scriptSlowService(t);
    const { events } = recordEvents(t);
    await settle();
    t.storage.setItem(KEY, JSON.stringify(sessionExpiringIn(30)));
    const outcome = t.client.auth.signOut();
    await vi.advanceTimersByTimeAsync(2 * ANSWER_MS);
    expect((await outcome).error).toBeNull();
    expect(events).toEqual([
      { event: "INITIAL_SESSION", token: "at-1" },
      { event: "TOKEN_REFRESHED", token: "new-1" },
      { event: "SIGNED_OUT", token: null },
    ]);
    expect(t.fetch.requests.at(-1)!.headers.authorization).toBe("Bearer new-1");
    expect(t.storage.values.size).toBe(0);
  });

  it("lets queued work take the lock over after 5000 ms when the holder's refresh hangs", async () => {
    const t = start(sessionExpiringIn(200));
    t.fetch.on("POST", "/token", () => new Promise(() => {}));
    t.fetch.on("POST", "/logout", { status: 204 });
    await settle();
    await vi.advanceTimersByTimeAsync(90_000); // the tick's refresh never answers
    let done = false;
    const outcome = t.client.auth.signOut().then((r) => ((done = true), r));
    await vi.advanceTimersByTimeAsync(4_999);
    expect(done).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect((await outcome).error).toBeNull();
    expect(t.fetch.requests.at(-1)!.headers.authorization).toBe("Bearer at-1");
    expect(t.storage.values.size).toBe(0);
  });

  it.each([
    { name: "no network", answer: () => Promise.reject(new TypeError("Failed to fetch")), message: "TypeError: Failed to fetch" },
    { name: "a refusal", answer: () => ({ status: 500, body: { msg: "database down" } }), message: "database down" },
  ])("a forced sign-out removes the session even after $name, and still returns the error", async ({ answer, message }) => {
    const t = start(sessionExpiringIn(3000));
    t.fetch.on("POST", "/logout", answer);
    const { events } = recordEvents(t);
    const { error } = await t.client.auth.signOut({ force: true });
    expect(error?.message).toBe(message);
    expect(t.storage.values.size).toBe(0);
    expect(events.at(-1)).toEqual({ event: "SIGNED_OUT", token: null });
  });
});
