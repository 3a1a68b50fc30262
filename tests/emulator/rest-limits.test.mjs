// Requests that try to make the emulator work without end: bodies nested
// without bound.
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

