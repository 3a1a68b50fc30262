// Bad input and hostile callers: forged or malformed tokens, passwords with
// NUL bytes, the timing of refused sign-ins, bodies over their limits, what
// a request's database session may become, a full connection pool, and the
// data folder of an emulator started as root.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { createHmac } from "node:crypto";
import { connect } from "node:net";
import { spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, chmodSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { api, sharedEmulator, newMember, startEmulator, signIn, DEMO, PUBLISHABLE_KEY, signUpBody, projectCopy } from "./helpers.mjs";

const scratch = () => process.env.KG_TMP ?? tmpdir();

let shared, base, m;
before(async () => {
  shared = await sharedEmulator();
  base = shared.url;
  m = await newMember(base);
});

const ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
// The same signature bytes spelled differently: a 32-byte signature leaves
// the last character's two low bits unused.
const flipLowBit = (c) => ALPHABET[ALPHABET.indexOf(c) ^ 1];

const b64 = (value) => Buffer.from(typeof value === "string" ? value : JSON.stringify(value)).toString("base64url");

// A token signed with the emulator's own secret: only its content is wrong.
function signed(header, claims, secret) {
  const input = `${b64(header)}.${b64(claims)}`;
  return `${input}.${createHmac("sha256", secret).update(input).digest("base64url")}`;
}

describe("tokens", () => {
  it("refuses, with 401 on every API, tokens with a non-text alg, bytes after the signature, or no expiry", async () => {
    const secret = readFileSync(join(shared.dataDir, "keys", "jwt_secret"), "utf8").trim();
    const [h, p, sig] = m.token.split(".");
    const claims = JSON.parse(Buffer.from(p, "base64url").toString());
    const { exp, ...noExp } = claims;
    assert.ok(exp > Date.now() / 1000);
    const cases = {
      "alg is a number": signed({ alg: 256, typ: "JWT" }, claims, secret),
      "alg is an object": signed({ alg: { name: "HS256" }, typ: "JWT" }, claims, secret),
      "alg is missing": signed({ typ: "JWT" }, claims, secret),
      "padding and bytes after the signature": `${h}.${p}.${sig}=AAAA`,
      "padding after the signature": `${h}.${p}.${sig}=`,
      "unused bits of the signature set": `${h}.${p}.${sig.slice(0, -1)}${flipLowBit(sig.at(-1))}`,
      "no exp": signed({ alg: "HS256", typ: "JWT" }, noExp, secret),
      "exp is text": signed({ alg: "HS256", typ: "JWT" }, { ...claims, exp: String(exp) }, secret),
      "role is not text": signed({ alg: "HS256", typ: "JWT" }, { ...claims, role: ["service_role"] }, secret),
      "sub is not text": signed({ alg: "HS256", typ: "JWT" }, { ...claims, sub: { id: claims.sub } }, secret),
    };
    for (const [what, token] of Object.entries(cases)) {
      const rest = await api(base, { path: "/rest/v1/favorites", query: [["select", "id"]], token });
      assert.equal(rest.status, 401, `${what}: ${rest.text}`);
      assert.equal(rest.json.message, "Invalid JWT", what);
      const user = await api(base, { path: "/auth/v1/user", token });
      assert.equal(user.status, 401, `${what}: ${user.text}`);
      const store = await fetch(`${base}/storage/v1/object/avatars/${m.id}/t.png`, {
        method: "POST", headers: { apikey: PUBLISHABLE_KEY, Authorization: `Bearer ${token}`, "Content-Type": "image/png" }, body: "x",
      });
      assert.equal(store.status, 401, what);
    }
    // The genuine token and one signed the same way with every claim right pass.
    assert.equal((await api(base, { path: "/auth/v1/user", token: m.token })).status, 200);
    const remade = signed({ alg: "HS256", typ: "JWT" }, claims, secret);
    assert.equal((await api(base, { path: "/auth/v1/user", token: remade })).status, 200);
  });
});

describe("passwords", () => {
  const signUp = (email, password) =>
    api(base, { method: "POST", path: "/auth/v1/signup", body: signUpBody(email, password, { display_name: "Nul" }) });

  it("refuses passwords holding NUL at sign-up and on change, keeping nothing and changing nothing", async () => {
    const email = `nul-${process.pid}-${Date.now()}@kellenglanz.test`;
    const r = await signUp(email, "Passwort\u0000egal");
    assert.equal(r.status, 400, r.text);
    assert.match(r.json.msg, /NUL/);
    for (const password of ["Passwort", "Passwort\u0000egal", "Passwort\u0000anders"]) {
      const s = await api(base, { method: "POST", path: "/auth/v1/token", query: [["grant_type", "password"]], body: { email, password } });
      assert.equal(s.status, 400, password);
      assert.equal(s.json.msg, "Invalid login credentials");
    }
    // The address is still free.
    assert.equal((await signUp(email, "Passwort1")).status, 200);

    const member = await newMember(base);
    const change = await api(base, { method: "PUT", path: "/auth/v1/user", token: member.token, body: { password: "Neues\u0000Passwort" } });
    assert.equal(change.status, 400, change.text);
    for (const password of ["Neues", "Neues\u0000Passwort"]) {
      const s = await api(base, { method: "POST", path: "/auth/v1/token", query: [["grant_type", "password"]], body: { email: member.email, password } });
      assert.equal(s.status, 400, password);
    }
    assert.ok(await signIn(base, member));
  });

  it("takes as long to refuse an unknown address as a wrong password, of a new member and of a demo account", async () => {
    const member = await newMember(base, { profile: false });
    const time = async (email) => {
      const t0 = process.hrtime.bigint();
      const r = await api(base, { method: "POST", path: "/auth/v1/token", query: [["grant_type", "password"]], body: { email, password: "Falsch123" } });
      assert.equal(r.status, 400);
      assert.equal(r.json.msg, "Invalid login credentials");
      return Number(process.hrtime.bigint() - t0) / 1e6;
    };
    const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];
    // Without the hash for unknown addresses the ratio is about 1:50, with
    // demo hashes cheaper than those of sign-ups about 13:1; the band is
    // wide because other work on the machine adds noise.
    for (const [who, email] of [["new member", member.email], ["demo account", DEMO.anna.email]]) {
      const unknown = [], wrong = [];
      for (let i = 0; i < 9; i++) {
        unknown.push(await time(`niemand-${i}-${Date.now()}@kellenglanz.test`));
        wrong.push(await time(email));
      }
      const ratio = median(unknown) / median(wrong);
      assert.ok(ratio > 0.33 && ratio < 3, `${who}: unknown ${median(unknown).toFixed(1)} ms, wrong ${median(wrong).toFixed(1)} ms`);
    }
  });
});

