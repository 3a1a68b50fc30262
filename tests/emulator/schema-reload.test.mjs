// The schema cache is reloaded when a request names something it does not
// know, while other requests still render and answer from plans made with
// the old cache. A page asking for a missing table in a loop beside normal
// traffic must not disturb those requests. The sanitizer suite runs this
// file again against the emulator built with AddressSanitizer, which stops
// the emulator at the first use of freed memory.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { api, startEmulator, newMember, SELECT, SINGLE } from "./helpers.mjs";

const SECONDS = Number(process.env.KG_RELOAD_SECONDS ?? 12);

let emu;
before(async () => {
  emu = await startEmulator();
});
after(async () => {
  if (emu) assert.equal((await emu.stop()).code, 0, emu.log().slice(-3000));
});

describe("schema cache reloads under traffic", () => {
  it("answers every request correctly while missing names reload the cache", async () => {
    const base = emu.url;
    const member = await newMember(base);
    const recipes = (await api(base, { path: "/rest/v1/recipes", query: [["select", "id"]] })).json.map((r) => r.id);
    const until = Date.now() + SECONDS * 1000;
    const failures = [];
    const counts = { missing: 0, list: 0, detail: 0, rpc: 0, write: 0 };
    const expect = (what, r, status) => {
      if (r.status !== status) failures.push(`${what}: ${r.status} ${r.text.slice(0, 200)}`);
    };

    const loops = [
      // The page looking for things that are not there: tables, columns,
      // embeddings and functions, each a reason to reload.
      async (i) => {
        const misses = [
          () => api(base, { path: `/rest/v1/nonexistent_${i % 3}` }),
          () => api(base, { path: "/rest/v1/recipes", query: [["select", "id,nope"]] }),
          () => api(base, { path: "/rest/v1/recipes", query: [["select", "*,nope(*)"]] }),
          () => api(base, { method: "POST", path: "/rest/v1/rpc/nonexistent", body: {} }),
        ];
        const r = await misses[i % misses.length]();
        if (r.status < 400 || r.status >= 500) failures.push(`miss: ${r.status} ${r.text.slice(0, 200)}`);
        counts.missing++;
      },
      async () => {
        const r = await api(base, { path: "/rest/v1/recipes", query: [["select", SELECT.recipeList], ["order", "created_at.desc"]] });
        expect("list", r, 200);
        if (r.status === 200 && !(r.json.length >= recipes.length)) failures.push(`list: ${r.json.length} rows`);
        counts.list++;
      },
      async (i) => {
        const id = recipes[i % recipes.length];
        const r = await api(base, { path: "/rest/v1/recipes", query: [["select", SELECT.recipeDetail], ["id", `eq.${id}`]], headers: SINGLE });
        expect("detail", r, 200);
        if (r.status === 200 && r.json.id !== id) failures.push(`detail: got ${r.json.id} for ${id}`);
        counts.detail++;
      },
      // Function calls read their plan again after the database answered.
      async (i) => {
        const r = await api(base, {
          method: "POST", path: "/rest/v1/rpc/create_recipe_with_related", token: member.token,
          body: { p_title: `Reload ${i}`, p_description: "", p_prep_time_minutes: 5, p_servings: 2, p_ingredients: [], p_steps: [], p_tags: [], p_utensils: [] },
        });
        expect("rpc", r, 200);
        counts.rpc++;
      },
      async (i) => {
        const r = await api(base, {
          method: "POST", path: "/rest/v1/comments", token: member.token, headers: { Prefer: "return=representation", ...SINGLE },
          query: [["select", SELECT.comment]],
          body: { recipe_id: recipes[i % recipes.length], author_id: member.id, content: `reload ${i}` },
        });
        expect("write", r, 201);
        counts.write++;
      },
    ];
    await Promise.all(
      [...loops, loops[0], loops[3], loops[3], loops[1]].map(async (loop) => {
        for (let i = 0; Date.now() < until; i++) await loop(i);
      }),
    );
    assert.deepEqual(failures.slice(0, 10), []);
    assert.ok(counts.missing > 20 && counts.rpc > 5, JSON.stringify(counts));
    const health = await fetch(`${base}/auth/v1/health`);
    assert.equal(health.status, 200);
  });
});
