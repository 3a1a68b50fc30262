// Every request form the program sends: one row per call with the exact
// method, URL, headers and body it must produce.
import { afterEach, describe, expect, it, vi } from "vitest";
import type { BackendClient } from "./client";
import { CommentSelect, ProfileSelect, RecipeDetailSelect, RecipeListSelect } from "./selects";
import { TEST_CLIENT_INFO, TEST_KEY, TEST_PROJECT_URL, createTestClient, type FakeAnswer, type TestClient } from "./testing";

const REST = `${TEST_PROJECT_URL}/rest/v1`;
const AUTH = `${TEST_PROJECT_URL}/auth/v1`;
const STORAGE = `${TEST_PROJECT_URL}/storage/v1`;
const STORAGE_KEY = "sb-testproject-auth-token";

// The shared select lists, white space removed and form-encoded.
const PROFILE = "select=*%2Cmorvent_family%3Amorvent_families%28*%29";
const RECIPE_LIST =
  "select=id%2Ctitle%2Cdescription%2Cimage_path%2Cprep_time_minutes%2Cservings%2Ccreated_at%2Callergens%2Cis_vegan%2Ccategory%3Acategories%28id%2Cname%29%2Ctags%3Arecipe_tags%28tag%29%2Cingredients%28name%29%2Cauthor%3Aprofiles%21author_id%28display_name%2Cavatar_path%29%2Crecipe_favorite_counts%28count%29";
const RECIPE_DETAIL =
  "select=*%2Ccategory%3Acategories%28*%29%2Cingredients%28*%29%2Csteps%28*%29%2Ctags%3Arecipe_tags%28*%29%2Cutensils%3Arecipe_utensils%28*%29%2Cauthor%3Aprofiles%21author_id%28display_name%2Cavatar_path%29%2Crecipe_favorite_counts%28count%29";
const COMMENT = "select=*%2Cauthor%3Aprofiles%21comments_author_profile_fk%28display_name%2Cavatar_path%29";

const VISITOR = { apikey: TEST_KEY, authorization: `Bearer ${TEST_KEY}`, "x-client-info": TEST_CLIENT_INFO };
const READ = { ...VISITOR, "accept-profile": "public" };
const WRITE = { ...VISITOR, "content-profile": "public", "content-type": "application/json" };
const OBJECT = "application/vnd.pgrst.object+json";
const AUTH_HEADERS = {
  apikey: TEST_KEY,
  authorization: `Bearer ${TEST_KEY}`,
  "x-client-info": TEST_CLIENT_INFO,
  "x-supabase-api-version": "2024-01-01",
  "content-type": "application/json;charset=UTF-8",
};

const FAR_FUTURE = 4_102_444_800; // 2100-01-01
const USER = { id: "u1", email: "anna@example.org", user_metadata: { display_name: "Anna" } };
const STORED = { access_token: "at-1", refresh_token: "rt-1", expires_in: 3600, expires_at: FAR_FUTURE, token_type: "bearer", user: USER };
const TOKEN_ANSWER = { access_token: "at-2", refresh_token: "rt-2", expires_in: 3600, token_type: "bearer", user: USER };

interface Row {
  name: string;
  call: (backend: BackendClient) => PromiseLike<unknown>;
  method: string;
  url: string;
  headers: Record<string, string>;
  body?: unknown;
  /** Stored session at the start. */
  stored?: object;
  answer?: FakeAnswer;
}

