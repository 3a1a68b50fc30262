// Faults: the emulator killed with SIGKILL in the middle of writes, its
// PostgreSQL killed under it (and unable to come back), and stop signals
// at every moment of a run, from the start to its last microseconds.
// Every emulator here is started by this file and only processes it
// started are signalled.
import { before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { chmodSync, existsSync, mkdtempSync, openSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { api, emulatorBinary, freePort, newMember, projectCopy, startEmulator, upload, SELECT, TINY_PNG } from "./helpers.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The server process of an emulator's own cluster.
const postmasterPid = (dataDir) => Number(readFileSync(join(dataDir, "pgdata", "postmaster.pid"), "utf8").split("\n")[0]);
const alive = (pid) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch (e) {
    return e.code === "EPERM";
  }
};

function exitOf(child, ms) {
  return new Promise((resolve, reject) => {
    if (child.exitCode !== null || child.signalCode !== null) return resolve({ code: child.exitCode, signal: child.signalCode });
    const timer = setTimeout(() => reject(new Error(`no exit within ${ms} ms`)), ms);
    child.once("exit", (code, signal) => {
      clearTimeout(timer);
      resolve({ code, signal });
    });
  });
}

// Reads with the service key, past every policy.
const asService = (emu, request) => api(emu.url, { ...request, token: emu.serviceKey, headers: { apikey: emu.serviceKey, ...request.headers } });

const recipeIds = async (emu) => (await api(emu.url, { path: "/rest/v1/recipes", query: [["select", "id"]] })).json.map((r) => r.id);

// Members writing comments, favourites and photos as fast as they can;
// returns what was acknowledged.
function writeLoad(emu, members, recipes, tag) {
  const acked = { comments: [], favorites: [], uploads: [] };
  let running = true;
  const done = Promise.all(
    members.map(async (m, k) => {
      for (let i = 0; running; i++) {
        try {
          if (i % 3 === 0) {
            const content = `${tag} ${k}-${i}`;
            const r = await api(emu.url, { method: "POST", path: "/rest/v1/comments", token: m.token,
              body: { recipe_id: recipes[i % recipes.length], author_id: m.id, content } });
            if (r.status === 201) acked.comments.push(content);
          } else if (i % 3 === 1) {
            const recipe = recipes[Math.floor(i / 3) % recipes.length];
            const r = await api(emu.url, { method: "POST", path: "/rest/v1/favorites", token: m.token, body: { user_id: m.id, recipe_id: recipe } });
            if (r.status === 201) acked.favorites.push([m.id, recipe]);
          } else {
            const path = `${m.id}/${tag}-${i}.png`;
            const bytes = Buffer.concat([TINY_PNG, Buffer.from(path)]);
            const r = await upload(emu.url, { bucket: "recipe-images", path, token: m.token, bytes });
            if (r.status === 200) acked.uploads.push([path, bytes]);
          }
        } catch {
          // No answer: not acknowledged.
          await sleep(20);
        }
      }
    }),
  );
  return { acked, stop: async () => { running = false; await done; } };
}

async function assertPresent(emu, acked, tag) {
  const comments = await asService(emu, { path: "/rest/v1/comments", query: [["select", "content"], ["content", `like.${tag}*`]] });
  const stored = new Set(comments.json.map((c) => c.content));
  for (const c of acked.comments) assert.ok(stored.has(c), `lost comment ${c}`);
  const favorites = await asService(emu, { path: "/rest/v1/favorites", query: [["select", "user_id,recipe_id"]] });
  const pairs = new Set(favorites.json.map((f) => `${f.user_id}/${f.recipe_id}`));
  for (const [u, r] of acked.favorites) assert.ok(pairs.has(`${u}/${r}`), `lost favourite ${u}/${r}`);
  for (const [path, bytes] of acked.uploads) {
    const got = await fetch(`${emu.url}/storage/v1/object/public/recipe-images/${path}`);
    assert.equal(got.status, 200, `lost upload ${path}`);
    assert.deepEqual(Buffer.from(await got.arrayBuffer()), bytes, path);
  }
}

describe("the emulator killed", () => {
  it("SIGKILL in the middle of writes loses no acknowledged write, and the restart serves again", async () => {
    let emu = await startEmulator();
    const { dataDir, serviceKey } = emu;
    const members = [];
    for (let i = 0; i < 4; i++) members.push(await newMember(emu.url));
    const recipes = await recipeIds(emu);
    const tag = `kill-${Date.now()}`;
    const load = writeLoad(emu, members, recipes, tag);
    await sleep(2000);
    const firstServer = postmasterPid(dataDir);
    emu.child.kill("SIGKILL");
    await exitOf(emu.child, 10_000);
    await load.stop();
    const { acked } = load;
    assert.ok(acked.comments.length > 3 && acked.favorites.length > 3 && acked.uploads.length > 3, JSON.stringify({
      comments: acked.comments.length, favorites: acked.favorites.length, uploads: acked.uploads.length }));

    // The old server stops on its own (its parent is gone); the new
    // emulator waits for it and starts its own.
    emu = await startEmulator({ dataDir });
    try {
      assert.equal(emu.serviceKey, serviceKey);
      assert.ok(!alive(firstServer) || postmasterPid(dataDir) !== firstServer);
      await assertPresent(emu, acked, tag);
      const again = await api(emu.url, { method: "POST", path: "/rest/v1/comments", token: members[0].token,
        body: { recipe_id: recipes[0], author_id: members[0].id, content: `${tag} after` } });
      assert.equal(again.status, 201, again.text);
      const list = await api(emu.url, { path: "/rest/v1/recipes", query: [["select", SELECT.recipeList]] });
      assert.equal(list.status, 200);
    } finally {
      assert.equal((await emu.stop()).code, 0, emu.log().slice(-2000));
    }
  });
});

describe("PostgreSQL killed under the emulator", () => {
  it("is started again; meanwhile answers are 503 without internals, and nothing acknowledged is lost", async () => {
    const emu = await startEmulator();
    try {
      const members = [await newMember(emu.url), await newMember(emu.url)];
      const recipes = await recipeIds(emu);
      const tag = `pgkill-${Date.now()}`;
      const load = writeLoad(emu, members, recipes, tag);
      await sleep(1500);
      const first = postmasterPid(emu.dataDir);
      process.kill(first, "SIGKILL");

      const refused = [];
      let back = false;
      const deadline = Date.now() + 90_000;
      while (Date.now() < deadline) {
        const answers = await Promise.all([
          api(emu.url, { path: "/rest/v1/recipes", query: [["select", "id"], ["limit", "1"]] }),
          api(emu.url, { method: "POST", path: "/auth/v1/token", query: [["grant_type", "refresh_token"]], body: { refresh_token: "not-a-token" } }),
          fetch(`${emu.url}/storage/v1/object/public/recipe-images/none.png`).then(async (r) => ({ status: r.status, text: await r.text() })),
        ]);
        for (const a of answers) if (a.status >= 500) refused.push(a);
        // Sessions opened before the kill may still answer for a moment
        // (their server processes outlive the postmaster briefly), so the
        // service is back only once the emulator has started a new server.
        const restarted = /database server is running again/.test(emu.log());
        if (restarted && answers[0].status === 200 && answers[1].status === 400 && answers[2].status === 404) {
          back = true;
          break;
        }
        await sleep(100);
      }
      await load.stop();
      assert.ok(back, `not back: ${emu.log().slice(-2000)}`);
      for (const a of refused) {
        assert.equal(a.status, 503, a.text);
        assert.doesNotMatch(a.text, /\/tmp|socket|\.s\.PGSQL|PGSQL|connection to server|authenticator|supabase_/i);
      }
      assert.notEqual(postmasterPid(emu.dataDir), first);
      assert.match(emu.log(), /database server exited unexpectedly/);
      assert.match(emu.log(), /database server is running again/);
      await assertPresent(emu, load.acked, tag);
      // Every API works again: sign-in and refresh, uploads, writes.
      const session = members[0].session;
      const refreshed = await api(emu.url, { method: "POST", path: "/auth/v1/token", query: [["grant_type", "refresh_token"]], body: { refresh_token: session.refresh_token } });
      assert.equal(refreshed.status, 200, refreshed.text);
      const up = await upload(emu.url, { bucket: "recipe-images", path: `${members[0].id}/${tag}-after.png`, token: refreshed.json.access_token });
      assert.equal(up.status, 200, up.text);
    } finally {
      assert.equal((await emu.stop()).code, 0, emu.log().slice(-2000));
    }
  });

  it("when it cannot be started again, the emulator ends with status 1", async () => {
    const emu = await startEmulator();
    const pgdata = join(emu.dataDir, "pgdata");
    try {
      chmodSync(pgdata, 0o000);
      process.kill(postmasterPid(emu.dataDir), "SIGKILL");
      const exit = await exitOf(emu.child, 120_000);
      assert.equal(exit.code, 1, emu.log().slice(-2000));
      assert.match(emu.log(), /could not be started again/);
    } finally {
      chmodSync(pgdata, 0o700);
      if (emu.child.exitCode === null) await emu.stop();
    }
  });
});

// Sends SIGINT or SIGTERM to the child every `gapUs` microseconds until it
// has exited, so that some arrive at every moment of its teardown. Returns
// how to end it.
function signalStorm(child, gapUs = 20) {
  let on = true;
  let last = 0n;
  const next = () => {
    if (!on || child.exitCode !== null || child.signalCode !== null) return;
    const now = process.hrtime.bigint();
    if (now - last >= BigInt(gapUs) * 1000n) {
      last = now;
      try {
        child.kill(Math.random() < 0.5 ? "SIGINT" : "SIGTERM");
      } catch {}
    }
    setImmediate(next);
  };
  next();
  return () => (on = false);
}

const waitForLog = async (log, pattern, ms = 30_000) => {
  const deadline = Date.now() + ms;
  while (!pattern.test(log())) {
    if (Date.now() > deadline) throw new Error(`no ${pattern} in the log: ${log().slice(-2000)}`);
    await sleep(2);
  }
};

describe("stop signals", () => {
  it("a SIGTERM during start-up ends it without serving, and so does every further signal", async () => {
    const dataDir = mkdtempSync(join(process.env.KG_TMP ?? tmpdir(), "emu-signal-"));
    const logFile = `${dataDir}.log`;
    const out = openSync(logFile, "a");
    const child = spawn(emulatorBinary, ["--data", dataDir, "--port", String(await freePort())], { stdio: ["ignore", out, out] });
    const log = () => readFileSync(logFile, "utf8");
    const deadline = Date.now() + 30_000;
    while (!/creating the database cluster/.test(log()) && Date.now() < deadline) await sleep(20);
    child.kill("SIGTERM");
    const more = setInterval(() => child.exitCode === null && child.kill(Math.random() < 0.5 ? "SIGINT" : "SIGTERM"), 150);
    let endStorm = () => {};
    try {
      // Signals at every moment of the teardown, too.
      await waitForLog(log, /stopped before serving/, 90_000);
      endStorm = signalStorm(child);
      const exit = await exitOf(child, 90_000);
      assert.deepEqual(exit, { code: 0, signal: null }, log().slice(-2000));
    } finally {
      clearInterval(more);
      endStorm();
    }
    assert.doesNotMatch(log(), /serving http/);
    assert.match(log(), /already stopping/);
    const pidFile = join(dataDir, "pgdata", "postmaster.pid");
    if (existsSync(pidFile)) assert.ok(!alive(postmasterPid(dataDir)), "the database server was left running");
  });

  // Each moment on one data folder, made once and without demo data, so that
  // every start is quick: the first SIGTERM, then a storm of SIGINT and
  // SIGTERM until the emulator has exited. It ends with status 0, never by
  // a signal, after stopping its database server, which leaves neither
  // process nor socket.
  describe("at every moment of a run", () => {
    let dataDir;
    let project;
    before(async () => {
      project = projectCopy("signals-project-");
      rmSync(join(project.dir, "supabase", "seed.sql"));
      const emu = await startEmulator({ args: ["--project-dir", project.dir] });
      dataDir = emu.dataDir;
      assert.equal((await emu.stop()).code, 0, emu.log().slice(-2000));
    });

    const moments = [
      {
        // Quick, so it is run a few times over: a signal in the last
        // microseconds of the process, after main has returned, is hard to hit.
        name: "as soon as it serves",
        args: [],
        runs: 8,
        async signal(emu) {
          emu.child.kill("SIGTERM");
          return signalStorm(emu.child);
        },
      },
      {
        name: "while it serves, with requests in flight",
        args: ["--delay-ms", "800"],
        async signal(emu) {
          const answers = Array.from({ length: 8 }, () =>
            api(emu.url, { path: "/rest/v1/categories", query: [["select", "id"]] }).then((r) => r.status));
          await sleep(300);
          emu.child.kill("SIGTERM");
          const endStorm = signalStorm(emu.child);
          // Requests in flight are answered before it stops.
          assert.deepEqual(await Promise.all(answers), Array(8).fill(200));
          return endStorm;
        },
      },
      {
        name: "while it stops its database",
        args: [],
        async signal(emu) {
          emu.child.kill("SIGTERM");
          await waitForLog(emu.log, /HTTP stopped; stopping the database/);
          return signalStorm(emu.child);
        },
      },
    ];
    for (const moment of moments) {
      it(`a stop signal ${moment.name}, and a storm of them after it`, async () => {
        for (let run = 0; run < (moment.runs ?? 1); run++) {
          const emu = await startEmulator({ dataDir, args: ["--project-dir", project.dir, ...moment.args] });
          const server = postmasterPid(dataDir);
          const logStart = emu.log().length;
          const endStorm = await moment.signal(emu);
          try {
            assert.deepEqual(await exitOf(emu.child, 60_000), { code: 0, signal: null }, emu.log().slice(-2000));
          } finally {
            endStorm();
          }
          const log = emu.log().slice(logStart);
          // The first signal handled may be one of the storm: both are pending at once.
          assert.match(log, /emulator: SIG(INT|TERM), finishing requests in flight\n/);
          assert.match(log, /HTTP stopped; stopping the database\n(.*already stopping\n)*.*emulator: stopped\n/);
          assert.ok(!alive(server), "the database server was left running");
          assert.ok(!existsSync(join(dataDir, "pgdata", "postmaster.pid")), "the database server did not stop cleanly");
          assert.ok(!existsSync(join(dataDir, "run", ".s.PGSQL.5432")), "the database server's socket was left behind");
        }
      });
    }
  });
});
