// The configure step's refusals of backend settings that must never be
// built into a program: a key that grants full access to the database
// (a secret key, a service_role token) and a project URL that is not https
// unless it points at this computer. Each row configures the project
// (configure only, no build) into a fresh folder and checks the exit status
// and the message; a refused key is not echoed and not left in the cache.
// Accepted URLs also decide the macOS bundle's transport exception and the
// content policy's backend source, which the interface's settings loader
// (ui/settings/load.ts) must derive alike for builds without CMake.
import { test, describe } from "node:test";
import assert from "node:assert/strict";
import { execFile, spawnSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { runnerImport } from "vite";
import { tempDir } from "../desktop/webdriver.mjs";

const ROOT = resolve(import.meta.dirname, "../..");
const PUBLISHABLE = "sb_publishable_kellenglanz_hosted_project_0001";
const HOSTED = "https://abcdefghijklmnopqrst.supabase.co";

const base64url = (value) => Buffer.from(JSON.stringify(value)).toString("base64url");
const token = (payload) => `${base64url({ alg: "HS256", typ: "JWT" })}.${base64url(payload)}.c2lnbmF0dXJl`;
const claims = { iss: "supabase", ref: "abcdefghijklmnopqrst", iat: 1767225600, exp: 2082758400 };

/** Configures the project into a fresh folder (rows run side by side). */
function configure({ url = HOSTED, key = PUBLISHABLE }) {
  const build = tempDir("kg-configure-");
  const args = ["-S", ROOT, "-B", build, "-G", "Ninja", "-DKELLENGLANZ_BUILD_TESTS=OFF",
    "-DKELLENGLANZ_BUILD_EMULATOR=OFF", `-DKELLENGLANZ_PROJECT_URL=${url}`, `-DKELLENGLANZ_PUBLISHABLE_KEY=${key}`];
  return new Promise((done) => {
    execFile("cmake", args, (error, stdout, stderr) => {
      // CMake wraps its messages; compare them as one line.
      done({ build, status: error ? (error.code ?? 1) : 0, output: `${stdout}${stderr}`.replace(/\s+/g, " ") });
    });
  });
}

describe("refused", { concurrency: 4 }, () => {
  const rows = [
    ["a secret key", { key: "sb_secret_N7UND0UgjKTVK-Uodkm0Hg_xSvEMPvz" }, /KELLENGLANZ_PUBLISHABLE_KEY is a secret key/],
    ["a service_role token", { key: token({ ...claims, role: "service_role" }) }, /is a service_role token/],
    ["a token whose payload is not JSON", { key: `${base64url({ alg: "HS256" })}.${Buffer.from("role=service_role").toString("base64url")}.c2ln` },
      /looks like a token, but its payload is not a JSON object/],
    ["plain http to a hosted project", { url: "http://abcdefghijklmnopqrst.supabase.co" }, /must use https: plain http is allowed only to this computer/],
    ["plain http to a name that begins like a loopback address", { url: "http://127.0.0.1.nip.io:54321" }, /must use https/],
    ["plain http to a private network address", { url: "http://192.168.1.20:54321" }, /must use https/],
    ["plain http with a loopback address before the real host", { url: "http://127.0.0.1@example.org" }, /must be an https URL with a host and no path/],
    ["a URL with a path", { url: `${HOSTED}/rest/v1` }, /must be an https URL with a host and no path/],
    ["another scheme", { url: "ftp://127.0.0.1" }, /must be an https URL with a host and no path/],
  ];
  for (const [name, settings, message] of rows) {
    test(name, async () => {
      const r = await configure(settings);
      assert.notEqual(r.status, 0, r.output);
      assert.match(r.output, message);
      if (settings.key) {
        assert.ok(!r.output.includes(settings.key), "the key is not printed");
        const cache = join(r.build, "CMakeCache.txt");
        assert.ok(!existsSync(cache) || !readFileSync(cache, "utf8").includes(settings.key), "the key is not kept in the cache");
      }
    });
  }
});

describe("accepted", { concurrency: 4 }, async () => {
  const { module: loader } = await runnerImport(resolve(ROOT, "ui/settings/load.ts"));
  // origin: the content policy's backend source; localNetworking: whether
  // the macOS bundle gets the transport exception for local networking.
  const rows = [
    ["a publishable key for a hosted project", {}, HOSTED, false],
    ["an anon token for a hosted project", { key: token({ ...claims, role: "anon" }) }, HOSTED, false],
    ["a hosted project on a port of its own", { url: "https://abcdefghijklmnopqrst.supabase.co:8443" }, "https://abcdefghijklmnopqrst.supabase.co:8443", false],
    ["plain http to 127.0.0.1", { url: "http://127.0.0.1:54321" }, "http://127.0.0.1:54321", true],
    ["plain http to another loopback address", { url: "http://127.8.9.10:54321" }, "http://127.8.9.10:54321", true],
    ["plain http to localhost", { url: "http://localhost:54321" }, "http://localhost:54321", true],
    ["plain http to ::1", { url: "http://[::1]:54321" }, "http://[::1]:54321", true],
    ["a scheme in capitals and a closing slash", { url: "HTTPS://abcdefghijklmnopqrst.supabase.co:443/" }, "https://abcdefghijklmnopqrst.supabase.co:443", false],
  ];
  for (const [name, settings, origin, localNetworking] of rows) {
    test(name, async () => {
      const r = await configure(settings);
      assert.equal(r.status, 0, r.output);
      const effective = JSON.parse(readFileSync(join(r.build, "build-settings.json"), "utf8"));
      assert.equal(effective.projectUrl, settings.url ?? HOSTED);
      assert.equal(effective.backendOriginPattern, origin);
      assert.equal(loader.deriveOriginPattern(effective.projectUrl), origin, "the interface's loader derives the same origin");
      assert.equal(loader.loadBuildSettings(join(r.build, "build-settings.json")).backendOriginPattern, origin);

      const plist = join(r.build, "shell/generated/Info.plist.in");
      const wellFormed = spawnSync("xmllint", ["--noout", plist], { encoding: "utf8" });
      assert.equal(wellFormed.status, 0, wellFormed.stderr);
      const text = readFileSync(plist, "utf8");
      assert.doesNotMatch(text, /NSAllowsArbitraryLoads|NSExceptionDomains/, "never arbitrary loads");
      const exception = /<key>NSAppTransportSecurity<\/key>\s*<dict>\s*<key>NSAllowsLocalNetworking<\/key>\s*<true\/>\s*<\/dict>/;
      if (localNetworking) assert.match(text, exception);
      else assert.doesNotMatch(text, /NSAppTransportSecurity/);
      assert.match(text, /<key>LSMinimumSystemVersion<\/key>\s*<string>11\.0<\/string>/);
    });
  }
});