const rows: Row[] = [
  // session store
  {
    name: "read own profile (single row)",
    call: (b) => b.from("profiles").select(ProfileSelect).eq("id", "u1").single(),
    method: "GET",
    url: `${REST}/profiles?${PROFILE}&id=eq.u1`,
    headers: { ...READ, accept: OBJECT },
  },
  {
    name: "create profile",
    call: (b) => b.from("profiles").insert({ id: "u1", display_name: "Anna", morvent_family_id: null }),
    method: "POST",
    url: `${REST}/profiles`,
    headers: WRITE,
    body: { id: "u1", display_name: "Anna", morvent_family_id: null },
  },
  {
    name: "update profile",
    call: (b) =>
      b
        .from("profiles")
        .update({ display_name: "Anna B", morvent_family_id: "f1", updated_at: "2025-01-02T03:04:05.678Z" })
        .eq("id", "u1"),
    method: "PATCH",
    url: `${REST}/profiles?id=eq.u1`,
    headers: WRITE,
    body: { display_name: "Anna B", morvent_family_id: "f1", updated_at: "2025-01-02T03:04:05.678Z" },
  },
  {
    name: "check invitation code",
    call: (b) => b.rpc("is_invitation_code_valid", { p_code: "KELLE 2025" }),
    method: "POST",
    url: `${REST}/rpc/is_invitation_code_valid`,
    headers: WRITE,
    body: { p_code: "KELLE 2025" },
  },
  {
    name: "filter values (space form-encoded as +)",
    call: (b) => b.from("invitation_codes").select("id").eq("code", "KELLE 2025&x").eq("is_active", true).single(),
    method: "GET",
    url: `${REST}/invitation_codes?select=id&code=eq.KELLE+2025%26x&is_active=eq.true`,
    headers: { ...READ, accept: OBJECT },
  },
  {
    name: "delete account",
    call: (b) => b.rpc("delete_account"),
    method: "POST",
    url: `${REST}/rpc/delete_account`,
    headers: WRITE,
    body: {},
  },
  // Morvent-family loader
  {
    name: "read a page of Morvent families",
    call: (b) => b.from("morvent_families").select("*").order("name", { ascending: true }).range(1000, 1999),
    method: "GET",
    url: `${REST}/morvent_families?select=*&order=name.asc&offset=1000&limit=1000`,
    headers: READ,
  },
  // recipe and favourites stores
  {
    name: "list recipes",
    call: (b) => b.from("recipes").select(RecipeListSelect).order("created_at", { ascending: false }),
    method: "GET",
    url: `${REST}/recipes?${RECIPE_LIST}&order=created_at.desc`,
    headers: READ,
  },
  {
    name: "read recipe",
    call: (b) => b.from("recipes").select(RecipeDetailSelect).eq("id", "r1").single(),
    method: "GET",
    url: `${REST}/recipes?${RECIPE_DETAIL}&id=eq.r1`,
    headers: { ...READ, accept: OBJECT },
  },
  {
    name: "read marked state (optional row: plain read)",
    call: (b) => b.from("favorites").select("id").eq("user_id", "u1").eq("recipe_id", "r1").maybeSingle(),
    method: "GET",
    url: `${REST}/favorites?select=id&user_id=eq.u1&recipe_id=eq.r1`,
    headers: READ,
  },
  {
    name: "read image path",
    call: (b) => b.from("recipes").select("image_path").eq("id", "r1").single(),
    method: "GET",
    url: `${REST}/recipes?select=image_path&id=eq.r1`,
    headers: { ...READ, accept: OBJECT },
  },
  {
    name: "create recipe: left-out parameters are absent",
    call: (b) =>
      b.rpc("create_recipe_with_related", {
        p_title: "Linsensuppe",
        p_servings: 4,
        p_ingredients: [{ amount: 1.5, unit: null, name: "Linsen", sort_order: 0 }],
        p_steps: [{ instruction: "Kochen", sort_order: 0 }],
        p_tags: [],
        p_utensils: [],
      }),
    method: "POST",
    url: `${REST}/rpc/create_recipe_with_related`,
    headers: WRITE,
    body: {
      p_title: "Linsensuppe",
      p_servings: 4,
      p_ingredients: [{ amount: 1.5, unit: null, name: "Linsen", sort_order: 0 }],
      p_steps: [{ instruction: "Kochen", sort_order: 0 }],
      p_tags: [],
      p_utensils: [],
    },
  },
  {
    name: "update recipe row",
    call: (b) =>
      b
        .from("recipes")
        .update({
          title: "T",
          description: null,
          image_path: "u1/1-a.jpg",
          prep_time_minutes: null,
          servings: 2,
          category_id: null,
          updated_at: "2025-01-02T03:04:05.678Z",
        })
        .eq("id", "r1"),
    method: "PATCH",
    url: `${REST}/recipes?id=eq.r1`,
    headers: WRITE,
    body: {
      title: "T",
      description: null,
      image_path: "u1/1-a.jpg",
      prep_time_minutes: null,
      servings: 2,
      category_id: null,
      updated_at: "2025-01-02T03:04:05.678Z",
    },
  },
  {
    name: "replace related lists",
    call: (b) =>
      b.rpc("update_recipe_related", { p_recipe_id: "r1", p_ingredients: [], p_steps: [], p_tags: [{ tag: "schnell" }], p_utensils: [{ name: "Topf" }] }),
    method: "POST",
    url: `${REST}/rpc/update_recipe_related`,
    headers: WRITE,
    body: { p_recipe_id: "r1", p_ingredients: [], p_steps: [], p_tags: [{ tag: "schnell" }], p_utensils: [{ name: "Topf" }] },
  },
  {
    name: "delete recipe",
    call: (b) => b.from("recipes").delete().eq("id", "r1"),
    method: "DELETE",
    url: `${REST}/recipes?id=eq.r1`,
    headers: WRITE,
  },
  {
    name: "read favourite identifiers",
    call: (b) => b.from("favorites").select("recipe_id").eq("user_id", "u1"),
    method: "GET",
    url: `${REST}/favorites?select=recipe_id&user_id=eq.u1`,
    headers: READ,
  },
  {
    name: "read favourite recipes: duplicates dropped from in()",
    call: (b) => b.from("recipes").select(RecipeListSelect).in("id", ["a", "b", "a"]).order("created_at", { ascending: false }),
    method: "GET",
    url: `${REST}/recipes?${RECIPE_LIST}&id=in.%28a%2Cb%29&order=created_at.desc`,
    headers: READ,
  },
  {
    name: "mark favourite",
    call: (b) => b.from("favorites").insert({ user_id: "u1", recipe_id: "r1" }),
    method: "POST",
    url: `${REST}/favorites`,
    headers: WRITE,
    body: { user_id: "u1", recipe_id: "r1" },
  },
  {
    name: "unmark favourite",
    call: (b) => b.from("favorites").delete().eq("user_id", "u1").eq("recipe_id", "r1"),
    method: "DELETE",
    url: `${REST}/favorites?user_id=eq.u1&recipe_id=eq.r1`,
    headers: WRITE,
  },
  {
    name: "read categories",
    call: (b) => b.from("categories").select("*").order("sort_order"),
    method: "GET",
    url: `${REST}/categories?select=*&order=sort_order.asc`,
    headers: READ,
  },
  // comment store
  {
    name: "list comments",
    call: (b) => b.from("comments").select(CommentSelect).eq("recipe_id", "r1").order("created_at", { ascending: true }),
    method: "GET",
    url: `${REST}/comments?${COMMENT}&recipe_id=eq.r1&order=created_at.asc`,
    headers: READ,
  },
  {
    name: "add comment: one POST with select, representation and object",
    call: (b) => b.from("comments").insert({ recipe_id: "r1", author_id: "u1", content: "Lecker!" }).select(CommentSelect).single(),
    method: "POST",
    url: `${REST}/comments?${COMMENT}`,
    headers: { ...WRITE, accept: OBJECT, prefer: "return=representation" },
    body: { recipe_id: "r1", author_id: "u1", content: "Lecker!" },
  },
  {
    name: "delete comment",
    call: (b) => b.from("comments").delete().eq("id", "c1"),
    method: "DELETE",
    url: `${REST}/comments?id=eq.c1`,
    headers: WRITE,
  },
  // general rules
  {
    name: "parameters in fixed order whatever the call order; in() quotes , ( )",
    call: (b) =>
      b
        .from("recipes")
        .select("id")
        .range(0, 11)
        .order("title")
        .in("title", ["a,b", "(x)", "plain", "plain"])
        .eq("servings", 2),
    method: "GET",
    url: `${REST}/recipes?select=id&title=in.%28%22a%2Cb%22%2C%22%28x%29%22%2Cplain%29&servings=eq.2&order=title.asc&offset=0&limit=12`,
    headers: READ,
  },
  {
    name: "white space kept only inside double quotes of the select list",
    call: (b) => b.from("recipes").select(' id ,\n\t"odd name" , title '),
    method: "GET",
    url: `${REST}/recipes?select=id%2C%22odd+name%22%2Ctitle`,
    headers: READ,
  },
  {
    name: "signed in: the access token is the bearer token",
    stored: STORED,
    call: (b) => b.from("categories").select("*"),
    method: "GET",
    url: `${REST}/categories?select=*`,
    headers: { ...READ, authorization: "Bearer at-1" },
  },
  // storage
  {
    name: "remove objects",
    stored: STORED,
    call: (b) => b.storage.from("avatars").remove(["u1/avatar.png"]),
    method: "DELETE",
    url: `${STORAGE}/object/avatars`,
    headers: { ...VISITOR, authorization: "Bearer at-1", "content-type": "application/json" },
    body: { prefixes: ["u1/avatar.png"] },
  },
  // authentication
  {
    name: "sign up: metadata with null family, plain flow",
    call: (b) => b.auth.signUp({ email: "a@b.de", password: "Geheim123", data: { display_name: "Anna", morvent_family_id: null } }),
    method: "POST",
    url: `${AUTH}/signup`,
    headers: AUTH_HEADERS,
    body: {
      email: "a@b.de",
      password: "Geheim123",
      data: { display_name: "Anna", morvent_family_id: null },
      gotrue_meta_security: {},
      code_challenge: null,
      code_challenge_method: null,
    },
    answer: { body: USER },
  },
  {
    name: "sign in with password",
    call: (b) => b.auth.signInWithPassword({ email: " a@b.de", password: "Geheim123 " }),
    method: "POST",
    url: `${AUTH}/token?grant_type=password`,
    headers: AUTH_HEADERS,
    body: { email: " a@b.de", password: "Geheim123 ", gotrue_meta_security: {} },
    answer: { body: TOKEN_ANSWER },
  },
  {
    name: "refresh (a stored session inside the margin, at start)",
    stored: { ...STORED, expires_at: Math.floor(Date.now() / 1000) + 30 },
    call: (b) => b.auth.getSession(),
    method: "POST",
    url: `${AUTH}/token?grant_type=refresh_token`,
    headers: AUTH_HEADERS,
    body: { refresh_token: "rt-1" },
    answer: { body: TOKEN_ANSWER },
  },
  {
    name: "sign out everywhere with the access token",
    stored: STORED,
    call: (b) => b.auth.signOut(),
    method: "POST",
    url: `${AUTH}/logout?scope=global`,
    headers: { ...AUTH_HEADERS, authorization: "Bearer at-1" },
    answer: { status: 204 },
  },
  {
    name: "update user metadata",
    stored: STORED,
    call: (b) => b.auth.updateUser({ data: { display_name: "Anna B", morvent_family_id: "f2" } }),
    method: "PUT",
    url: `${AUTH}/user`,
    headers: { ...AUTH_HEADERS, authorization: "Bearer at-1" },
    body: { data: { display_name: "Anna B", morvent_family_id: "f2" }, code_challenge: null, code_challenge_method: null },
    answer: { body: USER },
  },
  {
    name: "update password",
    stored: STORED,
    call: (b) => b.auth.updateUser({ password: "Neu12345" }),
    method: "PUT",
    url: `${AUTH}/user`,
    headers: { ...AUTH_HEADERS, authorization: "Bearer at-1" },
    body: { password: "Neu12345", code_challenge: null, code_challenge_method: null },
    answer: { body: USER },
  },
  {
    name: "update password with the current one",
    stored: STORED,
    call: (b) => b.auth.updateUser({ password: "Neu12345", current_password: "Alt12345" }),
    method: "PUT",
    url: `${AUTH}/user`,
    headers: { ...AUTH_HEADERS, authorization: "Bearer at-1" },
    body: { password: "Neu12345", current_password: "Alt12345", code_challenge: null, code_challenge_method: null },
    answer: { body: USER },
  },
  {
    name: "ask for a recovery code",
    call: (b) => b.auth.resetPasswordForEmail("Anna@b.de"),
    method: "POST",
    url: `${AUTH}/recover`,
    headers: AUTH_HEADERS,
    body: { email: "Anna@b.de", gotrue_meta_security: {}, code_challenge: null, code_challenge_method: null },
    answer: { body: {} },
  },
  {
    name: "verify a recovery code",
    call: (b) => b.auth.verifyOtp({ email: "a@b.de", token: "123456", type: "recovery" }),
    method: "POST",
    url: `${AUTH}/verify`,
    headers: AUTH_HEADERS,
    body: { email: "a@b.de", token: "123456", type: "recovery", gotrue_meta_security: {} },
    answer: { body: TOKEN_ANSWER },
  },
];