// Sends a request with the given head and only part of its body; resolves
// with the answer (head and, once it has fully arrived, its body) and the
// time it took.
function partialRequest(url, head, bodyPart) {
  const { hostname, port } = new URL(url);
  return new Promise((resolvePromise, reject) => {
    const t0 = Date.now();
    const socket = connect(Number(port), hostname, () => socket.write(head + "\r\n" + bodyPart));
    let answer = "";
    socket.setTimeout(15000, () => {
      socket.destroy();
      resolvePromise({ status: 0, ms: Date.now() - t0, answer });
    });
    socket.on("data", (d) => {
      answer += d.toString("latin1");
      const m = /^HTTP\/1\.1 (\d+)/.exec(answer);
      const headEnd = answer.indexOf("\r\n\r\n");
      if (!m || headEnd < 0) return;
      // The body may come in a later packet than the head.
      const length = /\r\ncontent-length: *(\d+)/i.exec(answer.slice(0, headEnd));
      if (length && answer.length - (headEnd + 4) < Number(length[1])) return;
      socket.destroy();
      resolvePromise({ status: Number(m[1]), ms: Date.now() - t0, answer });
    });
    socket.on("error", reject);
  });
}

describe("request bodies", () => {
  it("refuses a body declared too large at once, without waiting for it", async () => {
    const cases = [
      ["POST /rest/v1/comments", 3 * 1024 * 1024, /PGRST413/],
      ["POST /auth/v1/signup", 3 * 1024 * 1024, /request_too_large/],
      ["PATCH /rest/v1/profiles?id=eq.x", 3 * 1024 * 1024, /PGRST413/],
      [`POST /storage/v1/object/recipe-images/${"a".repeat(8)}/x.png`, 60 * 1024 * 1024, /Payload too large/],
    ];
    for (const [line, length, body] of cases) {
      const head = `${line} HTTP/1.1\r\nHost: x\r\napikey: ${PUBLISHABLE_KEY}\r\nContent-Type: application/json\r\nContent-Length: ${length}\r\n`;
      const r = await partialRequest(base, head, "{");
      assert.equal(r.status, 413, `${line}: ${r.answer}`);
      assert.ok(r.ms < 2000, `${line} answered after ${r.ms} ms`);
      assert.match(r.answer, body);
    }
  });

  it("refuses a chunked body once it grows past the limit, and still serves", async () => {
    const chunk = "x".repeat(256 * 1024);
    async function* stream() {
      yield '{"content":"';
      for (let i = 0; i < 12; i++) yield chunk;  // 3 MiB
      yield '"}';
    }
    const r = await fetch(`${base}/rest/v1/comments`, {
      method: "POST", duplex: "half", body: stream(),
      headers: { apikey: PUBLISHABLE_KEY, Authorization: `Bearer ${m.token}`, "Content-Type": "application/json" },
    }).catch((e) => ({ status: 0, error: e }));
    // The refusal may come while the client is still sending.
    assert.ok(r.status === 413 || r.status === 0, `status ${r.status}`);
    const ok = await api(base, { path: "/rest/v1/categories", query: [["select", "id"]] });
    assert.equal(ok.status, 200);
  });

  it("refuses malformed upload forms with 400 and stores nothing", async () => {
    const path = `${m.id}/form-${Date.now()}.png`;
    const send = (contentType, body) =>
      fetch(`${base}/storage/v1/object/recipe-images/${path}`, {
        method: "POST", headers: { apikey: PUBLISHABLE_KEY, Authorization: `Bearer ${m.token}`, "Content-Type": contentType },
        body: Buffer.from(body, "latin1"),
      });
    // The file: the first bytes of a PNG picture.
    const png = "\x89PNG\r\n\x1a\n";
    const part = `Content-Disposition: form-data; name=""; filename="a.png"\r\nContent-Type: image/png\r\n\r\n${png}`;
    const cases = [
      ["multipart/form-data", `--b\r\n${part}\r\n--b--\r\n`],                              // no boundary parameter
      ["multipart/form-data; boundary=b", `--b\r\n${part}\r\n`],                            // never closed
      ["multipart/form-data; boundary=b", `--b\r\nContent-Type: image/png\r\n\r\nPNG\r\n--b--\r\n`], // no disposition
      ["multipart/form-data; boundary=b", `--b\r\n${part.replace('name=""', 'name="x')}\r\n--b--\r\n`], // open quote
      ["multipart/form-data; boundary=b", "--b--\r\n"],                                     // no file
      ["multipart/form-data; boundary=b", `--b\r\nContent-Disposition: form-data; name="x"; filename="${"n".repeat(9000)}"\r\n\r\nPNG\r\n--b--\r\n`],
    ];
    for (const [type, body] of cases) {
      const r = await send(type, body);
      assert.equal(r.status, 400, `${type} ${JSON.stringify(body).slice(0, 80)}: ${await r.text()}`);
    }
    assert.equal((await fetch(`${base}/storage/v1/object/public/recipe-images/${path}`)).status, 404);
    const good = await send("multipart/form-data; boundary=b", `preamble\r\n--b\r\nContent-Disposition: form-data; name="cacheControl"\r\n\r\n60\r\n--b\r\n${part}\r\n--b--\r\nepilogue`);
    assert.equal(good.status, 200, await good.text());
    const got = await fetch(`${base}/storage/v1/object/public/recipe-images/${path}`);
    assert.deepEqual(Buffer.from(await got.arrayBuffer()), Buffer.from(png, "latin1"));
    assert.equal(got.headers.get("cache-control"), "max-age=60");
  });
});

