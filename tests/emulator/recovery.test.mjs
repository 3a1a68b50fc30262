// Password recovery by e-mailed code (recover, verify, then the new
// password), the mailbox the emulator writes its e-mails to, and password
// changes: the current password, and the member's other sessions ending.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { readdirSync, readFileSync, existsSync, statSync, renameSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { createHmac } from "node:crypto";
import { api, sharedEmulator, startEmulator, signIn, newMember, uniqueEmail } from "./helpers.mjs";

let shared, own;
before(async () => {
  shared = await sharedEmulator();
  // Codes that expire after a second.
  own = await startEmulator({ args: ["--recovery-code-lifetime", "1"] });
});
after(async () => {
  if (own) assert.equal((await own.stop()).code, 0);
});

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The mailbox's messages to one address, oldest first, as { file, head, body }.
function mails(emu, email) {
  const dir = join(emu.dataDir, "mail");
  if (!existsSync(dir)) return [];
  return readdirSync(dir)
    .filter((f) => f.endsWith(".eml"))
    .sort()
    .map((f) => {
      const text = readFileSync(join(dir, f), "utf8");
      const split = text.indexOf("\r\n\r\n");
      return { file: join(dir, f), text, head: text.slice(0, split), body: text.slice(split + 4) };
    })
    .filter((m) => m.head.includes(`To: <${email.toLowerCase()}>`));
}

const quotedPrintable = (s) =>
  Buffer.from(s.replace(/=\r\n/g, "").replace(/=([0-9A-F]{2})/g, (_, h) => String.fromCharCode(parseInt(h, 16))), "latin1").toString("utf8");

function codeOf(mail) {
  const m = quotedPrintable(mail.body).match(/^\s+(\d{6})\s*$/m);
  assert.ok(m, `no code in ${mail.text}`);
  return m[1];
}

const recover = (emu, email) => api(emu.url, { method: "POST", path: "/auth/v1/recover", body: { email, gotrue_meta_security: {} } });
const verify = (emu, email, token) =>
  api(emu.url, { method: "POST", path: "/auth/v1/verify", body: { type: "recovery", email, token } });
const changePassword = (emu, token, body) =>
  api(emu.url, { method: "PUT", path: "/auth/v1/user", token, body: { ...body, code_challenge: null, code_challenge_method: null } });
const refresh = (emu, refreshToken) =>
  api(emu.url, { method: "POST", path: "/auth/v1/token", query: [["grant_type", "refresh_token"]], body: { refresh_token: refreshToken } });
const passwordGrant = (emu, email, password) =>
  api(emu.url, { method: "POST", path: "/auth/v1/token", query: [["grant_type", "password"]], body: { email, password } });

async function recoveredCode(emu, member) {
  const r = await recover(emu, member.email);
  assert.equal(r.status, 200, r.text);
  const list = mails(emu, member.email);
  assert.ok(list.length > 0, "no mail written");
  return codeOf(list.at(-1));
}