let current: TestClient | null = null;
afterEach(() => {
  current?.client.dispose();
  current = null;
});

function clientWith(stored?: object): TestClient {
  current = createTestClient({ storedValues: stored ? { [STORAGE_KEY]: JSON.stringify(stored) } : {} });
  return current;
}

describe("request forms", () => {
  it.each(rows)("$name", async (row) => {
    const { client, fetch } = clientWith(row.stored);
    if (row.answer) fetch.on(row.method, row.url.replace(/\?.*$/, ""), row.answer);
    await row.call(client);
    const sent = fetch.requests.find((r) => r.method === row.method && r.url === row.url);
    expect(sent, `sent: ${fetch.requests.map((r) => `${r.method} ${r.url}`).join("\n")}`).toBeDefined();
    expect(sent!.headers).toEqual(row.headers);
    if (row.body === undefined) expect(sent!.body).toBeNull();
    else expect(sent!.json).toEqual(row.body);
  });

  it("sends the body of a create without the left-out members at all", async () => {
    const { client, fetch } = clientWith();
    await client.rpc("create_recipe_with_related", {
      p_title: "T",
      p_description: undefined,
      p_servings: 1,
      p_ingredients: [],
      p_steps: [],
      p_tags: [],
      p_utensils: [],
    });
    const body = fetch.requests.at(-1)!.body as string;
    expect(body).not.toContain("p_description");
    expect(body).not.toContain("p_image_path");
  });

  it("uploads multipart form data: cacheControl first, then the file under an empty field name", async () => {
    const { client, fetch } = clientWith(STORED);
    const file = new File(["png-bytes"], "Mein Bild.png", { type: "image/png" });
    const { data, error } = await client.storage.from("avatars").upload("/u1//avatar.png/", file, { upsert: true, contentType: "image/png" });
    expect(error).toBeNull();
    expect(data).toEqual({ path: "u1/avatar.png" });
    const sent = fetch.requests.at(-1)!;
    expect(sent.method).toBe("POST");
    expect(sent.url).toBe(`${STORAGE}/object/avatars/u1/avatar.png`);
    expect(sent.headers).toEqual({ ...VISITOR, authorization: "Bearer at-1", "x-upsert": "true" });
    const form = sent.body as FormData;
    const entries = [...form.entries()];
    expect(entries.map(([name]) => name)).toEqual(["cacheControl", ""]);
    expect(entries[0]![1]).toBe("3600");
    const part = entries[1]![1] as File;
    expect(part.name).toBe("Mein Bild.png");
    expect(part.type).toBe("image/png");
    expect(await part.text()).toBe("png-bytes");
  });

  it("sends x-upsert false unless asked", async () => {
    const { client, fetch } = clientWith();
    await client.storage.from("recipe-images").upload("u1/1-abc.jpg", new File(["x"], "a.jpg", { type: "image/jpeg" }));
    expect(fetch.requests.at(-1)!.headers["x-upsert"]).toBe("false");
  });

  it("builds public URLs locally, URI-encoded, without a request", () => {
    const { client, fetch } = clientWith();
    expect(client.storage.from("recipe-images").getPublicUrl("/u1/1 ä.jpg")).toBe(`${STORAGE}/object/public/recipe-images/u1/1%20%C3%A4.jpg`);
    expect(fetch.requests).toHaveLength(0);
  });
});

