// Shared helpers of the emulator's HTTP tests: a running emulator (the
// shared one of the test run, or one started here), requests decorated the
// way the app's backend client decorates them, and demo members.
import { spawn } from "node:child_process";
import { cpSync, mkdtempSync, openSync, readFileSync, existsSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join, resolve, dirname } from "node:path";
import { fileURLToPath } from "node:url";

export const PUBLISHABLE_KEY = "sb_publishable_kellenglanz_local_development_1";
export const CLIENT_INFO = "kellenglanz-desktop/1.0.0";
export const DEMO = {
  anna: { email: "anna@kellenglanz.test", password: "KellenDemo1" },
  ben: { email: "ben@kellenglanz.test", password: "KellenDemo2" },
  clara: { email: "clara@kellenglanz.test", password: "KellenDemo3" },
};

const root = process.env.KG_ROOT ?? resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const build = process.env.KG_BUILD ?? join(root, "build-test");
export const emulatorBinary = join(build, "emulator", "kellenglanz-emulator");

/**
 * A copy of what the emulator applies (the platform stand-in and supabase/)
 * in a scratch folder, for an emulator of its own started with
 * `--project-dir dir`; `migration(name)` is the path of a migration that
 * runs after all of the project's own.
 */
export function projectCopy(prefix = "project-") {
  const dir = mkdtempSync(join(process.env.KG_TMP ?? tmpdir(), prefix));
  cpSync(join(root, "emulator", "platform"), join(dir, "emulator", "platform"), { recursive: true });
  cpSync(join(root, "supabase"), join(dir, "supabase"), { recursive: true });
  return { dir, migration: (name) => join(dir, "supabase", "migrations", `99990101000000_${name}.sql`) };
}