// An emulator of its own with two more functions in the schema: one that
// tries to leave the request's role, one that keeps a connection busy.
async function probeEmulator() {
  const project = projectCopy("probe-project-");
  writeFileSync(
    project.migration("probes"),
    `create function public.probe_escape() returns json language plpgsql as $$
     declare
       became text;
       super boolean;
       to_postgres boolean := true;
       to_session boolean := true;
     begin
       reset role;
       select current_user, r.rolsuper into became, super from pg_roles r where r.rolname = current_user;
       begin
         execute 'set role postgres';
       exception when insufficient_privilege then to_postgres := false;
       end;
       begin
         execute 'set session authorization postgres';
       exception when insufficient_privilege then to_session := false;
       end;
       return json_build_object('became', became, 'super', super, 'postgres', to_postgres, 'session', to_session);
     end $$;
     create function public.probe_sleep(seconds float8) returns void language sql as $$ select pg_sleep(seconds) $$;
     grant execute on function public.probe_escape(), public.probe_sleep(float8) to anon, service_role;`,
  );
  return startEmulator({ args: ["--project-dir", project.dir] });
}

describe("database sessions", () => {
  let probe;
  before(async () => {
    probe = await probeEmulator();
  });
  after(async () => {
    await probe?.stop();
  });

  it("a request's session cannot become a superuser: it logs in as authenticator", async () => {
    const r = await api(probe.url, { method: "POST", path: "/rest/v1/rpc/probe_escape", body: {} });
    assert.equal(r.status, 200, r.text);
    assert.deepEqual(r.json, { became: "authenticator", super: false, postgres: false, session: false });
  });

  // The service role has no statement timeout of its own (a visitor's ends
  // after 3 s), so its calls can hold connections for long.
  const service = () => ({ token: probe.serviceKey, headers: { apikey: probe.serviceKey } });

  it("answers 503 with a neutral message when no connection is free within a few seconds", async () => {
    const t0 = Date.now();
    const calls = Array.from({ length: 20 }, () =>
      api(probe.url, { method: "POST", path: "/rest/v1/rpc/probe_sleep", ...service(), body: { seconds: 9 } }));
    const results = await Promise.all(calls);
    const statuses = results.map((r) => r.status).sort();
    const busy = results.filter((r) => r.status === 503);
    assert.ok(busy.length >= 1 && busy.length <= 4, `statuses ${statuses}`);
    assert.equal(results.filter((r) => r.status === 204).length, 20 - busy.length, `statuses ${statuses}`);
    for (const r of busy) {
      assert.equal(r.json.code, "PGRST003");
      assert.doesNotMatch(r.text, /\/tmp|socket|\.s\.PGSQL|postgres|authenticator/i);
    }
    assert.ok(Date.now() - t0 < 30_000);
    const later = await api(probe.url, { path: "/rest/v1/categories", query: [["select", "id"]] });
    assert.equal(later.status, 200);
  });

  it("ends a statement after 15 s, so one slow request cannot hold a connection for long", async () => {
    const t0 = Date.now();
    const r = await api(probe.url, { method: "POST", path: "/rest/v1/rpc/probe_sleep", ...service(), body: { seconds: 40 } });
    const seconds = (Date.now() - t0) / 1000;
    assert.equal(r.json?.code, "57014", r.text);
    assert.ok(seconds > 14 && seconds < 25, `answered after ${seconds} s`);
  });
});

