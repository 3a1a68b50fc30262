// Keys and tokens: apikey checks, expired and tampered access tokens,
// refresh-token rotation and reuse, sign-ups that need confirmation.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { api, sharedEmulator, startEmulator, signIn, newMember, DEMO, PUBLISHABLE_KEY, signUpBody } from "./helpers.mjs";

let shared, own;
before(async () => {
  shared = await sharedEmulator();
  // Short-lived tokens and sign-ups that wait for confirmation.
  own = await startEmulator({ args: ["--token-lifetime", "2", "--confirm-signups"] });
});
after(async () => {
  if (own) {
    const exit = await own.stop();
    assert.equal(exit.code, 0);
  }
});

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const b64 = (obj) => Buffer.from(JSON.stringify(obj)).toString("base64url");

describe("keys", () => {
  it("every API refuses a missing or wrong apikey with 401 in its own error shape", async () => {
    const routes = [
      ["/rest/v1/categories?select=*", (j) => assert.ok("code" in j && "message" in j && "details" in j && "hint" in j)],
      ["/auth/v1/user", (j) => assert.ok("msg" in j && "code" in j && "error_code" in j)],
      ["/storage/v1/object/authenticated/avatars/x/y.png", (j) => assert.ok("statusCode" in j && "error" in j && "message" in j)],
    ];
    for (const [path, shape] of routes) {
      for (const apikey of [undefined, "sb_publishable_wrong", PUBLISHABLE_KEY.slice(0, -1)]) {
        const headers = apikey ? { apikey } : {};
        const r = await fetch(shared.url + path, { headers });
        assert.equal(r.status, 401, `${path} with ${apikey}`);
        shape(await r.json());
      }
    }
  });

  it("the service key grants the service role", async () => {
    assert.ok(shared.serviceKey, `the service key ${shared.dataDir}/keys/service_key cannot be read`);
    const r = await fetch(`${shared.url}/rest/v1/favorites?select=id&limit=1`, {
      headers: { apikey: shared.serviceKey, Authorization: `Bearer ${shared.serviceKey}` },
    });
    assert.equal(r.status, 200);
    assert.equal((await r.json()).length, 1); // a visitor sees none
    // Visitors may not read favourites at all.
    const visitor = await api(shared.url, { path: "/rest/v1/favorites", query: [["select", "id"], ["limit", "1"]] });
    assert.equal(visitor.status, 401);
    assert.equal(visitor.json.code, "42501");
  });

  it("health answers without a key", async () => {
    const r = await fetch(`${shared.url}/auth/v1/health`);
    assert.equal(r.status, 200);
  });
});

describe("access tokens", () => {
  it("an expired token is refused with 401 and 'JWT expired'", async () => {
    const sess = await signIn(own.url, DEMO.anna);
    assert.equal(sess.expires_in, 2);
    const ok = await api(own.url, { path: "/rest/v1/favorites", query: [["select", "id"]], token: sess.access_token });
    assert.equal(ok.status, 200);
    await sleep(3100);
    const r = await api(own.url, { path: "/rest/v1/favorites", query: [["select", "id"]], token: sess.access_token });
    assert.equal(r.status, 401);
    assert.equal(r.json.message, "JWT expired");
    const user = await api(own.url, { path: "/auth/v1/user", token: sess.access_token });
    assert.equal(user.status, 401);
    const up = await fetch(`${own.url}/storage/v1/object/avatars/${sess.user.id}/avatar.png`, {
      method: "POST", headers: { apikey: PUBLISHABLE_KEY, Authorization: `Bearer ${sess.access_token}`, "Content-Type": "image/png" }, body: "x",
    });
    assert.equal(up.status, 401);
    // The refresh token still renews the session.
    const refreshed = await api(own.url, { method: "POST", path: "/auth/v1/token", query: [["grant_type", "refresh_token"]], body: { refresh_token: sess.refresh_token } });
    assert.equal(refreshed.status, 200);
  });

  it("a tampered token is refused everywhere", async () => {
    const sess = await signIn(shared.url, DEMO.ben);
    const [h, p, sig] = sess.access_token.split(".");
    const claims = JSON.parse(Buffer.from(p, "base64url").toString());
    const forged = [
      `${h}.${b64({ ...claims, role: "service_role" })}.${sig}`,
      `${h}.${b64({ ...claims, sub: "a0000000-0000-4000-8000-000000000001" })}.${sig}`,
      `${h}.${b64({ ...claims, exp: claims.exp + 3600 })}.${sig}`,
      `${b64({ alg: "none", typ: "JWT" })}.${b64({ ...claims, role: "service_role" })}.`,
      `${h}.${p}.${sig.slice(0, -2)}AA`,
      "not-a-token",
    ];
    for (const token of forged) {
      const rest = await api(shared.url, { path: "/rest/v1/favorites", query: [["select", "id"]], token });
      assert.equal(rest.status, 401, token);
      const user = await api(shared.url, { path: "/auth/v1/user", token });
      assert.equal(user.status, 401, token);
    }
    const genuine = await api(shared.url, { path: "/auth/v1/user", token: sess.access_token });
    assert.equal(genuine.status, 200);
    assert.equal(genuine.json.email, DEMO.ben.email);
  });

  it("the token carries the claims the policies read", async () => {
    const sess = await signIn(shared.url, DEMO.clara);
    const claims = JSON.parse(Buffer.from(sess.access_token.split(".")[1], "base64url").toString());
    assert.equal(claims.sub, sess.user.id);
    assert.equal(claims.role, "authenticated");
    assert.equal(claims.aud, "authenticated");
    assert.equal(claims.email, DEMO.clara.email);
    assert.ok(claims.session_id && claims.exp > claims.iat);
    assert.equal(sess.expires_at, claims.exp);
  });
});