describe("password recovery", () => {
  it("a code from the mailbox signs the member in, and the new password needs no current one", async () => {
    const m = await newMember(shared.url);
    const code = await recoveredCode(shared, m);
    const session = await verify(shared, m.email.toUpperCase(), code);
    assert.equal(session.status, 200, session.text);
    for (const k of ["access_token", "refresh_token", "expires_at", "user"]) assert.ok(session.json[k], k);
    assert.equal(session.json.user.id, m.id);
    const claims = JSON.parse(Buffer.from(session.json.access_token.split(".")[1], "base64url").toString());
    assert.equal(claims.amr[0].method, "otp");

    const changed = await changePassword(shared, session.json.access_token, { password: "Vergessen9" });
    assert.equal(changed.status, 200, changed.text);
    assert.equal((await passwordGrant(shared, m.email, m.password)).json.msg, "Invalid login credentials");
    assert.ok(await signIn(shared.url, { email: m.email, password: "Vergessen9" }));
  });

  it("the mailbox file is a proper message: German subject and text, the code, readable by its owner only", async () => {
    const m = await newMember(shared.url);
    const code = await recoveredCode(shared, m);
    const mail = mails(shared, m.email).at(-1);
    assert.match(mail.file, /\/mail\/\d{13}-[A-Za-z0-9]{16}\.eml$/);
    assert.equal(statSync(mail.file).mode & 0o777, 0o600);
    assert.ok(!/[^\r]\n/.test(mail.text), "every line ends in CRLF");
    // Header lines, unfolded (RFC 5322 2.2.3).
    const headers = Object.fromEntries(
      mail.head
        .replace(/\r\n[ \t]/g, " ")
        .split("\r\n")
        .map((l) => [l.slice(0, l.indexOf(":")).toLowerCase(), l.slice(l.indexOf(":") + 2)]),
    );
    for (const h of ["from", "to", "subject", "date", "message-id", "mime-version", "content-type", "content-transfer-encoding"])
      assert.ok(headers[h], h);
    assert.match(headers.date, /^[A-Z][a-z]{2}, \d{2} [A-Z][a-z]{2} \d{4} \d{2}:\d{2}:\d{2} \+0000$/);
    assert.match(headers["message-id"], /^<[^<>@\s]+@[^<>@\s]+>$/);
    assert.equal(headers["content-type"], "text/plain; charset=UTF-8");
    const words = headers.subject.split(" ").map((w) => w.match(/^=\?UTF-8\?B\?([A-Za-z0-9+/=]+)\?=$/));
    assert.ok(words.every(Boolean), headers.subject);
    const subject = Buffer.concat(words.map((w) => Buffer.from(w[1], "base64"))).toString("utf8");
    assert.equal(subject, "Dein Code für ein neues Passwort bei Kellenglanz");
    const text = quotedPrintable(mail.body);
    assert.match(text, /neues Passwort angefordert/);
    assert.match(text, /Der Code gilt 60 Minuten und nur einmal\./);
    assert.ok(text.includes(code));
    for (const line of mail.text.split("\r\n")) assert.ok(line.length <= 78, line);
  });

  it("an unknown address gets the same answer as a known one, in about the same time, and no mail", async () => {
    const known = await newMember(shared.url);
    const unknown = uniqueEmail("niemand");
    const timed = async (email) => {
      const t = performance.now();
      const r = await recover(shared, email);
      return { r, ms: performance.now() - t };
    };
    const a = await timed(known.email);
    const b = await timed(unknown);
    assert.equal(a.r.status, 200);
    assert.equal(b.r.status, 200);
    assert.equal(a.r.text, b.r.text);
    assert.ok(Math.abs(a.ms - b.ms) < 50, `${a.ms} vs ${b.ms}`);
    assert.equal(mails(shared, unknown).length, 0);
    // Asking again at once is refused alike for both.
    const again = [await recover(shared, known.email), await recover(shared, unknown)];
    for (const r of again) {
      assert.equal(r.status, 429);
      assert.equal(r.json.code, "over_email_send_rate_limit");
    }
    assert.equal(again[0].text.replace(/\d+ seconds/, "N"), again[1].text.replace(/\d+ seconds/, "N"));
    // Verifying for an unknown address answers as a wrong code does.
    const v = await verify(shared, unknown, "123456");
    assert.equal(v.status, 403);
    assert.equal(v.json.code, "otp_expired");
  });

  it("a wrong code is refused, the right one still works once, and a used code is refused", async () => {
    const m = await newMember(shared.url);
    const code = await recoveredCode(shared, m);
    const wrong = String((Number(code) + 1) % 1000000).padStart(6, "0");
    const refused = await verify(shared, m.email, wrong);
    assert.equal(refused.status, 403);
    assert.deepEqual([refused.json.code, refused.json.msg], ["otp_expired", "Token has expired or is invalid"]);
    assert.equal((await verify(shared, m.email, code)).status, 200);
    const reused = await verify(shared, m.email, code);
    assert.equal(reused.status, 403);
    assert.equal(reused.json.code, "otp_expired");
  });

  it("a code older than its lifetime is refused", async () => {
    const m = await newMember(own.url);
    const code = await recoveredCode(own, m);
    assert.match(quotedPrintable(mails(own, m.email).at(-1).body), /Der Code gilt 1 Minute /);
    await sleep(2100);
    const r = await verify(own, m.email, code);
    assert.equal(r.status, 403);
    assert.equal(r.json.code, "otp_expired");
    assert.ok(await signIn(own.url, m), "the old password still works");
  });

  it("after five wrong codes every try is refused, even the right code", async () => {
    const m = await newMember(shared.url);
    const code = await recoveredCode(shared, m);
    const wrong = String((Number(code) + 7) % 1000000).padStart(6, "0");
    const statuses = [];
    for (let i = 0; i < 5; i++) statuses.push((await verify(shared, m.email, wrong)).status);
    assert.deepEqual(statuses, [403, 403, 403, 403, 429]);
    const right = await verify(shared, m.email, code);
    assert.equal(right.status, 429);
    assert.equal(right.json.code, "over_request_rate_limit");
    // Unknown addresses are bounded the same way.
    const unknown = uniqueEmail("niemand");
    const other = [];
    for (let i = 0; i < 6; i++) other.push((await verify(shared, unknown, "000000")).status);
    assert.deepEqual(other, [403, 403, 403, 403, 429, 429]);
  });

  it("bad requests get a clear refusal and send nothing", async () => {
    const cases = [
      [{}, 422, "validation_failed"],
      [{ email: "kein-at-zeichen" }, 400, "validation_failed"],
    ];
    for (const [body, status, code] of cases) {
      const r = await api(shared.url, { method: "POST", path: "/auth/v1/recover", body });
      assert.equal(r.status, status, JSON.stringify(body));
      assert.equal(r.json.code, code);
    }
    const verifyCases = [
      [{ email: "a@b.de", token: "123456" }, 400],
      [{ type: "signup", email: "a@b.de", token: "123456" }, 400],
      [{ type: "recovery", email: "a@b.de" }, 400],
    ];
    for (const [body, status] of verifyCases) {
      const r = await api(shared.url, { method: "POST", path: "/auth/v1/verify", body });
      assert.equal(r.status, status, JSON.stringify(body));
      assert.equal(r.json.code, "validation_failed");
    }
  });

  it("the code is never logged", async () => {
    const m = await newMember(own.url);
    const code = await recoveredCode(own, m);
    assert.equal((await verify(own, m.email, code)).status, 200);
    assert.ok(!own.log().includes(code));
  });

  it("a mail that cannot be written is reported as a failure, not as sent", async () => {
    const m = await newMember(own.url);
    const dir = join(own.dataDir, "mail");
    const kept = `${dir}.kept`;
    renameSync(dir, kept);
    writeFileSync(dir, "not a folder");
    try {
      const r = await recover(own, m.email);
      assert.equal(r.status, 500, r.text);
      assert.equal(r.json.msg, "Error sending recovery email");
    } finally {
      rmSync(dir);
      renameSync(kept, dir);
    }
  });
});

