// Requests that try to make the emulator work without end or say too much:
// bodies nested without bound, and bytes that are not UTF-8 echoed into
// error answers.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { cpSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { api, sharedEmulator, newMember, startEmulator, signIn, upload, uniqueEmail, DEMO, PUBLISHABLE_KEY, SELECT } from "./helpers.mjs";

const root = process.env.KG_ROOT ?? resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const scratch = () => process.env.KG_TMP ?? tmpdir();

let shared, base, m;
before(async () => {
  shared = await sharedEmulator();
  base = shared.url;
  m = await newMember(base);
});

const asService = (emu) => ({ token: emu.serviceKey, headers: { apikey: emu.serviceKey } });
const nested = (depth) => "[".repeat(depth) + "]".repeat(depth);
const health = async () => (await fetch(`${base}/auth/v1/health`)).status;

describe("bodies nested without bound", () => {
  const deep = nested(200_000);

  it("are refused with 400 by sign-up, user update and the REST API, and the emulator stays up", async () => {
    const cases = [
      { what: "sign-up", method: "POST", path: "/auth/v1/signup", code: "bad_json",
        raw: `{"email":"${uniqueEmail("tief")}","password":"Password1","data":{"a":${deep}}}` },
      { what: "user update", method: "PUT", path: "/auth/v1/user", token: m.token, code: "bad_json",
        raw: `{"data":{"a":${deep}}}` },
      { what: "table insert", method: "POST", path: "/rest/v1/comments", token: m.token, code: "PGRST102",
        raw: `{"content":${deep}}` },
      { what: "function call", method: "POST", path: "/rest/v1/rpc/update_recipe_related", token: m.token, code: "PGRST102",
        raw: `{"p_recipe_id":"00000000-0000-4000-8000-000000000000","p_ingredients":${deep}}` },
    ];
    for (const c of cases) {
      const r = await api(base, c);
      assert.equal(r.status, 400, `${c.what}: ${r.text.slice(0, 200)}`);
      assert.equal(r.json?.code ?? r.json?.error_code, c.code, c.what);
      assert.equal(await health(), 200, `after the ${c.what}`);
    }
    const removal = await fetch(`${base}/storage/v1/object/avatars`, {
      method: "DELETE", headers: { apikey: PUBLISHABLE_KEY, Authorization: `Bearer ${m.token}`, "Content-Type": "application/json" },
      body: `{"prefixes":${deep}}`,
    });
    assert.equal(removal.status, 400);
    assert.equal(await health(), 200, "after the storage removal");
  });

  it("keeps metadata nested a few levels deep as it was sent", async () => {
    const data = { einstellungen: { küche: { herd: [[1, 2], [3, { gas: true }]] } } };
    const r = await api(base, { method: "PUT", path: "/auth/v1/user", token: m.token, body: { data } });
    assert.equal(r.status, 200, r.text);
    assert.deepEqual(r.json.user_metadata.einstellungen, data.einstellungen);
  });
});

describe("answers that echo the request", () => {
  it("are JSON even when the request held bytes that are not UTF-8", async () => {
    const cases = [
      ["column name", "/rest/v1/categories?select=%ff", 400],
      ["filter value", "/rest/v1/categories?select=id&name=eq.%ff", 400],
      ["embedded name", "/rest/v1/recipes?select=id,%ff%fe(id)", 400],
      ["object name", "/storage/v1/object/public/avatars/%ff%00", 400],
      ["bucket name", "/storage/v1/object/public/%ff/a.png", 400],
    ];
    for (const [what, path, status] of cases) {
      const r = await fetch(`${base}${path}`, { headers: { apikey: PUBLISHABLE_KEY } });
      const text = await r.text();
      assert.equal(r.status, status, `${what}: ${text}`);
      assert.match(r.headers.get("content-type") ?? "", /json/, what);
      assert.doesNotThrow(() => JSON.parse(text), `${what}: ${text}`);
    }
  });

  it("carry the status the SQLSTATE maps to, as the hosted REST service maps it", async () => {
    const recipe = (await api(base, { path: "/rest/v1/recipes", query: [["select", "id"], ["limit", "1"]] })).json[0].id;
    const cases = [
      { what: "a write to the counts view", sqlstate: "55000", status: 500,
        req: { method: "POST", path: "/rest/v1/recipe_favorite_counts", ...asService(shared), body: { recipe_id: recipe, count: 5 } } },
      { what: "an unknown recipe in the update function", sqlstate: "P0002", status: 500,
        req: { method: "POST", path: "/rest/v1/rpc/update_recipe_related", token: m.token,
          body: { p_recipe_id: "00000000-0000-4000-8000-000000000000", p_ingredients: null, p_steps: null, p_tags: null, p_utensils: null } } },
      { what: "another member's recipe in the update function", sqlstate: "42501", status: 403,
        req: { method: "POST", path: "/rest/v1/rpc/update_recipe_related", token: m.token,
          body: { p_recipe_id: recipe, p_ingredients: null, p_steps: null, p_tags: null, p_utensils: null } } },
    ];
    for (const c of cases) {
      const r = await api(base, c.req);
      assert.equal(r.status, c.status, `${c.what}: ${r.text}`);
      assert.deepEqual(Object.keys(r.json ?? {}).sort(), ["code", "details", "hint", "message"], c.what);
      assert.equal(r.json.code, c.sqlstate, c.what);
    }
  });
});