describe("refresh tokens", () => {
  it("rotate; a reused token is honoured within 10 s and later ends the session", async () => {
    const m = await newMember(shared.url, { profile: false });
    const refresh = (token) => api(shared.url, { method: "POST", path: "/auth/v1/token", query: [["grant_type", "refresh_token"]], body: { refresh_token: token } });
    const first = await refresh(m.session.refresh_token);
    assert.equal(first.status, 200);
    const second = m.session.refresh_token;
    assert.notEqual(first.json.refresh_token, second);
    // Used again at once (two windows refreshing together): honoured.
    const reuse = await refresh(second);
    assert.equal(reuse.status, 200);
    assert.equal(reuse.json.refresh_token, first.json.refresh_token);
    // The current token goes on rotating.
    const next = await refresh(first.json.refresh_token);
    assert.equal(next.status, 200);
    await sleep(11_000);
    const late = await refresh(second);
    assert.equal(late.status, 400);
    assert.equal(late.json.code, "refresh_token_already_used");
    // Reuse after the grace period revokes every token of that session.
    const after = await refresh(next.json.refresh_token);
    assert.equal(after.status, 400);
    const unknown = await refresh("no-such-refresh-token");
    assert.equal(unknown.status, 400);
    assert.equal(unknown.json.code, "refresh_token_not_found");
  });

  it("local sign-out ends only that session", async () => {
    const m = await newMember(shared.url, { profile: false });
    const other = await signIn(shared.url, { email: m.email, password: m.password });
    const out = await api(shared.url, { method: "POST", path: "/auth/v1/logout", query: [["scope", "local"]], token: m.token });
    assert.equal(out.status, 204);
    const refresh = (token) => api(shared.url, { method: "POST", path: "/auth/v1/token", query: [["grant_type", "refresh_token"]], body: { refresh_token: token } });
    assert.equal((await refresh(m.session.refresh_token)).status, 400);
    assert.equal((await refresh(other.refresh_token)).status, 200);
    const user = await api(shared.url, { path: "/auth/v1/user", token: m.token });
    assert.equal(user.status, 403);
    assert.equal(user.json.code, "session_not_found");
  });
});

describe("confirmation of sign-ups (--confirm-signups)", () => {
  it("answers the user without a session, and sign-in says 'Email not confirmed'", async () => {
    const email = `wait-${Date.now()}@kellenglanz.test`;
    const r = await api(own.url, { method: "POST", path: "/auth/v1/signup",
      body: signUpBody(email, "Testpass1", { display_name: "Wartend", morvent_family_id: null }) });
    assert.equal(r.status, 200);
    assert.equal(r.json.access_token, undefined);
    assert.equal(r.json.email, email);
    assert.equal(r.json.email_confirmed_at, null);
    const login = await api(own.url, { method: "POST", path: "/auth/v1/token", query: [["grant_type", "password"]], body: { email, password: "Testpass1", gotrue_meta_security: {} } });
    assert.equal(login.status, 400);
    assert.equal(login.json.msg, "Email not confirmed");
    const wrong = await api(own.url, { method: "POST", path: "/auth/v1/token", query: [["grant_type", "password"]], body: { email, password: "Wrongpass1", gotrue_meta_security: {} } });
    assert.equal(wrong.json.msg, "Invalid login credentials");
  });
});
