// SQL metacharacters in filter values, column names, aliases and embedded
// names change nothing: they are refused or taken as plain data.
import { before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { api, sharedEmulator, newMember } from "./helpers.mjs";

let base, m;
const count = async () => (await api(base, { path: "/rest/v1/recipes", query: [["select", "id"]] })).json.length;

before(async () => {
  base = (await sharedEmulator()).url;
  m = await newMember(base);
});

const evil = [
  "'; drop table recipes; --",
  "\"; delete from recipes; --",
  "x') or ('1'='1",
  "$1",
  "\\",
  "%_*",
  "a,b)",
  "Ö'\"`;\u0000",
];

describe("request text never reaches SQL", () => {
  it("filter values are data", async () => {
    const before = await count();
    for (const v of evil) {
      for (const [col, op] of [["title", "eq"], ["title", "neq"], ["title", "like"], ["title", "ilike"], ["id", "eq"], ["id", "in"]]) {
        const value = op === "in" ? `(${JSON.stringify(v)})` : v;
        const r = await api(base, { path: "/rest/v1/recipes", query: [["select", "id"], [col, `${op}.${value}`]] });
        assert.ok([200, 400, 404].includes(r.status), `${col}=${op}.${value}: ${r.status}`);
        if (r.status === 200 && op === "eq") assert.deepEqual(r.json, []);
        if (r.status === 200 && op === "neq") assert.equal(r.json.length, before);
        if (r.status !== 200) assert.ok(r.json.code && r.json.message);
      }
    }
    // Values with quotes are stored and found again exactly.
    const created = await api(base, { method: "POST", path: "/rest/v1/rpc/create_recipe_with_related", token: m.token,
      body: { p_title: evil[0], p_servings: 1, p_ingredients: [{ amount: null, unit: null, name: evil[1], sort_order: 0 }], p_steps: [{ instruction: evil[2], sort_order: 0 }], p_tags: [], p_utensils: [] } });
    assert.equal(created.status, 200);
    const found = await api(base, { path: "/rest/v1/recipes", query: [["select", "id,title"], ["title", `eq.${evil[0]}`]] });
    assert.deepEqual(found.json, [{ id: created.json, title: evil[0] }]);
    const like = await api(base, { path: "/rest/v1/recipes", query: [["select", "id"], ["title", "like.*drop table*"]] });
    assert.ok(like.json.some((r) => r.id === created.json));
    assert.equal(await count(), before + 1);
  });

  it("column names, aliases, embeddings and orders are checked or quoted", async () => {
    const before = await count();
    const selects = [
      "id,title;drop table recipes",
      "id,\"title\"\"; drop table recipes; --\"",
      "x\"; drop table recipes; --:title",
      "id,categories!\"x; drop\"(id)",
      "id,\"recipes\"\"(id)",
    ];
    for (const sel of selects) {
      const r = await api(base, { path: "/rest/v1/recipes", query: [["select", sel]] });
      assert.ok([200, 300, 400, 404].includes(r.status), `${sel}: ${r.status} ${r.text}`);
    }
    // An alias with quotes comes back as the key, unchanged.
    const alias = "we\"ird'; --";
    const r = await api(base, { path: "/rest/v1/recipes", query: [["select", `"${alias.replaceAll('"', '\\"')}":title`], ["limit", "1"]] });
    assert.equal(r.status, 200, r.text);
    assert.deepEqual(Object.keys(r.json[0]), [alias]);
    for (const [k, v] of [["order", "title;drop table recipes.asc"], ["order", "title.asc;--"], ["limit", "1;drop table recipes"], ["title;drop table recipes", "eq.x"], ["offset", "0 or 1=1"]]) {
      const bad = await api(base, { path: "/rest/v1/recipes", query: [["select", "id"], [k, v]] });
      assert.equal(bad.status, 400, `${k}=${v}`);
    }
    const table = await api(base, { path: "/rest/v1/recipes;drop table recipes", query: [["select", "id"]] });
    assert.equal(table.status, 404);
    const fn = await api(base, { method: "POST", path: "/rest/v1/rpc/delete_account();--", token: m.token, body: {} });
    assert.equal(fn.status, 404);
    const body = await api(base, { method: "PATCH", path: "/rest/v1/profiles", query: [["id", `eq.${m.id}`]], token: m.token, body: { "display_name\" = 'x'; --": "y" } });
    assert.equal(body.status, 400);
    assert.equal(body.json.code, "PGRST204");
    assert.equal(await count(), before);
  });

  it("errors name the problem and never show internals", async () => {
    const cases = [
      [{ path: "/rest/v1/nope", query: [["select", "*"]] }, 404, "PGRST205"],
      [{ path: "/rest/v1/recipes", query: [["select", "nope"]] }, 400, "42703"],
      [{ path: "/rest/v1/recipes", query: [["select", "*,nope(*)"]] }, 400, "PGRST200"],
      [{ path: "/rest/v1/recipes", query: [["select", "id"], ["id", "eq.not-a-uuid"]] }, 400, "22P02"],
      [{ method: "POST", path: "/rest/v1/rpc/nope", body: {} }, 404, "PGRST202"],
      [{ path: "/rest/v1/recipes", query: [["select", "id"]], headers: { "Accept-Profile": "auth" } }, 406, "PGRST106"],
      [{ method: "POST", path: "/rest/v1/comments", headers: { "Content-Profile": "storage" }, body: {} }, 406, "PGRST106"],
      [{ method: "DELETE", path: "/rest/v1/comments" }, 400, "21000"],
      [{ method: "POST", path: "/rest/v1/favorites", body: { user_id: "a0000000-0000-4000-8000-000000000001", recipe_id: "d0000000-0000-4000-8000-000000000001" } }, 401, "42501"],
      [{ method: "POST", path: "/rest/v1/recipes", raw: "{not json" }, 400, "PGRST102"],
    ];
    for (const [req, status, code] of cases) {
      const r = await api(base, req);
      assert.equal(r.status, status, `${req.path}: ${r.text}`);
      assert.equal(r.json.code, code, r.text);
      assert.deepEqual(Object.keys(r.json).sort(), ["code", "details", "hint", "message"]);
      assert.ok(!/ at |\.cpp|stack/i.test(r.text), r.text);
    }
  });

  it("oversized bodies are refused before they are parsed", async () => {
    const big = JSON.stringify({ content: "x".repeat(3 * 1024 * 1024) });
    const rest = await api(base, { method: "POST", path: "/rest/v1/comments", token: m.token, raw: big });
    assert.equal(rest.status, 413);
    assert.equal(rest.json.code, "PGRST413");
    const auth = await api(base, { method: "POST", path: "/auth/v1/signup", raw: big });
    assert.equal(auth.status, 413);
  });
});
