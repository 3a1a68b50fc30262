// Callers that abuse the HTTP layer itself, over raw sockets where a client
// library would hide what the server does: heads sent slowly or without
// end, many connections from one address, bodies sent without a key or
// past their limit, requests without a body length, byte ranges, and
// uploads whose bytes are not the picture they claim to be.
import { before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { connect } from "node:net";
import { api, newMember, sharedEmulator, upload, PUBLISHABLE_KEY, TINY_PNG } from "./helpers.mjs";

let base, host, port, m;
before(async () => {
  base = (await sharedEmulator()).url;
  ({ hostname: host, port } = new URL(base));
  port = Number(port);
  m = await newMember(base);
});

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A connection that collects what the server answers; `answer` resolves
// with the first complete answer (or status 0 when the server closed or
// `timeout` passed without one).
function open({ from, timeout = 15000 } = {}) {
  const t0 = Date.now();
  const socket = connect({ host, port, localAddress: from });
  socket.on("error", () => {});
  let text = "";
  const answer = new Promise((resolve) => {
    const done = (status) => {
      clearTimeout(timer);
      resolve({ status, ms: Date.now() - t0, text });
    };
    const timer = setTimeout(() => done(0), timeout);
    socket.on("data", (d) => {
      text += d.toString("latin1");
      const headEnd = text.indexOf("\r\n\r\n");
      const status = /^HTTP\/1\.1 (\d+) /.exec(text);
      if (!status || headEnd < 0) return;
      const length = /\r\ncontent-length: *(\d+)/i.exec(text.slice(0, headEnd));
      if (length && text.length - (headEnd + 4) < Number(length[1])) return;
      done(Number(status[1]));
    });
    socket.on("close", () => done(0));
  });
  const connected = new Promise((resolve) => socket.once("connect", resolve));
  const write = (data) => new Promise((resolve) => socket.write(data, () => resolve()));
  return { socket, answer, connected, write, close: () => socket.destroy() };
}

async function exchange(request, options) {
  const c = open(options);
  await c.connected;
  await c.write(request);
  const r = await c.answer;
  c.close();
  return r;
}

// Sends `chunk` up to `times` times, pausing briefly after each, until the
// server answers; the bytes sent until then.
async function sendUntilAnswered(c, chunk, times) {
  let sent = 0;
  for (let i = 0; i < times && !c.socket.destroyed; i++) {
    if (await Promise.race([c.answer, sleep(5).then(() => null)])) break;
    await c.write(chunk);
    sent += chunk.length;
  }
  return sent;
}

const bodyOf = (r) => JSON.parse(r.text.slice(r.text.indexOf("\r\n\r\n") + 4));
const health = (from) => exchange("GET /auth/v1/health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", { from, timeout: 3000 });

describe("request heads", () => {
  it("answers 408 when a head trickles in for longer than a few seconds, one line at a time", async () => {
    const c = open({ timeout: 12000 });
    await c.connected;
    await c.write("GET /auth/v1/health HTTP/1.1\r\nHost: x\r\n");
    const ticker = setInterval(() => c.write("X-Slow: 1\r\n"), 1000);
    const r = await c.answer;
    clearInterval(ticker);
    c.close();
    assert.equal(r.status, 408, r.text);
    assert.ok(r.ms >= 4000 && r.ms < 8000, `answered after ${r.ms} ms`);
    assert.match(r.text, /\r\nConnection: close\r\n/i);
  });

  it("refuses heads over their limits as soon as they pass them, with a well-formed answer", async () => {
    const line = (n, size) => `X-Field-${n}: ${"v".repeat(size)}\r\n`;
    const cases = [
      ["101 short fields", 431, Array.from({ length: 101 }, (_, i) => line(i, 1)).join("")],
      ["one field of 9 KB", 431, line(0, 9 * 1024)],
      ["five fields of 7 KB", 431, Array.from({ length: 5 }, (_, i) => line(i, 7 * 1024)).join("")],
    ];
    for (const [what, status, fields] of cases) {
      const r = await exchange(`GET /auth/v1/health HTTP/1.1\r\nHost: x\r\n${fields}\r\n`);
      assert.equal(r.status, status, `${what}: ${r.text.slice(0, 200)}`);
      assert.ok(bodyOf(r).message, what);
    }
    const long = await exchange(`GET /rest/v1/categories?select=${"a".repeat(9 * 1024)} HTTP/1.1\r\nHost: x\r\n\r\n`);
    assert.equal(long.status, 414);
    const within = Array.from({ length: 90 }, (_, i) => line(i, 200)).join("");
    const ok = await exchange(`GET /auth/v1/health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n${within}\r\n`);
    assert.equal(ok.status, 200, ok.text.slice(0, 200));
  });

  it("stops reading 10,000 header fields of 4 KB long before their end", async () => {
    const c = open();
    await c.connected;
    await c.write("GET /auth/v1/health HTTP/1.1\r\nHost: x\r\n");
    const field = `X-Big: ${"b".repeat(4096)}\r\n`;
    const sent = await sendUntilAnswered(c, Buffer.from(field.repeat(16)), 10000 / 16);
    const r = await c.answer;
    c.close();
    assert.equal(r.status, 431, r.text.slice(0, 200));
    assert.ok(sent < 4 * 1024 * 1024, `${sent} bytes sent before the answer`);
  });
});

describe("connections", () => {
  it("keeps answering others while one address holds many connections with unfinished heads", async () => {
    // 140 connections from 127.0.0.2, each sending a header line every 2 s.
    const slow = Array.from({ length: 140 }, () => open({ from: "127.0.0.2", timeout: 10000 }));
    await Promise.all(slow.map((c) => c.connected));
    await Promise.all(slow.map((c) => c.write("GET /auth/v1/health HTTP/1.1\r\nHost: x\r\n")));
    const ticker = setInterval(() => slow.forEach((c) => c.write("X-Slow: 1\r\n")), 2000);
    const refused = [];
    slow.forEach((c) => c.answer.then((r) => r.status && refused.push(r)));
    try {
      await sleep(300);
      // Another address is served at once, however many are waiting.
      for (let i = 0; i < 3; i++) {
        const r = await health("127.0.0.1");
        assert.equal(r.status, 200, `health ${i}: ${r.text}`);
        assert.ok(r.ms < 1000, `health ${i} answered after ${r.ms} ms`);
        await sleep(500);
      }
      // The address's own connections past its share were refused at once.
      assert.ok(refused.length >= 12, `${refused.length} refused`);
      for (const r of refused) {
        assert.equal(r.status, 503, r.text);
        assert.ok(r.ms < 1500, `refused after ${r.ms} ms`);
      }
    } finally {
      clearInterval(ticker);
      slow.forEach((c) => c.close());
    }
    await sleep(200);
    assert.equal((await health("127.0.0.2")).status, 200, "served again once its connections closed");
  });
});

describe("bodies and keys", () => {
  const big = 49 * 1024 * 1024;
  it("answers 401 before reading a body sent without a valid key, on every API", async () => {
    const cases = [
      ["POST /rest/v1/comments", {}, /"No API key found in request"/],
      ["POST /auth/v1/signup", {}, /"no_api_key"/],
      ["POST /storage/v1/object/avatars/x/a.png", {}, /"Unauthorized"/],
      ["PATCH /rest/v1/profiles?id=eq.x", { apikey: "sb_publishable_wrong" }, /"Invalid API key"/],
      ["PUT /storage/v1/object/avatars/x/a.png", { apikey: "wrong" }, /"Invalid API key"/],
    ];
    // A length the head does not state as one number is refused before anything else.
    for (const length of [`${big}, ${big}`, "12abc", "-1"]) {
      const r = await exchange(`POST /rest/v1/comments HTTP/1.1\r\nHost: x\r\nContent-Length: ${length}\r\n\r\n{`, { timeout: 3000 });
      assert.equal(r.status, 400, `${length}: ${r.text}`);
      assert.equal(bodyOf(r).message, "Invalid Content-Length");
    }
    for (const [line, headers, body] of cases) {
      const fields = Object.entries(headers).map(([k, v]) => `${k}: ${v}\r\n`).join("");
      // The body is never sent: only an answer given without it passes.
      const r = await exchange(`${line} HTTP/1.1\r\nHost: x\r\n${fields}Content-Type: application/json\r\nContent-Length: ${big}\r\n\r\n{`, { timeout: 3000 });
      assert.equal(r.status, 401, `${line}: ${r.text}`);
      assert.match(r.text, body, line);
      assert.match(r.text, /\r\nConnection: close\r\n/i);
    }
  });

  it("takes 16 keyless uploads of 49 MB at once without reading them, and answers each", async () => {
    const chunk = Buffer.alloc(1024 * 1024, 0x61);
    const results = await Promise.all(Array.from({ length: 16 }, async (_, i) => {
      const c = open({ timeout: 10000 });
      await c.connected;
      await c.write(`POST /storage/v1/object/avatars/u${i}/a.png HTTP/1.1\r\nHost: x\r\nContent-Type: image/png\r\nContent-Length: ${big}\r\n\r\n`);
      const sent = await sendUntilAnswered(c, chunk, big / chunk.length);
      const r = await c.answer;
      c.close();
      return { ...r, sent };
    }));
    for (const r of results) {
      assert.equal(r.status, 401, r.text);
      assert.ok(r.sent < big, `the whole body was read (${r.sent} bytes)`);
    }
    assert.equal((await health()).status, 200);
  });

  it("answers 413 to an over-limit body announced with Expect: 100-continue, and keeps CORS preflights working", async () => {
    const r = await exchange(
      `POST /rest/v1/comments HTTP/1.1\r\nHost: x\r\napikey: ${PUBLISHABLE_KEY}\r\nContent-Type: application/json\r\nContent-Length: ${11 * 1024 * 1024}\r\nExpect: 100-continue\r\n\r\n`,
      { timeout: 3000 },
    );
    assert.match(r.text, /^HTTP\/1\.1 413 Payload Too Large\r\n/);
    assert.equal(bodyOf(r).code, "PGRST413");
    const within = await exchange(
      `POST /rest/v1/comments HTTP/1.1\r\nHost: x\r\napikey: ${PUBLISHABLE_KEY}\r\nContent-Type: application/json\r\nContent-Length: 2\r\nExpect: 100-continue\r\nConnection: close\r\n\r\n`,
      { timeout: 3000 },
    );
    assert.equal(within.status, 100, "a body within the limit is asked for");
    const preflight = await exchange(
      "OPTIONS /rest/v1/comments HTTP/1.1\r\nHost: x\r\nOrigin: kellenglanz://app\r\nAccess-Control-Request-Method: POST\r\n" +
        "Access-Control-Request-Headers: apikey, content-type\r\nConnection: close\r\n\r\n",
    );
    assert.equal(preflight.status, 200);
    assert.match(preflight.text, /\r\nAccess-Control-Allow-Origin: kellenglanz:\/\/app\r\n/i);
  });

  it("answers at once a request with neither a length nor chunks: it has no body", async () => {
    const member = await newMember(base);
    const r = await exchange(
      `POST /auth/v1/logout HTTP/1.1\r\nHost: x\r\napikey: ${PUBLISHABLE_KEY}\r\nAuthorization: Bearer ${member.token}\r\nConnection: close\r\n\r\n`,
      { timeout: 4000 },
    );
    assert.equal(r.status, 204, r.text);
    assert.ok(r.ms < 1000, `answered after ${r.ms} ms`);
  });
});

describe("byte ranges", () => {
  it("REST and auth answers stay whole under Range; row ranges still apply", async () => {
    const whole = await api(base, { path: "/rest/v1/categories", query: [["select", "id"]] });
    const bytes = await api(base, { path: "/rest/v1/categories", query: [["select", "id"]], headers: { Range: "bytes=0-10" } });
    assert.equal(bytes.status, 200);
    assert.deepEqual(bytes.json, whole.json);
    const rows = await api(base, { path: "/rest/v1/categories", query: [["select", "id"]], headers: { Range: "0-1", "Range-Unit": "items" } });
    assert.equal(rows.status, 200, rows.text);
    assert.deepEqual(rows.json, whole.json.slice(0, 2));
    assert.equal(rows.headers.get("content-range"), "0-1/*");
    const settings = await api(base, { path: "/auth/v1/settings", headers: { Range: "bytes=0-5" } });
    assert.equal(settings.status, 200);
    assert.equal(typeof settings.json.external, "object");
  });

  it("object downloads serve one byte range with 206, refuse one outside the object with 416", async () => {
    const path = `${m.id}/range-${Date.now()}.png`;
    assert.equal((await upload(base, { bucket: "avatars", path, token: m.token })).status, 200);
    const url = `${base}/storage/v1/object/public/avatars/${path}`;
    const n = TINY_PNG.length;
    const cases = [
      ["bytes=0-3", 206, TINY_PNG.subarray(0, 4), `bytes 0-3/${n}`],
      [`bytes=${n - 4}-`, 206, TINY_PNG.subarray(n - 4), `bytes ${n - 4}-${n - 1}/${n}`],
      ["bytes=-2", 206, TINY_PNG.subarray(n - 2), `bytes ${n - 2}-${n - 1}/${n}`],
      [`bytes=${n}-`, 416, null, `bytes */${n}`],
      [undefined, 200, TINY_PNG, null],
    ];
    for (const [range, status, bytes, contentRange] of cases) {
      const r = await fetch(url, { headers: range ? { Range: range } : {} });
      const body = Buffer.from(await r.arrayBuffer());
      assert.equal(r.status, status, `${range}: ${body}`);
      assert.equal(r.headers.get("content-range"), contentRange, range);
      if (bytes) assert.deepEqual(body, bytes, range);
      if (status < 300) assert.equal(r.headers.get("x-content-type-options"), "nosniff", range);
    }
  });
});

describe("uploaded pictures", () => {
  it("refuses bytes that are not the declared picture type with 415 and stores nothing", async () => {
    const html = Buffer.from("<html><script>alert(document.cookie)</script></html>");
    const cases = [
      ["image/png", html],
      ["image/jpeg", TINY_PNG],
      ["image/webp", Buffer.from("RIFF\0\0\0\0WAVEfmt ")],
      ["image/gif", Buffer.alloc(0)],
    ];
    for (const [type, bytes] of cases) {
      const path = `${m.id}/fake-${Date.now()}.img`;
      const r = await upload(base, { bucket: "avatars", path, token: m.token, type, bytes });
      assert.equal(r.status, 415, `${type}: ${r.text}`);
      assert.equal(r.json.error, "invalid_mime_type", type);
      const back = await fetch(`${base}/storage/v1/object/public/avatars/${path}`);
      assert.equal(back.status, 404, `${type}: stored after all`);
      await back.arrayBuffer();
    }
    const real = `${m.id}/real-${Date.now()}.png`;
    assert.equal((await upload(base, { bucket: "avatars", path: real, token: m.token })).status, 200);
    const served = await fetch(`${base}/storage/v1/object/public/avatars/${real}`);
    assert.equal(served.headers.get("content-type"), "image/png");
    assert.equal(served.headers.get("x-content-type-options"), "nosniff");
    assert.deepEqual(Buffer.from(await served.arrayBuffer()), TINY_PNG);
  });
});
