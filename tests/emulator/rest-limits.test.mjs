// Requests that try to make the emulator work without end or say too much:
// bodies nested without bound, deep and cyclic embeddings, reads of every
// row, statements that run long, bytes that are not UTF-8 echoed into error
// answers, addresses in other cases and forms, and the token of a deleted
// member.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { api, sharedEmulator, newMember, startEmulator, signIn, upload, uniqueEmail, PUBLISHABLE_KEY, SELECT, projectCopy } from "./helpers.mjs";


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

describe("embedding", () => {
  const cyclic = (levels) => {
    let select = "id";
    for (let i = levels - 1; i >= 0; i--) select = `id,${i % 2 ? "recipes" : "ingredients"}(${select})`;
    return select;
  };

  it("allows four levels, cycles included, and refuses a fifth with 400", async () => {
    const t0 = Date.now();
    const four = await api(base, { path: "/rest/v1/recipes", query: [["select", cyclic(4)]] });
    assert.equal(four.status, 200, four.text);
    assert.ok(Array.isArray(four.json[0].ingredients));
    assert.ok(Date.now() - t0 < 3000, `took ${Date.now() - t0} ms`);
    const five = await api(base, { path: "/rest/v1/recipes", query: [["select", cyclic(5)]] });
    assert.equal(five.status, 400, five.text);
    assert.equal(five.json.code, "PGRST100");
    assert.match(five.json.details, /nested more than 4 levels/);
  });

  it("serves the app's own selects", async () => {
    for (const [table, select] of [["recipes", SELECT.recipeList], ["recipes", SELECT.recipeDetail],
      ["comments", SELECT.comment], ["profiles", SELECT.profile]]) {
      const r = await api(base, { path: `/rest/v1/${table}`, query: [["select", select], ["limit", "3"]], token: m.token });
      assert.equal(r.status, 200, `${table}: ${r.text}`);
    }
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

describe("e-mail addresses", () => {
  it("refuses implausible addresses at sign-up with the validation error", async () => {
    for (const email of ["a@.", "a@b.", "a@.de", "a@b..de", "@b.de", "a b@c.de", "a@b_c.de", "a@-b.de", "a@b-.de",
      `a@${"b".repeat(64)}.de`, "Ärger@kellenglanz.test", "a@bü.de", "a\u0000@b.de"]) {
      await assert.rejects(newMember(base, { email, profile: false }),
        /sign-up failed: 400 .*"code":"validation_failed".*"msg":"Unable to validate email address: invalid format"/, JSON.stringify(email));
    }
  });

  it("accepts the address forms the auth service accepts, stored lower-cased", async () => {
    const local = `Mit.Glied+${Date.now()}`;
    const member = await newMember(base, { email: `${local}@Kellen-Glanz.Test`, profile: false });
    assert.equal(member.session.user.email, `${local.toLowerCase()}@kellen-glanz.test`);
    for (const email of [member.email, member.email.toUpperCase(), member.email.toLowerCase()])
      assert.ok(await signIn(base, { email, password: member.password }), email);
  });
});

describe("a deleted member's token", () => {
  it("writes nothing any more: no picture into the former folder, no rows", async () => {
    const gone = await newMember(base);
    const before = await upload(base, { bucket: "avatars", path: `${gone.id}/avatar.png`, token: gone.token });
    assert.equal(before.status, 200);
    const recipe = (await api(base, { path: "/rest/v1/recipes", query: [["select", "id"], ["limit", "1"]] })).json[0].id;
    const del = await api(base, { method: "POST", path: "/rest/v1/rpc/delete_account", token: gone.token, body: {} });
    assert.equal(del.status, 204, del.text);

    for (const [bucket, path] of [["avatars", `${gone.id}/a.png`], ["recipe-images", `${gone.id}/${Date.now()}-x.png`]]) {
      const r = await upload(base, { bucket, path, token: gone.token });
      assert.equal(r.status, 403, `${bucket}: ${r.text}`);
      assert.equal((await fetch(`${base}/storage/v1/object/public/${bucket}/${path}`)).status, 404, bucket);
    }
    const upsert = await upload(base, { bucket: "avatars", path: `${gone.id}/avatar.png`, token: gone.token, upsert: true });
    assert.equal(upsert.status, 403, upsert.text);
    const writes = [
      { path: "/rest/v1/profiles", body: { id: gone.id, display_name: "Wieder da" } },
      { path: "/rest/v1/favorites", body: { user_id: gone.id, recipe_id: recipe } },
      { path: "/rest/v1/comments", body: { recipe_id: recipe, author_id: gone.id, content: "Noch da" } },
    ];
    for (const w of writes) {
      const r = await api(base, { method: "POST", token: gone.token, ...w });
      assert.equal(r.status, 409, `${w.path}: ${r.text}`);
      assert.equal(r.json.code, "23503", w.path);
    }
    // A member who still has the account is not affected.
    assert.equal((await upload(base, { bucket: "avatars", path: `${m.id}/avatar.png`, token: m.token, upsert: true })).status, 200);
  });
});

// An emulator of its own with a small row cap, a function that sleeps, and
// an account whose address holds a capital umlaut, stored as a hosted
// project may hold one from before the address rule.
async function limitsEmulator() {
  const project = projectCopy("limits-project-");
  writeFileSync(
    project.migration("limits"),
    `create function public.probe_sleep(seconds float8) returns void language sql as $$ select pg_sleep(seconds) $$;
     grant execute on function public.probe_sleep(float8) to anon, authenticated, service_role;
     insert into auth.users (instance_id, id, aud, role, email, encrypted_password, email_confirmed_at,
       raw_app_meta_data, raw_user_meta_data, created_at, updated_at)
     values ('00000000-0000-0000-0000-000000000000', 'a0000000-0000-4000-8000-0000000000e1', 'authenticated',
       'authenticated', 'Ärger@kellenglanz.test', extensions.crypt('Umlaute1', extensions.gen_salt('bf', 10)),
       now(), '{"provider": "email", "providers": ["email"]}', '{}', now(), now());`,
  );
  return startEmulator({ args: ["--project-dir", project.dir, "--max-rows", "3"] });
}

describe("limits per request", () => {
  let emu, member;
  before(async () => {
    emu = await limitsEmulator();
    member = await newMember(emu.url);
  });
  after(async () => {
    await emu?.stop();
  });

  it("caps the rows of a read and of each embedded list, keeping smaller limits", async () => {
    const all = await api(emu.url, { path: "/rest/v1/categories", query: [["select", "id"]], headers: { Prefer: "count=exact" } });
    const total = Number(all.headers.get("content-range").split("/")[1]);
    assert.ok(total > 3, `only ${total} categories`);
    assert.equal(all.status, 206);
    assert.equal(all.json.length, 3);
    assert.equal(all.headers.get("content-range"), `0-2/${total}`);
    const more = await api(emu.url, { path: "/rest/v1/categories", query: [["select", "id"], ["limit", "10"], ["offset", "1"]] });
    assert.equal(more.json.length, 3);
    assert.equal(more.headers.get("content-range"), "1-3/*");
    const fewer = await api(emu.url, { path: "/rest/v1/categories", query: [["select", "id"], ["limit", "2"]] });
    assert.equal(fewer.json.length, 2);
    const embedded = await api(emu.url, { path: "/rest/v1/categories", query: [["select", "id,recipes(id,ingredients(name),category:categories(id))"]] });
    assert.equal(embedded.status, 200, embedded.text);
    const lists = embedded.json.flatMap((c) => [c.recipes, ...c.recipes.map((r) => r.ingredients)]);
    assert.ok(lists.some((l) => l.length === 3), "some list reaches the cap");
    assert.ok(lists.every((l) => l.length <= 3));
    assert.ok(embedded.json.every((c) => c.recipes.every((r) => r.category?.id === c.id)), "single rows are embedded as before");
  });

  it("ends a visitor's statement after 3 s and a member's after 8 s with 57014; the service role keeps the connection's limit", async () => {
    const timed = async (req) => {
      const t0 = Date.now();
      const r = await api(emu.url, { method: "POST", path: "/rest/v1/rpc/probe_sleep", ...req });
      return { ...r, seconds: (Date.now() - t0) / 1000 };
    };
    const [visitor, memberLong, memberShort, service] = await Promise.all([
      timed({ body: { seconds: 5 } }),
      timed({ token: member.token, body: { seconds: 10 } }),
      timed({ token: member.token, body: { seconds: 5 } }),
      timed({ ...asService(emu), body: { seconds: 9 } }),
    ]);
    for (const [what, r, seconds] of [["visitor", visitor, 3], ["member", memberLong, 8]]) {
      assert.equal(r.status, 500, `${what}: ${r.text}`);
      assert.equal(r.json.code, "57014", what);
      assert.ok(r.seconds >= seconds - 0.2 && r.seconds < seconds + 2.5, `${what} answered after ${r.seconds} s`);
    }
    assert.equal(memberShort.status, 204, memberShort.text);
    assert.equal(service.status, 204, service.text);
    const later = await api(emu.url, { path: "/rest/v1/categories", query: [["select", "id"]] });
    assert.equal(later.status, 200);
  });

  it("signs in an address with capitals beyond ASCII however its case is typed", async () => {
    for (const email of ["Ärger@kellenglanz.test", "ärger@kellenglanz.test", "ÄRGER@KELLENGLANZ.TEST"])
      assert.ok(await signIn(emu.url, { email, password: "Umlaute1" }), email);
  });
});
