// Every request form the app sends, exactly as it sends it, and the part of
// the answer its caller uses. One table, run in order: later cases use what
// earlier ones created (a fresh member, a recipe, a favourite, a comment).
import { before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { api, sharedEmulator, newMember, SELECT, SINGLE, upload, signIn, signUpBody } from "./helpers.mjs";

const uuid = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/;
let base;
const s = {}; // state shared along the table

before(async () => {
  base = (await sharedEmulator()).url;
  s.member = await newMember(base, { profile: false });
  const families = await api(base, { path: "/rest/v1/morvent_families", query: [["select", "*"], ["order", "name.asc"]] });
  s.family = families.json[0];
  const categories = await api(base, { path: "/rest/v1/categories", query: [["select", "*"], ["order", "sort_order.asc"]] });
  s.category = categories.json[0];
  const list = await api(base, { path: "/rest/v1/recipes", query: [["select", "id"], ["order", "created_at.desc"]] });
  s.demoRecipe = list.json[list.json.length - 1].id;
});

const cases = [
  // Session store
  {
    name: "read own profile without a profile row: 406 PGRST116",
    req: () => ({ path: "/rest/v1/profiles", query: [["select", SELECT.profile], ["id", `eq.${s.member.id}`]], headers: SINGLE, token: s.member.token }),
    check: (r) => {
      assert.equal(r.status, 406);
      assert.equal(r.json.code, "PGRST116");
      for (const k of ["message", "details", "hint"]) assert.ok(k in r.json);
    },
  },
  {
    name: "create profile",
    req: () => ({ method: "POST", path: "/rest/v1/profiles", token: s.member.token, body: { id: s.member.id, display_name: "Frida Test", morvent_family_id: s.family.id } }),
    check: (r) => {
      assert.equal(r.status, 201);
      assert.equal(r.text, "");
    },
  },
  {
    name: "read own profile",
    req: () => ({ path: "/rest/v1/profiles", query: [["select", SELECT.profile], ["id", `eq.${s.member.id}`]], headers: SINGLE, token: s.member.token }),
    check: (r) => {
      assert.equal(r.status, 200);
      assert.equal(r.json.display_name, "Frida Test");
      assert.equal(r.json.morvent_family_id, s.family.id);
      assert.equal(r.json.morvent_family.name, s.family.name);
      assert.equal(r.json.avatar_path, null);
    },
  },
  {
    name: "update profile",
    req: () => ({ method: "PATCH", path: "/rest/v1/profiles", query: [["id", `eq.${s.member.id}`]], token: s.member.token,
      body: { display_name: "Frida T.", morvent_family_id: null, updated_at: new Date().toISOString(), avatar_path: `${s.member.id}/avatar.png` } }),
    check: async (r) => {
      assert.equal(r.status, 204);
      const p = await api(base, { path: "/rest/v1/profiles", query: [["select", SELECT.profile], ["id", `eq.${s.member.id}`]], headers: SINGLE, token: s.member.token });
      assert.equal(p.json.display_name, "Frida T.");
      assert.equal(p.json.morvent_family, null);
    },
  },
  {
    name: "check invitation code (active code, as a visitor)",
    req: () => ({ method: "POST", path: "/rest/v1/rpc/is_invitation_code_valid", body: { p_code: "MORVENT2026" } }),
    check: (r) => {
      assert.equal(r.status, 200, r.text);
      assert.equal(r.json, true);
    },
  },
  {
    name: "check invitation code (unknown, inactive or differently cased code)",
    run: () => Promise.all(["NOPE", "MORVENT2020", "morvent2026"].map((p_code) =>
      api(base, { method: "POST", path: "/rest/v1/rpc/is_invitation_code_valid", body: { p_code } }))),
    check: (answers) => {
      for (const r of answers) {
        assert.equal(r.status, 200, r.text);
        assert.equal(r.json, false);
      }
    },
  },
  // Morvent-family loader
  {
    name: "read a page of Morvent families",
    req: () => ({ path: "/rest/v1/morvent_families", query: [["select", "*"], ["order", "name.asc"], ["offset", "0"], ["limit", "1000"]] }),
    check: (r) => {
      assert.equal(r.status, 200);
      assert.ok(r.json.length > 0);
      const names = r.json.map((f) => f.name);
      assert.deepEqual(names, [...names].sort(new Intl.Collator("en-US").compare));
      assert.equal(r.headers.get("content-range"), `0-${r.json.length - 1}/*`);
    },
  },
  {
    name: "read the following pages of Morvent families until a short one",
    run: async () => {
      const all = [];
      for (let offset = 0; ; offset += 1000) {
        const r = await api(base, { path: "/rest/v1/morvent_families", query: [["select", "*"], ["order", "name.asc"], ["offset", String(offset)], ["limit", "1000"]] });
        assert.equal(r.status, 200);
        all.push(...r.json);
        if (r.json.length < 1000) return all;
      }
    },
    check: (all) => {
      assert.equal(new Set(all.map((f) => f.id)).size, all.length);
      const names = all.map((f) => f.name);
      assert.deepEqual(names, [...names].sort(new Intl.Collator("en-US").compare));
    },
  },
  // Recipe store
  {
    name: "read categories",
    req: () => ({ path: "/rest/v1/categories", query: [["select", "*"], ["order", "sort_order.asc"]] }),
    check: (r) => {
      assert.equal(r.status, 200);
      const orders = r.json.map((c) => c.sort_order);
      assert.deepEqual(orders, [...orders].sort((a, b) => a - b));
      for (const c of r.json) assert.ok(c.id && c.name);
    },
  },
  {
    name: "create recipe (left-out parameters take their defaults)",
    req: () => ({ method: "POST", path: "/rest/v1/rpc/create_recipe_with_related", token: s.member.token,
      body: { p_title: "Testsuppe", p_servings: 2,
        p_ingredients: [{ amount: 1.5, unit: "l", name: "Wasser", sort_order: 0 }, { amount: null, unit: null, name: "Salz", sort_order: 1 }],
        p_steps: [{ instruction: "Kochen", sort_order: 0 }], p_tags: [{ tag: "schnell" }], p_utensils: [] } }),
    check: (r) => {
      assert.equal(r.status, 200);
      assert.match(r.json, uuid); // one JSON value: the new identifier
      s.recipe = r.json;
    },
  },
  {
    name: "read recipe (detail)",
    req: () => ({ path: "/rest/v1/recipes", query: [["select", SELECT.recipeDetail], ["id", `eq.${s.recipe}`]], headers: SINGLE }),
    check: (r) => {
      assert.equal(r.status, 200);
      const d = r.json;
      assert.equal(d.title, "Testsuppe");
      assert.equal(d.author_id, s.member.id);
      assert.equal(d.description, null);
      assert.equal(d.image_path, null);
      assert.equal(d.category, null);
      assert.deepEqual(d.author, { display_name: "Frida T.", avatar_path: `${s.member.id}/avatar.png` });
      assert.equal(d.ingredients.length, 2);
      assert.equal(Number(d.ingredients.find((i) => i.name === "Wasser").amount), 1.5);
      assert.equal(d.steps[0].instruction, "Kochen");
      assert.deepEqual(d.tags.map((t) => t.tag), ["schnell"]);
      assert.deepEqual(d.utensils, []);
      assert.deepEqual(d.recipe_favorite_counts, []);
      assert.deepEqual([d.allergens, d.is_vegan], [[], false]);
    },
  },
  {
    name: "create recipe with allergens and the vegan mark",
    req: () => ({ method: "POST", path: "/rest/v1/rpc/create_recipe_with_related", token: s.member.token,
      body: { p_title: "Hummus", p_servings: 4, p_ingredients: [{ amount: 3, unit: "EL", name: "Tahin", sort_order: 0 }],
        p_steps: [{ instruction: "Pürieren", sort_order: 0 }], p_tags: [], p_utensils: [], p_allergens: ["sesame"], p_is_vegan: true } }),
    check: async (r) => {
      assert.equal(r.status, 200, r.text);
      const d = await api(base, { path: "/rest/v1/recipes", query: [["select", "allergens,is_vegan"], ["id", `eq.${r.json}`]], headers: SINGLE });
      assert.deepEqual(d.json, { allergens: ["sesame"], is_vegan: true });
    },
  },
  {
    name: "create recipe with an unknown allergen: refused by the check",
    req: () => ({ method: "POST", path: "/rest/v1/rpc/create_recipe_with_related", token: s.member.token,
      body: { p_title: "Falsch", p_servings: 1, p_ingredients: [{ amount: null, unit: null, name: "Salz", sort_order: 0 }],
        p_steps: [{ instruction: "Kochen", sort_order: 0 }], p_tags: [], p_utensils: [], p_allergens: ["Milch"] } }),
    check: (r) => {
      assert.equal(r.status, 400, r.text);
      assert.equal(r.json.code, "23514");
    },
  },
  {
    name: "read image path",
    req: () => ({ path: "/rest/v1/recipes", query: [["select", "image_path"], ["id", `eq.${s.demoRecipe}`]], headers: SINGLE }),
    check: (r) => {
      assert.equal(r.status, 200);
      assert.deepEqual(Object.keys(r.json), ["image_path"]);
    },
  },
  {
    name: "upload a recipe photo into the own folder",
    run: () => upload(base, { bucket: "recipe-images", path: `${s.member.id}/${Date.now()}-abc123.png`, token: s.member.token }),
    check: (r) => {
      assert.equal(r.status, 200, r.text);
      assert.match(r.json.Key, /^recipe-images\//);
      s.photo = r.json.Key.slice("recipe-images/".length);
    },
  },
  {
    name: "update recipe row",
    req: () => ({ method: "PATCH", path: "/rest/v1/recipes", query: [["id", `eq.${s.recipe}`]], token: s.member.token,
      body: { title: "Testsuppe II", description: null, image_path: s.photo, prep_time_minutes: 20, servings: 3, category_id: s.category.id,
        allergens: ["gluten", "milk"], is_vegan: false, updated_at: new Date().toISOString() } }),
    check: (r) => assert.equal(r.status, 204),
  },
  {
    name: "update recipe row as vegan with milk: refused by the check",
    req: () => ({ method: "PATCH", path: "/rest/v1/recipes", query: [["id", `eq.${s.recipe}`]], token: s.member.token,
      body: { is_vegan: true } }),
    check: (r) => {
      assert.equal(r.status, 400, r.text);
      assert.equal(r.json.code, "23514");
    },
  },
  {
    name: "replace related lists",
    req: () => ({ method: "POST", path: "/rest/v1/rpc/update_recipe_related", token: s.member.token,
      body: { p_recipe_id: s.recipe, p_ingredients: [{ amount: 2, unit: "EL", name: "Öl", sort_order: 0 }],
        p_steps: [{ instruction: "Erhitzen", sort_order: 0 }, { instruction: "Servieren", sort_order: 1 }], p_tags: [], p_utensils: [{ name: "Topf" }] } }),
    check: async (r) => {
      assert.ok(r.status === 200 || r.status === 204, `status ${r.status}`);
      const d = await api(base, { path: "/rest/v1/recipes", query: [["select", SELECT.recipeDetail], ["id", `eq.${s.recipe}`]], headers: SINGLE });
      assert.equal(d.json.title, "Testsuppe II");
      assert.deepEqual([d.json.allergens, d.json.is_vegan], [["gluten", "milk"], false]);
      assert.equal(d.json.category.id, s.category.id);
      assert.deepEqual(d.json.ingredients.map((i) => i.name), ["Öl"]);
      assert.deepEqual(d.json.steps.map((x) => x.instruction).sort(), ["Erhitzen", "Servieren"]);
      assert.deepEqual(d.json.tags, []);
      assert.deepEqual(d.json.utensils.map((u) => u.name), ["Topf"]);
    },
  },
  {
    name: "read marked state (not marked)",
    req: () => ({ path: "/rest/v1/favorites", query: [["select", "id"], ["user_id", `eq.${s.member.id}`], ["recipe_id", `eq.${s.recipe}`]], token: s.member.token }),
    check: (r) => {
      assert.equal(r.status, 200);
      assert.deepEqual(r.json, []);
    },
  },
  {
    name: "mark favourite",
    req: () => ({ method: "POST", path: "/rest/v1/favorites", token: s.member.token, body: { user_id: s.member.id, recipe_id: s.recipe } }),
    check: (r) => {
      assert.equal(r.status, 201);
      assert.equal(r.text, "");
    },
  },
  {
    name: "mark favourite twice: 409",
    req: () => ({ method: "POST", path: "/rest/v1/favorites", token: s.member.token, body: { user_id: s.member.id, recipe_id: s.recipe } }),
    check: (r) => {
      assert.equal(r.status, 409);
      assert.equal(r.json.code, "23505");
    },
  },
  {
    name: "mark favourite for somebody else: refused",
    req: () => ({ method: "POST", path: "/rest/v1/favorites", token: s.member.token, body: { user_id: "a0000000-0000-4000-8000-000000000001", recipe_id: s.recipe } }),
    check: (r) => {
      assert.equal(r.status, 403);
      assert.equal(r.json.code, "42501");
    },
  },
  {
    name: "read marked state (marked)",
    req: () => ({ path: "/rest/v1/favorites", query: [["select", "id"], ["user_id", `eq.${s.member.id}`], ["recipe_id", `eq.${s.recipe}`]], token: s.member.token }),
    check: (r) => {
      assert.equal(r.json.length, 1);
      assert.match(r.json[0].id, uuid);
    },
  },
  {
    name: "read favourite identifiers",
    req: () => ({ path: "/rest/v1/favorites", query: [["select", "recipe_id"], ["user_id", `eq.${s.member.id}`]], token: s.member.token }),
    check: (r) => assert.deepEqual(r.json, [{ recipe_id: s.recipe }]),
  },
  {
    name: "read favourite recipes",
    req: () => ({ path: "/rest/v1/recipes", query: [["select", SELECT.recipeList], ["id", `in.(${s.recipe},${s.demoRecipe})`], ["order", "created_at.desc"]], token: s.member.token }),
    check: (r) => {
      assert.equal(r.status, 200);
      assert.deepEqual(r.json.map((x) => x.id), [s.recipe, s.demoRecipe]);
      assert.deepEqual(r.json[0].recipe_favorite_counts, [{ count: 1 }]);
    },
  },
  {
    name: "list recipes (newest first, embeddings as the list needs them)",
    req: () => ({ path: "/rest/v1/recipes", query: [["select", SELECT.recipeList], ["order", "created_at.desc"]] }),
    check: (r) => {
      assert.equal(r.status, 200);
      assert.ok(r.json.length >= 2);
      const times = r.json.map((x) => Date.parse(x.created_at));
      assert.deepEqual(times, [...times].sort((a, b) => b - a));
      const mine = r.json.find((x) => x.id === s.recipe);
      assert.deepEqual(Object.keys(mine), ["id", "title", "description", "image_path", "prep_time_minutes", "servings", "created_at",
        "allergens", "is_vegan", "category", "tags", "ingredients", "author", "recipe_favorite_counts"]);
      assert.deepEqual(mine.category, { id: s.category.id, name: s.category.name });
      assert.deepEqual(mine.ingredients, [{ name: "Öl" }]);
      assert.deepEqual(mine.author, { display_name: "Frida T.", avatar_path: `${s.member.id}/avatar.png` });
      assert.deepEqual(mine.recipe_favorite_counts, [{ count: 1 }]);
      const demo = r.json.find((x) => x.id === s.demoRecipe);
      assert.ok(Array.isArray(demo.tags) && Array.isArray(demo.recipe_favorite_counts));
    },
  },
  {
    name: "unmark favourite",
    req: () => ({ method: "DELETE", path: "/rest/v1/favorites", query: [["user_id", `eq.${s.member.id}`], ["recipe_id", `eq.${s.recipe}`]], token: s.member.token }),
    check: async (r) => {
      assert.equal(r.status, 204);
      const again = await api(base, { path: "/rest/v1/favorites", query: [["select", "id"], ["user_id", `eq.${s.member.id}`], ["recipe_id", `eq.${s.recipe}`]], token: s.member.token });
      assert.deepEqual(again.json, []);
    },
  },
  // Comment store
  {
    name: "add comment (select, representation, single object)",
    req: () => ({ method: "POST", path: "/rest/v1/comments", query: [["select", SELECT.comment]], token: s.member.token,
      headers: { Prefer: "return=representation", ...SINGLE }, body: { recipe_id: s.recipe, author_id: s.member.id, content: "Sehr lecker" } }),
    check: (r) => {
      assert.equal(r.status, 201);
      assert.equal(r.json.content, "Sehr lecker");
      assert.match(r.json.id, uuid);
      assert.ok(r.json.created_at);
      assert.deepEqual(r.json.author, { display_name: "Frida T.", avatar_path: `${s.member.id}/avatar.png` });
      s.comment = r.json.id;
    },
  },
  {
    name: "list comments (oldest first, with author)",
    req: () => ({ path: "/rest/v1/comments", query: [["select", SELECT.comment], ["recipe_id", `eq.${s.recipe}`], ["order", "created_at.asc"]], token: s.member.token }),
    check: (r) => {
      assert.equal(r.status, 200);
      assert.equal(r.json.length, 1);
      assert.equal(r.json[0].author.display_name, "Frida T.");
    },
  },
  {
    name: "delete comment",
    req: () => ({ method: "DELETE", path: "/rest/v1/comments", query: [["id", `eq.${s.comment}`]], token: s.member.token }),
    check: (r) => assert.equal(r.status, 204),
  },
  // Authentication
  {
    name: "update user (metadata)",
    req: () => ({ method: "PUT", path: "/auth/v1/user", token: s.member.token,
      body: { data: { display_name: "Frida T.", morvent_family_id: s.family.id }, code_challenge: null, code_challenge_method: null } }),
    check: (r) => {
      assert.equal(r.status, 200);
      assert.equal(r.json.id, s.member.id);
      assert.equal(r.json.user_metadata.display_name, "Frida T.");
      assert.equal(r.json.user_metadata.morvent_family_id, s.family.id);
    },
  },
  {
    name: "update user (password)",
    req: () => ({ method: "PUT", path: "/auth/v1/user", token: s.member.token, body: { password: "Newpass12", current_password: s.member.password, code_challenge: null, code_challenge_method: null } }),
    check: async (r) => {
      assert.equal(r.status, 200);
      const again = await signIn(base, { email: s.member.email, password: "Newpass12" });
      assert.ok(again.access_token);
    },
  },
  {
    name: "refresh",
    req: () => ({ method: "POST", path: "/auth/v1/token", query: [["grant_type", "refresh_token"]], body: { refresh_token: s.member.session.refresh_token } }),
    check: (r) => {
      assert.equal(r.status, 200);
      for (const k of ["access_token", "refresh_token", "expires_in", "expires_at"]) assert.ok(r.json[k], k);
      assert.notEqual(r.json.refresh_token, s.member.session.refresh_token);
      assert.equal(r.json.token_type, "bearer");
      assert.equal(r.json.user.id, s.member.id);
      s.refreshed = r.json;
    },
  },
  {
    name: "remove the recipe photo",
    req: () => ({ method: "DELETE", path: "/storage/v1/object/recipe-images", token: s.refreshed.access_token,
      headers: { "Content-Type": "application/json" }, body: { prefixes: [s.photo] } }),
    check: async (r) => {
      assert.equal(r.status, 200);
      assert.equal(r.json.length, 1);
      const gone = await fetch(`${base}/storage/v1/object/public/recipe-images/${s.photo}`);
      assert.equal(gone.status, 404);
    },
  },
  {
    name: "delete recipe",
    req: () => ({ method: "DELETE", path: "/rest/v1/recipes", query: [["id", `eq.${s.recipe}`]], token: s.refreshed.access_token }),
    check: async (r) => {
      assert.equal(r.status, 204);
      const d = await api(base, { path: "/rest/v1/recipes", query: [["select", SELECT.recipeDetail], ["id", `eq.${s.recipe}`]], headers: SINGLE });
      assert.equal(d.status, 406);
    },
  },
  {
    name: "delete account (recipes stay, author gone)",
    run: async () => {
      // A recipe of the member's that must outlive the account.
      const created = await api(base, { method: "POST", path: "/rest/v1/rpc/create_recipe_with_related", token: s.refreshed.access_token,
        body: { p_title: "Bleibt", p_servings: 1, p_ingredients: [{ amount: null, unit: null, name: "Brot", sort_order: 0 }], p_steps: [{ instruction: "Essen", sort_order: 0 }], p_tags: [], p_utensils: [] } });
      s.lasting = created.json;
      return api(base, { method: "POST", path: "/rest/v1/rpc/delete_account", token: s.refreshed.access_token, body: {} });
    },
    check: async (r) => {
      assert.ok(r.status === 200 || r.status === 204, `status ${r.status} ${r.text}`);
      const d = await api(base, { path: "/rest/v1/recipes", query: [["select", SELECT.recipeDetail], ["id", `eq.${s.lasting}`]], headers: SINGLE });
      assert.equal(d.status, 200);
      assert.equal(d.json.author, null);
      const login = await api(base, { method: "POST", path: "/auth/v1/token", query: [["grant_type", "password"]], body: { email: s.member.email, password: "Newpass12", gotrue_meta_security: {} } });
      assert.equal(login.status, 400);
      assert.equal(login.json.msg, "Invalid login credentials");
    },
  },
  {
    name: "sign out",
    run: async () => {
      const m = await newMember(base);
      s.signOut = m;
      return api(base, { method: "POST", path: "/auth/v1/logout", query: [["scope", "global"]], token: m.token });
    },
    check: async (r) => {
      assert.equal(r.status, 204);
      const refresh = await api(base, { method: "POST", path: "/auth/v1/token", query: [["grant_type", "refresh_token"]], body: { refresh_token: s.signOut.session.refresh_token } });
      assert.equal(refresh.status, 400);
    },
  },
];

describe("request forms of the app", () => {
  for (const c of cases) {
    it(c.name, async () => {
      const r = c.run ? await c.run() : await api(base, c.req());
      await c.check(r);
    });
  }
});

describe("sign-up and sign-in answers", () => {
  it("sign-up confirms at once and answers a session with the user and its metadata", async () => {
    const m = await newMember(base, { profile: false });
    const sess = m.session;
    for (const k of ["access_token", "refresh_token", "expires_in", "expires_at", "token_type", "user"]) assert.ok(k in sess, k);
    assert.equal(sess.user.user_metadata.display_name, "Test Mitglied");
    assert.equal(sess.user.user_metadata.morvent_family_id, null);
    assert.equal(sess.user.aud, "authenticated");
    assert.ok(sess.user.email_confirmed_at);
  });

  it("sign-in answers a session; the four refusals carry their exact messages", async () => {
    const sess = await signIn(base, { email: "anna@kellenglanz.test", password: "KellenDemo1" });
    assert.equal(sess.user.email, "anna@kellenglanz.test");
    assert.ok(sess.expires_in > 0 && sess.refresh_token.length >= 12);
    const refusals = [
      [{ path: "/auth/v1/token", query: [["grant_type", "password"]], body: { email: "anna@kellenglanz.test", password: "wrong-password", gotrue_meta_security: {} } }, 400, "invalid_credentials", "Invalid login credentials"],
      [{ path: "/auth/v1/token", query: [["grant_type", "password"]], body: { email: "nobody@kellenglanz.test", password: "KellenDemo1", gotrue_meta_security: {} } }, 400, "invalid_credentials", "Invalid login credentials"],
      [{ path: "/auth/v1/signup", body: signUpBody("ANNA@kellenglanz.test", "Whatever12") }, 422, "user_already_exists", "User already registered"],
      [{ path: "/auth/v1/signup", body: signUpBody("short-pw@kellenglanz.test", "Ab1") }, 422, "weak_password", "Password should be at least 8 characters"],
    ];
    for (const [req, status, code, msg] of refusals) {
      const r = await api(base, { method: "POST", ...req });
      assert.equal(r.status, status, r.text);
      assert.equal(r.json.code, code);
      assert.equal(r.json.error_code, code);
      assert.equal(r.json.msg, msg);
      assert.equal(r.headers.get("x-supabase-api-version"), "2024-01-01");
    }
  });

  it("a new password is checked too", async () => {
    const m = await newMember(base, { profile: false });
    const r = await api(base, { method: "PUT", path: "/auth/v1/user", token: m.token, body: { password: "short" } });
    assert.equal(r.status, 422);
    assert.equal(r.json.msg, "Password should be at least 8 characters");
  });
});