// psql as the superuser over the emulator's socket; `withPassword` uses the
// emulator's password file, otherwise no password at all is offered.
function psqlAsSuperuser(dataDir, withPassword) {
  const env = { ...process.env, PGPASSFILE: withPassword ? join(dataDir, "keys", "pgpass") : join(dataDir, "no-such-file") };
  delete env.PGPASSWORD;
  return spawnSync("psql", [`host=${join(dataDir, "run")} port=5432 user=postgres dbname=postgres`, "-w", "-X", "-At", "-c", "select 1"],
    { env, encoding: "utf8" });
}

describe("database logins", () => {
  it("the emulator's database lets no one in without a password", () => {
    const without = psqlAsSuperuser(shared.dataDir, false);
    assert.notEqual(without.status, 0);
    assert.match(without.stderr, /password/i);
    const withIt = psqlAsSuperuser(shared.dataDir, true);
    assert.equal(withIt.status, 0, withIt.stderr);
    assert.equal(withIt.stdout.trim(), "1");
  });

  it("a cluster that trusted local logins is switched to passwords on its next start", async () => {
    let emu = await startEmulator();
    const { dataDir } = emu;
    await emu.stop();
    writeFileSync(join(dataDir, "pgdata", "pg_hba.conf"), "local all all trust\n");
    emu = await startEmulator({ dataDir });
    try {
      assert.match(emu.log(), /asks for passwords/);
      assert.notEqual(psqlAsSuperuser(dataDir, false).status, 0);
      assert.equal(psqlAsSuperuser(dataDir, true).status, 0);
      assert.ok(await signIn(emu.url, DEMO.anna));
    } finally {
      assert.equal((await emu.stop()).code, 0);
    }
  });
});

describe("started as root", () => {
  it("leaves closed parent folders as they are and names the one in the way", async () => {
    assert.equal(process.getuid?.(), 0, "this case needs the tests to run as root");
    const closed = mkdtempSync(join(scratch(), "closed-"));
    chmodSync(closed, 0o700);
    const dataDir = join(closed, "data");
    mkdirSync(dataDir);
    await assert.rejects(startEmulator({ dataDir }), (e) => {
      assert.match(e.message, new RegExp(`cannot pass ${closed.replaceAll(".", "\\.")}`));
      return true;
    });
    assert.equal(statSync(closed).mode & 0o777, 0o700);
    rmSync(closed, { recursive: true, force: true });
  });
});