export function freePort() {
  return new Promise((res, rej) => {
    const s = createServer();
    s.on("error", rej);
    s.listen(0, "127.0.0.1", () => {
      const { port } = s.address();
      s.close(() => res(port));
    });
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Starts an emulator of its own on a fresh data folder (or the given one).
export async function startEmulator({ args = [], dataDir, port } = {}) {
  const tmp = process.env.KG_TMP ?? tmpdir();
  dataDir ??= mkdtempSync(join(tmp, "emu-"));
  port ??= await freePort();
  const logFile = join(dataDir + ".log");
  const out = openSync(logFile, "a");
  const child = spawn(emulatorBinary, ["--data", dataDir, "--port", String(port), ...args], {
    stdio: ["ignore", out, out],
  });
  let exited = null;
  child.on("exit", (code, signal) => (exited = { code, signal }));
  const url = `http://127.0.0.1:${port}`;
  const deadline = Date.now() + 120_000;
  for (;;) {
    if (exited) throw new Error(`emulator exited during start: ${readFileSync(logFile, "utf8").slice(-2000)}`);
    try {
      const r = await fetch(`${url}/auth/v1/health`);
      if (r.ok) break;
    } catch {}
    if (Date.now() > deadline) throw new Error("emulator did not answer within 120 s");
    await sleep(100);
  }
  const emu = {
    url,
    port,
    dataDir,
    logFile,
    child,
    serviceKey: readFileSync(join(dataDir, "keys", "service_key"), "utf8").trim(),
    // Stops with SIGTERM and resolves with the exit status.
    stop: () =>
      new Promise((res) => {
        if (exited) return res(exited);
        child.once("exit", (code, signal) => res({ code, signal }));
        child.kill("SIGTERM");
      }),
    log: () => readFileSync(logFile, "utf8"),
  };
  return emu;
}

// The shared emulator of the test run, or one started for this file.
let shared;
export async function sharedEmulator() {
  if (shared) return shared;
  if (process.env.KG_EMULATOR_URL && process.env.KG_EMULATOR_DATA) {
    const keyFile = join(process.env.KG_EMULATOR_DATA, "keys", "service_key");
    shared = {
      url: process.env.KG_EMULATOR_URL,
      dataDir: process.env.KG_EMULATOR_DATA,
      serviceKey: existsSync(keyFile) ? readFileSync(keyFile, "utf8").trim() : undefined,
    };
  } else {
    // Started for this file alone: it must not keep the test process
    // alive, and it stops when the process ends.
    shared = await startEmulator();
    const child = shared.child;
    child.unref();
    process.once("exit", () => {
      try {
        child.kill("SIGTERM");
      } catch {}
    });
  }
  return shared;
}

// Decorated like the app's client: apikey, Authorization, X-Client-Info,
// profile headers, JSON body. `query` is a list of [name, value] pairs in
// the order they are sent, form-encoded.
export async function api(base, { method = "GET", path, query = [], headers = {}, body, token, raw } = {}) {
  const qs = new URLSearchParams(query).toString();
  const h = {
    apikey: PUBLISHABLE_KEY,
    Authorization: `Bearer ${token ?? PUBLISHABLE_KEY}`,
    "X-Client-Info": CLIENT_INFO,
  };
  if (path.startsWith("/rest/v1/")) {
    if (method === "GET" || method === "HEAD") h["Accept-Profile"] = "public";
    else {
      h["Content-Profile"] = "public";
      h["Content-Type"] = "application/json";
    }
  } else if (path.startsWith("/auth/v1/")) {
    h["X-Supabase-Api-Version"] = "2024-01-01";
    if (method !== "GET") h["Content-Type"] = "application/json;charset=UTF-8";
  }
  Object.assign(h, headers);
  for (const [k, v] of Object.entries(h)) if (v === undefined) delete h[k];
  const res = await fetch(`${base}${path}${qs ? "?" + qs : ""}`, {
    method,
    headers: h,
    body: raw ?? (body === undefined ? undefined : JSON.stringify(body)),
  });
  const text = await res.text();
  let json;
  try {
    json = text ? JSON.parse(text) : undefined;
  } catch {}
  return { status: res.status, headers: res.headers, text, json };
}

export async function signIn(base, { email, password }) {
  const r = await api(base, {
    method: "POST",
    path: "/auth/v1/token",
    query: [["grant_type", "password"]],
    body: { email, password, gotrue_meta_security: {} },
  });
  if (r.status !== 200) throw new Error(`sign-in of ${email} failed: ${r.status} ${r.text}`);
  return r.json;
}

let counter = 0;
export function uniqueEmail(prefix = "member") {
  counter += 1;
  return `${prefix}-${process.pid}-${Date.now()}-${counter}@kellenglanz.test`;
}

// The demo data's active invitation code: the service refuses sign-ups
// whose metadata does not carry a valid one.
export const INVITATION_CODE = "MORVENT2026";

// A sign-up's body as the app sends it; `data` is the user metadata, to which
// the invitation code is added.
export function signUpBody(email, password, data = {}) {
  return {
    email,
    password,
    data: { ...data, invitation_code: INVITATION_CODE },
    gotrue_meta_security: {},
    code_challenge: null,
    code_challenge_method: null,
  };
}

// A fresh member, confirmed at once, with a profile row.
export async function newMember(base, { profile = true, email = uniqueEmail() } = {}) {
  const password = "Testpass1";
  const r = await api(base, {
    method: "POST",
    path: "/auth/v1/signup",
    body: signUpBody(email, password, { display_name: "Test Mitglied", morvent_family_id: null }),
  });
  if (r.status !== 200) throw new Error(`sign-up failed: ${r.status} ${r.text}`);
  const session = r.json;
  if (profile) {
    const p = await api(base, {
      method: "POST",
      path: "/rest/v1/profiles",
      token: session.access_token,
      body: { id: session.user.id, display_name: "Test Mitglied", morvent_family_id: null },
    });
    if (p.status !== 201) throw new Error(`profile failed: ${p.status} ${p.text}`);
  }
  return { email, password, session, id: session.user.id, token: session.access_token };
}

export const SELECT = {
  profile: "*,morvent_family:morvent_families(*)",
  recipeList:
    "id,title,description,image_path,prep_time_minutes,servings,created_at,allergens,is_vegan,category:categories(id,name),tags:recipe_tags(tag),ingredients(name),author:profiles!author_id(display_name,avatar_path),recipe_favorite_counts(count)",
  recipeDetail:
    "*,category:categories(*),ingredients(*),steps(*),tags:recipe_tags(*),utensils:recipe_utensils(*),author:profiles!author_id(display_name,avatar_path),recipe_favorite_counts(count)",
  comment: "*,author:profiles!comments_author_profile_fk(display_name,avatar_path)",
};

export const SINGLE = { Accept: "application/vnd.pgrst.object+json" };

// A small valid PNG (1x1).
export const TINY_PNG = Buffer.from(
  "89504e470d0a1a0a0000000d4948445200000001000000010806000000" +
    "1f15c4890000000d49444154789c6360f8cf00000301010018dd8db00000000049454e44ae426082",
  "hex",
);

export async function upload(base, { bucket, path, token, bytes = TINY_PNG, type = "image/png", upsert = false, name = "photo.png" }) {
  const form = new FormData();
  form.append("cacheControl", "3600");
  form.append("", new Blob([bytes], { type }), name);
  const res = await fetch(`${base}/storage/v1/object/${bucket}/${path}`, {
    method: "POST",
    headers: {
      apikey: PUBLISHABLE_KEY,
      Authorization: `Bearer ${token ?? PUBLISHABLE_KEY}`,
      "X-Client-Info": CLIENT_INFO,
      "x-upsert": String(upsert),
    },
    body: form,
  });
  const text = await res.text();
  let json;
  try {
    json = JSON.parse(text);
  } catch {}
  return { status: res.status, json, text, headers: res.headers };
}
