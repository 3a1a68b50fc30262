// Storage: limits and refused types, the storage policies, public reads,
// CORS, and hostile object paths.
import { before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { api, sharedEmulator, newMember, upload, startEmulator, emulatorBinary, TINY_PNG, PUBLISHABLE_KEY } from "./helpers.mjs";

// A file of `size` bytes that begins as a JPEG picture does.
const jpegOfSize = (size) => Buffer.concat([Buffer.from([0xff, 0xd8, 0xff]), Buffer.alloc(size - 3, 1)]);

let base, m, other;
before(async () => {
  base = (await sharedEmulator()).url;
  m = await newMember(base);
  other = await newMember(base);
});

describe("uploads", () => {
  it("stores the bytes with their type; the public address serves them with a cache header", async () => {
    const path = `${m.id}/${Date.now()}-pic.png`;
    const r = await upload(base, { bucket: "recipe-images", path, token: m.token });
    assert.equal(r.status, 200, r.text);
    assert.equal(r.json.Key, `recipe-images/${path}`);
    const got = await fetch(`${base}/storage/v1/object/public/recipe-images/${path}`);
    assert.equal(got.status, 200);
    assert.equal(got.headers.get("content-type"), "image/png");
    assert.equal(got.headers.get("cache-control"), "max-age=3600");
    assert.deepEqual(Buffer.from(await got.arrayBuffer()), TINY_PNG);
  });

  it("takes a raw body with its content type as well", async () => {
    const path = `${m.id}/${Date.now()}-raw.png`;
    const r = await fetch(`${base}/storage/v1/object/recipe-images/${path}`, {
      method: "POST",
      headers: { apikey: PUBLISHABLE_KEY, Authorization: `Bearer ${m.token}`, "Content-Type": "image/png", "Cache-Control": "max-age=60" },
      body: TINY_PNG,
    });
    assert.equal(r.status, 200);
    const got = await fetch(`${base}/storage/v1/object/public/recipe-images/${path}`);
    assert.equal(got.headers.get("content-type"), "image/png");
    assert.equal(got.headers.get("cache-control"), "max-age=60");
    const head = await fetch(`${base}/storage/v1/object/public/recipe-images/${path}`, { method: "HEAD" });
    assert.equal(head.status, 200);
  });

  it("refuses too large files and refused types, keeping nothing", async () => {
    const cases = [
      { bucket: "recipe-images", size: 10 * 1024 * 1024 + 1, type: "image/png", status: 413 },
      { bucket: "avatars", size: 5 * 1024 * 1024 + 1, type: "image/jpeg", status: 413 },
      { bucket: "avatars", size: 100, type: "image/heic", status: 415 },
      { bucket: "recipe-images", size: 100, type: "text/html", status: 415 },
      { bucket: "recipe-images", size: 100, type: "image/svg+xml", status: 415 },
    ];
    for (const c of cases) {
      const path = `${m.id}/refused-${c.status}-${c.size}.bin`;
      const r = await upload(base, { bucket: c.bucket, path, token: m.token, bytes: Buffer.alloc(c.size, 1), type: c.type });
      assert.equal(r.status, c.status, `${c.bucket} ${c.type} ${c.size}: ${r.text}`);
      assert.equal(r.json.statusCode, String(c.status));
      assert.ok(r.json.error && r.json.message);
      const got = await fetch(`${base}/storage/v1/object/public/${c.bucket}/${path}`);
      assert.equal(got.status, 404);
    }
    // Just at the limit is fine.
    const ok = await upload(base, { bucket: "avatars", path: `${m.id}/avatar.jpg`, token: m.token, bytes: jpegOfSize(5 * 1024 * 1024), type: "image/jpeg", upsert: true });
    assert.equal(ok.status, 200, ok.text);
  });

  it("the policies decide: own folder only, visitors not at all, overwrite only with x-upsert", async () => {
    const foreign = await upload(base, { bucket: "avatars", path: `${other.id}/avatar.png`, token: m.token });
    assert.equal(foreign.status, 403);
    const visitor = await upload(base, { bucket: "avatars", path: `${m.id}/avatar.png` });
    assert.equal(visitor.status, 403);
    const first = await upload(base, { bucket: "avatars", path: `${m.id}/avatar.png`, token: m.token });
    assert.equal(first.status, 200);
    const again = await upload(base, { bucket: "avatars", path: `${m.id}/avatar.png`, token: m.token });
    assert.equal(again.status, 409);
    const bigger = Buffer.concat([TINY_PNG, Buffer.from("extra")]);
    const over = await upload(base, { bucket: "avatars", path: `${m.id}/avatar.png`, token: m.token, upsert: true, bytes: bigger });
    assert.equal(over.status, 200);
    const got = await fetch(`${base}/storage/v1/object/public/avatars/${m.id}/avatar.png`);
    assert.equal((await got.arrayBuffer()).byteLength, bigger.length);
    const nobucket = await upload(base, { bucket: "nope", path: `${m.id}/a.png`, token: m.token });
    assert.equal(nobucket.status, 404);
  });

  it("removal answers the removed objects; others' objects stay", async () => {
    await upload(base, { bucket: "avatars", path: `${other.id}/avatar.png`, token: other.token, upsert: true });
    const r = await api(base, { method: "DELETE", path: "/storage/v1/object/avatars", token: m.token,
      headers: { "Content-Type": "application/json" }, body: { prefixes: [`${m.id}/avatar.png`, `${other.id}/avatar.png`] } });
    assert.equal(r.status, 200);
    assert.deepEqual(r.json.map((o) => o.name), [`${m.id}/avatar.png`]);
    assert.equal((await fetch(`${base}/storage/v1/object/public/avatars/${m.id}/avatar.png`)).status, 404);
    assert.equal((await fetch(`${base}/storage/v1/object/public/avatars/${other.id}/avatar.png`)).status, 200);
  });

  it("hostile object paths are refused or kept as plain names", async () => {
    const refused = ["..%2F..%2Fetc%2Fpasswd", `${m.id}/..%2F${other.id}%2Fx.png`, `${m.id}//x.png`, `${m.id}/%00x.png`, `${m.id}/a%0Ab.png`];
    for (const p of refused) {
      const r = await upload(base, { bucket: "avatars", path: p, token: m.token });
      assert.ok(r.status === 400 || r.status === 404, `${p}: ${r.status} ${r.text}`);
    }
    const odd = `${m.id}/x'; drop table storage.objects; --".png`;
    const r = await upload(base, { bucket: "avatars", path: encodeURIComponent(odd).replaceAll("%2F", "/"), token: m.token });
    assert.equal(r.status, 200, r.text);
    const got = await fetch(`${base}/storage/v1/object/public/avatars/${encodeURIComponent(odd).replaceAll("%2F", "/")}`);
    assert.equal(got.status, 200);
    const demo = await fetch(`${base}/storage/v1/object/public/recipe-images/a0000000-0000-4000-8000-000000000001/demo-1.png`);
    assert.equal(demo.status, 200);
  });

  it("demo photos exist as PNG pictures", async () => {
    const list = await api(base, { path: "/rest/v1/recipes", query: [["select", "image_path"], ["image_path", "not.is.null"]] });
    assert.ok(list.json.length > 0);
    for (const { image_path } of list.json.slice(0, 5)) {
      const r = await fetch(`${base}/storage/v1/object/public/recipe-images/${image_path}`);
      assert.equal(r.status, 200, image_path);
      assert.equal(r.headers.get("content-type"), "image/png");
      const bytes = Buffer.from(await r.arrayBuffer());
      assert.deepEqual(bytes.subarray(0, 8), Buffer.from("89504e470d0a1a0a", "hex"));
    }
  });
});

describe("CORS", () => {
  it("answers preflights from the app's origin and exposes the headers the client reads", async () => {
    for (const path of ["/rest/v1/recipes", "/auth/v1/token?grant_type=password", "/storage/v1/object/avatars/x/a.png"]) {
      const r = await fetch(base + path, {
        method: "OPTIONS",
        headers: {
          Origin: "kellenglanz://app",
          "Access-Control-Request-Method": "POST",
          "Access-Control-Request-Headers": "apikey,authorization,x-client-info,content-type,content-profile,prefer,accept-profile,x-upsert,x-supabase-api-version",
        },
      });
      assert.equal(r.status, 200);
      assert.equal(r.headers.get("access-control-allow-origin"), "kellenglanz://app");
      assert.match(r.headers.get("vary"), /Origin/);
      const allowed = r.headers.get("access-control-allow-headers").toLowerCase();
      for (const h of ["apikey", "authorization", "x-client-info", "content-type", "content-profile", "prefer", "accept-profile", "x-upsert", "x-supabase-api-version", "range"])
        assert.ok(allowed.includes(h), h);
      for (const m of ["GET", "POST", "PATCH", "PUT", "DELETE"]) assert.ok(r.headers.get("access-control-allow-methods").includes(m));
    }
    const g = await fetch(`${base}/rest/v1/categories?select=id`, { headers: { apikey: PUBLISHABLE_KEY, Origin: "kellenglanz://app" } });
    assert.equal(g.headers.get("access-control-allow-origin"), "kellenglanz://app");
    const exposed = g.headers.get("access-control-expose-headers");
    assert.ok(exposed.includes("Content-Range") && exposed.includes("X-Supabase-Api-Version"));
  });

  const allowedOrigins = [
    "kellenglanz://app",
    "http://127.0.0.1:5173",
    "http://127.8.9.10:80",
    "http://localhost:3000",
    "https://localhost",
    "http://[::1]:8080",
  ];
  const refusedOrigins = [
    "https://evil.example",
    "null",
    "http://127.0.0.1.evil.example",
    "http://localhost.evil.example:3000",
    "http://evil.example:54321",
    "kellenglanz://app.evil.example",
    "http://0.0.0.0:54321",
    "http://127.0.0.1:80/page",
    "http://user@127.0.0.1",
    "file://",
  ];

  it("lets the app and loopback pages in and refuses other sites' pages before anything runs", async () => {
    const preflight = (origin) =>
      fetch(`${base}/rest/v1/comments`, {
        method: "OPTIONS",
        headers: { Origin: origin, "Access-Control-Request-Method": "POST", "Access-Control-Request-Headers": "apikey,authorization,content-type" },
      });
    for (const origin of allowedOrigins) {
      const r = await preflight(origin);
      assert.equal(r.status, 200, origin);
      assert.equal(r.headers.get("access-control-allow-origin"), origin);
    }
    const recipe = (await api(base, { path: "/rest/v1/recipes", query: [["select", "id"], ["limit", "1"]] })).json[0].id;
    for (const origin of refusedOrigins) {
      const r = await preflight(origin);
      assert.equal(r.status, 403, origin);
      assert.equal(r.headers.get("access-control-allow-origin"), null, origin);
      // A form-like sign-in that needs no preflight (key in the query, text
      // body) and a member's write are refused as well.
      const signIn = await fetch(`${base}/auth/v1/token?grant_type=password&apikey=${PUBLISHABLE_KEY}`, {
        method: "POST",
        headers: { Origin: origin, "Content-Type": "text/plain" },
        body: JSON.stringify({ email: m.email, password: m.password }),
      });
      assert.equal(signIn.status, 403, origin);
      assert.equal(signIn.headers.get("access-control-allow-origin"), null);
      const content = `from ${origin}`;
      const write = await api(base, { method: "POST", path: "/rest/v1/comments", token: m.token, headers: { Origin: origin },
        body: { recipe_id: recipe, author_id: m.id, content } });
      assert.equal(write.status, 403, origin);
      const stored = await api(base, { path: "/rest/v1/comments", token: m.token, query: [["select", "id"], ["content", `eq.${content}`]] });
      assert.deepEqual(stored.json, [], origin);
    }
    // Without an Origin (not a web page) the same sign-in works.
    const plain = await fetch(`${base}/auth/v1/token?grant_type=password&apikey=${PUBLISHABLE_KEY}`, {
      method: "POST", headers: { "Content-Type": "text/plain" }, body: JSON.stringify({ email: m.email, password: m.password }),
    });
    assert.equal(plain.status, 200);
  });

  it("--allow-origin lets exactly the given origins in as well", async () => {
    const own = await startEmulator({ args: ["--allow-origin", "https://kellenglanz.example", "--allow-origin", "http://192.168.1.20:8080"] });
    try {
      const get = (origin) => fetch(`${own.url}/rest/v1/categories?select=id`, { headers: { apikey: PUBLISHABLE_KEY, Origin: origin } });
      for (const origin of ["https://kellenglanz.example", "http://192.168.1.20:8080", "kellenglanz://app", "http://localhost:5173"]) {
        const r = await get(origin);
        assert.equal(r.status, 200, origin);
        assert.equal(r.headers.get("access-control-allow-origin"), origin);
      }
      for (const origin of ["https://kellenglanz.example:443", "http://kellenglanz.example", "https://other.example"])
        assert.equal((await get(origin)).status, 403, origin);
    } finally {
      await own.stop();
    }
    const bad = spawnSync(emulatorBinary, ["--data", "/nonexistent", "--allow-origin", "https://example.org/path"], { encoding: "utf8" });
    assert.equal(bad.status, 2);
    assert.match(bad.stderr, /--allow-origin/);
  });
});