describe("answers", () => {
  async function answerOf(answer: FakeAnswer | Error, call: (b: BackendClient) => PromiseLike<unknown>) {
    const { client, fetch } = clientWith();
    fetch.fallback = () => {
      if (answer instanceof Error) throw answer;
      return answer;
    };
    return (await call(client)) as { data: unknown; error: { message: string; code: string; details: string | null; hint: string | null; status: number } | null };
  }
  const list = (b: BackendClient) => b.from("categories").select("*");
  const one = (b: BackendClient) => b.from("profiles").select(ProfileSelect).eq("id", "u1").single();
  const optional = (b: BackendClient) => b.from("favorites").select("id").eq("user_id", "u1").eq("recipe_id", "r1").maybeSingle();
  const write = (b: BackendClient) => b.from("favorites").insert({ user_id: "u1", recipe_id: "r1" });

  it.each([
    { name: "rows", answer: { body: [{ id: "c1" }] }, call: list, data: [{ id: "c1" }], error: null },
    { name: "single row", answer: { body: { id: "u1" } }, call: one, data: { id: "u1" }, error: null },
    { name: "plain write: empty body, no data", answer: { status: 201 }, call: write, data: null, error: null },
    { name: "404 with empty body counts as success", answer: { status: 404 }, call: list, data: null, error: null },
    { name: "optional row: none", answer: { body: [] }, call: optional, data: null, error: null },
    { name: "optional row: one", answer: { body: [{ id: "f1" }] }, call: optional, data: { id: "f1" }, error: null },
    {
      name: "optional row: several",
      answer: { body: [{ id: "f1" }, { id: "f2" }] },
      call: optional,
      data: null,
      error: {
        message: "JSON object requested, multiple (or no) rows returned",
        code: "PGRST116",
        details: "Results contain 2 rows, application/vnd.pgrst.object+json requires 1 row",
        hint: null,
        status: 406,
      },
    },
    {
      name: "single row that does not exist: the service's PGRST116",
      answer: {
        status: 406,
        body: {
          code: "PGRST116",
          details: "The result contains 0 rows",
          hint: null,
          message: "JSON object requested, multiple (or no) rows returned",
        },
      },
      call: one,
      data: null,
      error: {
        message: "JSON object requested, multiple (or no) rows returned",
        code: "PGRST116",
        details: "The result contains 0 rows",
        hint: null,
        status: 406,
      },
    },
    {
      name: "database refusal with hint",
      answer: { status: 403, body: { code: "42501", message: "new row violates row-level security policy", details: null, hint: "check owner" } },
      call: write,
      data: null,
      error: { message: "new row violates row-level security policy", code: "42501", details: null, hint: "check owner", status: 403 },
    },
    {
      name: "a body that is not JSON becomes the message",
      answer: { status: 500, body: "upstream exploded" },
      call: list,
      data: null,
      error: { message: "upstream exploded", code: "", details: null, hint: null, status: 500 },
    },
    {
      name: "404 with a body is an error",
      answer: { status: 404, body: { code: "42P01", message: "relation does not exist" } },
      call: list,
      data: null,
      error: { message: "relation does not exist", code: "42P01", details: null, hint: null, status: 404 },
    },
    {
      name: "no answer at all: status 0, name and description",
      answer: new TypeError("Failed to fetch"),
      call: list,
      data: null,
      error: { message: "TypeError: Failed to fetch", code: "", details: null, hint: null, status: 0 },
    },
  ])("$name", async ({ answer, call, data, error }) => {
    const result = await answerOf(answer, call);
    expect(result.data).toEqual(data);
    expect(result.error === null ? null : JSON.parse(JSON.stringify(result.error))).toEqual(error);
  });

  it.each([
    { name: "msg first", body: { msg: "A", message: "B", error_description: "C", error: "D" }, message: "A" },
    { name: "then message", body: { message: "B", error_description: "C", error: "D" }, message: "B" },
    { name: "then error_description", body: { error_description: "Invalid login credentials", error: "invalid_grant" }, message: "Invalid login credentials" },
    { name: "then error", body: { error: "invalid_grant" }, message: "invalid_grant" },
    { name: "else the JSON text", body: { weird: 1 }, message: '{"weird":1}' },
  ])("auth refusal message: $name", async ({ body, message }) => {
    const { client, fetch } = clientWith();
    fetch.on("POST", "/token", { status: 400, body });
    const { error } = await client.auth.signInWithPassword({ email: "a@b.de", password: "x" });
    expect(error?.message).toBe(message);
    expect(error?.status).toBe(400);
  });

  it.each<{ name: string; headers: Record<string, string>; body: object; code: string }>([
    { name: "code with a current api version", headers: { "X-Supabase-Api-Version": "2024-01-01" }, body: { code: "invalid_credentials", error_code: "old", msg: "m" }, code: "invalid_credentials" },
    { name: "error_code without the header", headers: {}, body: { code: 400, error_code: "invalid_credentials", msg: "m" }, code: "invalid_credentials" },
    { name: "error_code with an older api version", headers: { "X-Supabase-Api-Version": "2023-12-31" }, body: { code: "new", error_code: "old", msg: "m" }, code: "old" },
    { name: "error_code when code is not text", headers: { "X-Supabase-Api-Version": "2024-06-01" }, body: { code: 422, error_code: "weak_password", msg: "m" }, code: "weak_password" },
    { name: "empty when neither", headers: {}, body: { msg: "m" }, code: "" },
  ])("auth refusal code: $name", async ({ headers, body, code }) => {
    const { client, fetch } = clientWith();
    fetch.on("POST", "/signup", { status: 422, body, headers });
    const { error } = await client.auth.signUp({ email: "a@b.de", password: "x", data: {} });
    expect(error?.code).toBe(code);
  });

  it("sign-in answer without a session is an error", async () => {
    const { client, fetch, storage } = clientWith();
    fetch.on("POST", "/token", { body: { user: USER } });
    const { data, error } = await client.auth.signInWithPassword({ email: "a@b.de", password: "x" });
    expect(error?.message).toBe("Auth session or user missing");
    expect(data.session).toBeNull();
    expect(storage.values.size).toBe(0);
  });

  it.each([
    { name: "message", status: 400, body: { statusCode: "400", error: "InvalidKey", message: "Invalid key" }, message: "Invalid key" },
    { name: "msg before message", status: 413, body: { msg: "too big", message: "Payload too large" }, message: "too big" },
    { name: "error when nothing else", status: 409, body: { error: "Duplicate" }, message: "Duplicate" },
    { name: "plain text", status: 502, body: "Bad Gateway", message: "Bad Gateway" },
  ])("storage refusal: $name", async ({ status, body, message }) => {
    const { client, fetch } = clientWith();
    fetch.on("POST", "/storage/v1/object", { status, body });
    const { data, error } = await client.storage.from("avatars").upload("u1/avatar.jpg", new File(["x"], "a.jpg", { type: "image/jpeg" }));
    expect(data).toBeNull();
    expect(error?.message).toBe(message);
    expect(error?.status).toBe(status);
  });

  it("never rejects, even when the transport throws something odd", async () => {
    const { client, fetch } = clientWith();
    fetch.fallback = () => {
      throw "boom";
    };
    const result = await client.from("categories").select("*");
    expect(result.error?.status).toBe(0);
    expect(result.error?.message).toBe("Error: boom");
    vi.restoreAllMocks();
  });
});