describe("password change", () => {
  it("needs the right current password", async () => {
    const m = await newMember(shared.url);
    const cases = [
      [{ password: "Neuespw12" }, 400, "current_password_required"],
      [{ password: "Neuespw12", current_password: "" }, 400, "current_password_required"],
      [{ password: "Neuespw12", current_password: "Falsch123" }, 400, "current_password_invalid"],
    ];
    for (const [body, status, code] of cases) {
      const r = await changePassword(shared, m.token, body);
      assert.equal(r.status, status, JSON.stringify(body));
      assert.equal(r.json.code, code);
    }
    assert.ok(await signIn(shared.url, m), "the old password still works");
    const ok = await changePassword(shared, m.token, { password: "Neuespw12", current_password: m.password });
    assert.equal(ok.status, 200, ok.text);
    assert.ok(await signIn(shared.url, { email: m.email, password: "Neuespw12" }));
    // Metadata alone needs no password.
    const meta = await changePassword(shared, m.token, { data: { display_name: "Umbenannt" } });
    assert.equal(meta.status, 200, meta.text);
  });

  it("ends the member's other sessions; the one that changed it keeps working", async () => {
    const m = await newMember(shared.url);
    const other = await signIn(shared.url, m);
    const stranger = await newMember(shared.url);
    const ok = await changePassword(shared, m.token, { password: "Neuespw12", current_password: m.password });
    assert.equal(ok.status, 200, ok.text);
    const refused = await refresh(shared, other.refresh_token);
    assert.equal(refused.status, 400);
    assert.equal((await api(shared.url, { path: "/auth/v1/user", token: other.access_token })).status, 403);
    const kept = await refresh(shared, m.session.refresh_token);
    assert.equal(kept.status, 200, kept.text);
    assert.equal((await api(shared.url, { path: "/auth/v1/user", token: m.token })).status, 200);
    // Another member's sessions are untouched.
    assert.equal((await refresh(shared, stranger.session.refresh_token)).status, 200);
  });

  it("only a recovery session of the last ten minutes changes the password without the current one", async () => {
    const m = await newMember(shared.url);
    const secret = readFileSync(join(shared.dataDir, "keys", "jwt_secret"), "utf8").trim();
    const [, payload] = m.token.split(".");
    const claims = JSON.parse(Buffer.from(payload, "base64url").toString());
    assert.equal(claims.amr[0].method, "password");
    const tokenWith = (amr) => {
      const head = Buffer.from(JSON.stringify({ alg: "HS256", typ: "JWT" })).toString("base64url");
      const body = Buffer.from(JSON.stringify({ ...claims, amr })).toString("base64url");
      const sig = createHmac("sha256", secret).update(`${head}.${body}`).digest("base64url");
      return `${head}.${body}.${sig}`;
    };
    const now = Math.floor(Date.now() / 1000);
    const stale = await changePassword(shared, tokenWith([{ method: "otp", timestamp: now - 660 }]), { password: "Neuespw12" });
    assert.equal(stale.status, 400, stale.text);
    assert.equal(stale.json.code, "current_password_required");
    const fresh = await changePassword(shared, tokenWith([{ method: "otp", timestamp: now - 60 }]), { password: "Neuespw12" });
    assert.equal(fresh.status, 200, fresh.text);
  });
});
