// Membership is checked by the service: a sign-up needs a valid, active
// invitation code in its metadata (the database's before-user-created hook,
// which the auth service calls), and visitors only ask whether one code is
// valid; they cannot list the codes.
import { before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { api, sharedEmulator, signIn, signUpBody, uniqueEmail, DEMO, INVITATION_CODE } from "./helpers.mjs";

const root = process.env.KG_ROOT ?? resolve(dirname(fileURLToPath(import.meta.url)), "../..");
let base;
before(async () => {
  base = (await sharedEmulator()).url;
});

const password = "Testpass1";
const signUp = (body) => api(base, { method: "POST", path: "/auth/v1/signup", body });
const signInAnswer = (email) =>
  api(base, { method: "POST", path: "/auth/v1/token", query: [["grant_type", "password"]], body: { email, password, gotrue_meta_security: {} } });

// A sign-up body whose metadata carries `code` (none when undefined).
function withCode(email, code) {
  const body = signUpBody(email, password, { display_name: "Neu Eingeladen", morvent_family_id: null });
  if (code === undefined) delete body.data.invitation_code;
  else body.data.invitation_code = code;
  return body;
}

describe("sign-up needs an invitation code", () => {
  const refused = [
    ["without a code", undefined],
    ["with an inactive code", "MORVENT2020"],
    ["with a wrong code", "FALSCH"],
    ["with the code in other letter case", INVITATION_CODE.toLowerCase()],
    ["with the code surrounded by blanks", ` ${INVITATION_CODE} `],
    ["with the code as a number", 2026],
    ["with a null code", null],
  ];
  for (const [what, code] of refused) {
    it(`refuses a sign-up ${what} with the hook's status and message, creating nothing`, async () => {
      const email = uniqueEmail("uninvited");
      const r = await signUp(withCode(email, code));
      assert.equal(r.status, 403, r.text);
      assert.equal(r.json.msg, "Invalid invitation code");
      assert.equal(r.json.code, r.json.error_code);
      assert.equal(r.json.access_token, undefined);
      assert.equal((await signInAnswer(email)).json.msg, "Invalid login credentials");
      // The address is still free for a sign-up with a valid code.
      assert.equal((await signUp(withCode(email, INVITATION_CODE))).status, 200);
    });
  }

  it("refuses a sign-up without any metadata", async () => {
    const r = await signUp({ email: uniqueEmail("uninvited"), password });
    assert.equal(r.status, 403, r.text);
    assert.equal(r.json.msg, "Invalid invitation code");
  });

  it("answers a session for a sign-up with the active code, keeping the code in the metadata", async () => {
    const email = uniqueEmail("invited");
    const r = await signUp(withCode(email, INVITATION_CODE));
    assert.equal(r.status, 200, r.text);
    assert.ok(r.json.access_token);
    assert.equal(r.json.user.email, email);
    assert.equal(r.json.user.user_metadata.invitation_code, INVITATION_CODE);
    assert.equal(r.json.user.user_metadata.display_name, "Neu Eingeladen");
    assert.equal((await signInAnswer(email)).status, 200);
  });

  it("leaves existing members alone: they sign in without any code", async () => {
    const session = await signIn(base, DEMO.anna);
    assert.equal(session.user.email, DEMO.anna.email);
    assert.equal(session.user.user_metadata.invitation_code, undefined);
  });

  it("is the hook that config.toml declares for the hosted project", () => {
    const config = readFileSync(resolve(root, "supabase/config.toml"), "utf8");
    const section = config.split(/^\[/m).find((s) => s.startsWith("auth.hook.before_user_created]"));
    assert.ok(section, "config.toml declares [auth.hook.before_user_created]");
    assert.match(section, /^enabled = true$/m);
    assert.match(section, /^uri = "pg-functions:\/\/postgres\/public\/before_user_created_hook"$/m);
  });
});

describe("invitation codes as a visitor sees them", () => {
  it("cannot list the codes or find one by filtering", async () => {
    for (const query of [[["select", "code"]], [["select", "id"], ["code", `eq.${INVITATION_CODE}`], ["is_active", "eq.true"]]]) {
      const r = await api(base, { path: "/rest/v1/invitation_codes", query });
      assert.equal(r.status, 401, r.text);
      assert.equal(r.json.code, "42501");
      assert.ok(!r.text.includes(INVITATION_CODE), r.text);
    }
  });

  it("asks whether one exact code is valid and active", async () => {
    const cases = [
      [INVITATION_CODE, true],
      ["MORVENT2020", false],
      ["FALSCH", false],
      [INVITATION_CODE.toLowerCase(), false],
      ["%", false],
      [null, false],
    ];
    for (const [p_code, valid] of cases) {
      const r = await api(base, { method: "POST", path: "/rest/v1/rpc/is_invitation_code_valid", body: { p_code } });
      assert.equal(r.status, 200, r.text);
      assert.equal(r.json, valid, String(p_code));
    }
  });

  it("cannot call the sign-up hook itself", async () => {
    const event = { user: { user_metadata: { invitation_code: INVITATION_CODE } } };
    const r = await api(base, { method: "POST", path: "/rest/v1/rpc/before_user_created_hook", body: { event } });
    assert.equal(r.status, 401, r.text);
    assert.equal(r.json.code, "42501");
  });
});
