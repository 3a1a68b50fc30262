// Start, stop and restart: a stop with requests in flight loses no
// committed write, a restart applies nothing twice, --reset starts over,
// a failing migration stops the start without leaving half of it, and
// --delay-ms holds back every answer, refusals too, without serialising them.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { tmpdir } from "node:os";
import { api, emulatorBinary, freePort, startEmulator, signIn, DEMO, projectCopy } from "./helpers.mjs";


describe("lifecycle", () => {
  it("SIGTERM with writes in flight keeps every acknowledged write; restart and --reset work", async () => {
    let emu = await startEmulator();
    const { dataDir } = emu;
    const serviceKey = emu.serviceKey;
    const sess = await signIn(emu.url, DEMO.anna);
    const recipes = await api(emu.url, { path: "/rest/v1/recipes", query: [["select", "id"], ["limit", "1"]] });
    const recipeId = recipes.json[0].id;
    const tag = `stop-${Date.now()}`;
    const writes = [];
    // A stream of writes, one every 5 ms; the stop comes in the middle.
    for (let i = 0; i < 60; i++) {
      writes.push(
        api(emu.url, { method: "POST", path: "/rest/v1/comments", token: sess.access_token,
          body: { recipe_id: recipeId, author_id: sess.user.id, content: `${tag} ${i}` } }).catch((e) => ({ status: 0, error: e })),
      );
      await new Promise((r) => setTimeout(r, 5));
      if (i === 30) emu.child.kill("SIGTERM");
    }
    const results = await Promise.all(writes);
    const exit = await emu.stop();
    assert.equal(exit.code, 0, emu.log().slice(-2000));
    const acknowledged = results.map((r, i) => (r.status === 201 ? `${tag} ${i}` : null)).filter(Boolean);
    assert.ok(acknowledged.length >= 1, "some writes were answered before the stop");
    assert.match(emu.log(), /finishing requests in flight/);

    emu = await startEmulator({ dataDir });
    try {
      assert.equal(emu.serviceKey, serviceKey, "keys survive a restart");
      const restartLog = emu.log().split("SIGTERM").pop();
      assert.doesNotMatch(restartLog, /applied .*migrations/);
      assert.doesNotMatch(restartLog, /generated \d+ demo pictures/);
      const again = await signIn(emu.url, DEMO.anna);
      const stored = await api(emu.url, { path: "/rest/v1/comments", query: [["select", "content"], ["content", `like.${tag}*`]], token: again.access_token });
      const contents = new Set(stored.json.map((c) => c.content));
      for (const a of acknowledged) assert.ok(contents.has(a), `lost acknowledged write ${a}`);
      assert.ok(contents.size <= 60);
    } finally {
      assert.equal((await emu.stop()).code, 0);
    }

    emu = await startEmulator({ dataDir, args: ["--reset"] });
    try {
      assert.notEqual(emu.serviceKey, serviceKey, "--reset makes new keys");
      const fresh = await signIn(emu.url, DEMO.anna);
      const stored = await api(emu.url, { path: "/rest/v1/comments", query: [["select", "content"], ["content", `like.${tag}*`]], token: fresh.access_token });
      assert.deepEqual(stored.json, []);
      const list = await api(emu.url, { path: "/rest/v1/recipes", query: [["select", "id"]] });
      assert.ok(list.json.length > 0, "demo data is back");
    } finally {
      await emu.stop();
    }
  });

  it("a failing migration stops the start, names the file and leaves nothing of it", async () => {
    const project = projectCopy();
    const broken = project.migration("broken");
    writeFileSync(broken, "create table public.half_done (id int);\nselect * from no_such_table;\n");
    await assert.rejects(startEmulator({ args: ["--project-dir", project.dir] }), /99990101000000_broken\.sql/);

    writeFileSync(broken, "create table public.half_done (id int);\n");
    const dataDir = mkdtempSync(join(process.env.KG_TMP ?? tmpdir(), "emu-fixed-"));
    const emu = await startEmulator({ dataDir, args: ["--project-dir", project.dir] });
    try {
      const r = await api(emu.url, { path: "/rest/v1/half_done", query: [["select", "id"]] });
      assert.equal(r.status, 200);
      assert.deepEqual(r.json, []);
    } finally {
      await emu.stop();
    }
  });

  it("a cluster made by another PostgreSQL major version is refused in one line and left as it is", async () => {
    let emu = await startEmulator();
    const { dataDir, serviceKey } = emu;
    assert.equal((await emu.stop()).code, 0);
    const versionFile = join(dataDir, "pgdata", "PG_VERSION");
    const made = readFileSync(versionFile, "utf8");
    const other = String(Number(made.trim()) + 1);
    writeFileSync(versionFile, `${other}\n`);
    // Every entry of the data folder with its size and modification time.
    const snapshot = () => {
      const out = [];
      const walk = (dir) => {
        for (const entry of readdirSync(dir, { withFileTypes: true })) {
          const p = join(dir, entry.name);
          const st = statSync(p);
          out.push(`${p} ${st.size} ${st.mtimeMs}`);
          if (entry.isDirectory()) walk(p);
        }
      };
      walk(dataDir);
      return out.sort();
    };
    const before = snapshot();
    const run = spawnSync(emulatorBinary, ["--data", dataDir, "--port", String(await freePort())], {
      encoding: "utf8",
      timeout: 60_000,
    });
    assert.equal(run.status, 1, run.stderr);
    const lines = run.stderr.split("\n").filter((l) => l.includes(`made by PostgreSQL ${other}`));
    assert.equal(lines.length, 1, run.stderr);
    assert.match(lines[0], new RegExp(`the server programs in \\S+ are PostgreSQL ${made.trim()};.*--reset`));
    assert.deepEqual(snapshot(), before, "the data folder is untouched");

    writeFileSync(versionFile, made);
    emu = await startEmulator({ dataDir });
    try {
      assert.equal(emu.serviceKey, serviceKey, "the keys are kept");
      await signIn(emu.url, DEMO.anna);
    } finally {
      await emu.stop();
    }
  });

  it("--delay-ms 300 holds back every answer by 300 ms, refusals too, and answers side by side", async () => {
    const emu = await startEmulator({ args: ["--delay-ms", "300"] });
    try {
      const timed = async (request) => {
        const start = performance.now();
        const r = await request();
        return { status: r.status, ms: performance.now() - start };
      };
      const list = () => api(emu.url, { path: "/rest/v1/recipes", query: [["select", "id"], ["limit", "1"]] });
      const refused = () => fetch(`${emu.url}/rest/v1/recipes`, { method: "POST", body: "{}", headers: { "Content-Type": "application/json" } });
      const [read, refusal] = [await timed(list), await timed(refused)];
      assert.equal(read.status, 200);
      assert.equal(refusal.status, 401);
      for (const { ms } of [read, refusal]) assert.ok(ms >= 300, `answered after ${ms} ms`);
      // Five at once take one delay, not five.
      const start = performance.now();
      const all = await Promise.all(Array.from({ length: 5 }, list));
      assert.deepEqual(all.map((r) => r.status), [200, 200, 200, 200, 200]);
      assert.ok(performance.now() - start < 1200, `five side by side took ${performance.now() - start} ms`);
    } finally {
      await emu.stop();
    }
  });
});
