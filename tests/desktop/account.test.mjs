// Journeys through the account screens in the real window, against the test
// run's emulator: a visitor enters an invitation code, registers with a
// Morvent family found by typing, and signs in; refused registrations and
// sign-ins with their texts (each form opening with the cursor in its first
// field, the registration showing the password rule); a member changes name,
// family, picture and password and signs out from the profile; a member who
// forgot the password sets a new one with the code from the emulator's
// mailbox; a member deletes the account and the recipes stay, without author.
// Every journey that writes uses members of its own.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { startDisplay, startApp, tempDir, waitFor, sleep } from "./webdriver.mjs";
import {
  api, newMember, sharedEmulator, signInOverHttp, SELECT, SINGLE, pageState, waitForPage, typeInto, attachFile,
  clickText, load, signInThroughForm, openUserMenu, clickMenuEntry, waitForNoDialog, saveScreenshot, KEY,
} from "./interface.mjs";
import { uniqueEmail } from "../emulator/helpers.mjs";

const TEXT = {
  invalidCode: "Ungültiger Einladungscode.",
  passwordRule: "Mind. 8 Zeichen, Groß-/Kleinbuchstabe und Zahl.",
  mismatch: "Passwörter stimmen nicht überein.",
  emailTaken: "Diese E-Mail ist bereits registriert.",
  registered: "Dein Konto wurde erfolgreich erstellt.",
  wrongLogin: "E-Mail oder Passwort ist falsch.",
  profileSaved: "Profil wurde aktualisiert.",
  wrongCurrent: "Aktuelles Passwort ist falsch.",
  passwordChanged: "Passwort wurde geändert.",
  codeInvalid: "Der Code ist falsch oder abgelaufen.",
  recovered: "Dein Passwort wurde geändert. Du bist jetzt angemeldet.",
  passwordHint: "Mindestens 8 Zeichen, darunter ein Kleinbuchstabe, ein Großbuchstabe und eine Ziffer.",
};

/** Waits until the field with this id has the keyboard focus. */
const cursorIn = (app, id) =>
  waitFor(async () => (await app.execute("return document.activeElement?.id ?? null")) === id, { what: `the cursor in #${id}` });

let display;
let emulator;
before(async () => {
  display = await startDisplay();
  emulator = await sharedEmulator();
});
after(async () => {
  await display?.stop();
});

// ---- Reading back over HTTP ---------------------------------------------------

/** A read with the service key, past every access rule. */
async function rest(path, query = [], headers = {}) {
  const key = emulator.serviceKey;
  const r = await api(emulator.url, { path: `/rest/v1/${path}`, query, token: key, headers: { apikey: key, ...headers } });
  assert.equal(r.status, 200, r.text);
  return r;
}

async function profileOf(id) {
  return (await rest("profiles", [["select", SELECT.profile], ["id", `eq.${id}`]])).json[0] ?? null;
}

async function familyNamed(name) {
  const r = await rest("morvent_families", [["select", "*"], ["name", `eq.${name}`]]);
  assert.equal(r.json.length, 1, `one family named ${name}`);
  return r.json[0];
}

/** Whether e-mail and password sign in over HTTP. */
const signsIn = (email, password) => signInOverHttp(emulator.url, { email, password }).then(() => true, () => false);

const avatarUrl = (path) => `${emulator.url}/storage/v1/object/public/avatars/${path}`;
// The address the app shows a member's own picture under: versioned by the profile's change time.
const shownAvatarUrl = (profile) => `${avatarUrl(profile.avatar_path)}?v=${encodeURIComponent(profile.updated_at)}`;

// ---- The page -----------------------------------------------------------------

/** Presses a key wherever the focus is, as the keyboard would. */
function pressKey(app, key) {
  return app.performActions([{ type: "key", id: "keyboard", actions: [{ type: "keyDown", value: key }, { type: "keyUp", value: key }] }]);
}

const submit = async (app) => app.click(await app.find('main form button[type="submit"]'));

/**
 * Runs `action` and waits for the notification `text`; then checks, a moment
 * later, that it is the only notification the action raised.
 */
async function expectOnlyToast(app, text, action) {
  const count = (list, t) => list.filter((x) => x === t).length;
  // The same notification from an earlier action closes first: one that
  // closes while the new one opens would leave the count unchanged.
  await waitFor(async () => count((await pageState(app)).toasts, text) === 0, { what: `the earlier notification "${text}" to close` });
  const before = (await pageState(app)).toasts;
  await action();
  await waitFor(async () => count((await pageState(app)).toasts, text) > count(before, text), { what: `the notification "${text}"` });
  await sleep(400);
  const rest = [...before];
  const fresh = (await pageState(app)).toasts.filter((t) => {
    const i = rest.indexOf(t);
    if (i < 0) return true;
    rest.splice(i, 1);
    return false;
  });
  assert.deepEqual(fresh, [text]);
}

/**
 * Chooses an entry of the user menu and waits until the menu is gone: while
 * it closes it hands the focus back to its button, which would take keys
 * meant for the next screen's fields.
 */
async function chooseFromUserMenu(app, entry) {
  await openUserMenu(app);
  await clickMenuEntry(app, entry);
  await waitFor(async () => !(await app.execute(`return document.querySelector('[role="menu"]')`)), { what: "the menu to close" });
}

/** Fills the fields by id. */
async function fill(app, values) {
  for (const [id, value] of Object.entries(values)) await typeInto(app, `#${id}`, value);
}

const fieldValues = (app, ids) => app.execute(`return arguments[0].map((id) => document.getElementById(id).value)`, ids);

/** Opens the Morvent-family picker, types `search` and waits for the listed entries. */
async function searchFamilies(app, search) {
  await app.click(await app.find("#morventFamily"));
  await waitFor(() => app.execute(`return document.querySelector("[cmdk-input]")`), { what: "the family search" });
  await typeInto(app, "[cmdk-input]", search);
  return waitFor(() => app.execute(`
    const input = document.querySelector("[cmdk-input]");
    if (input.value !== arguments[0]) return null;
    return { listed: [...document.querySelectorAll("[cmdk-item]")].map((el) => el.textContent),
             more: document.querySelector('[data-slot="family-picker-more"]')?.textContent ?? null };`, search),
  { what: `the families matching "${search}"` });
}

const pickerText = (app) => app.execute(`return document.getElementById("morventFamily").textContent`);

/** The header avatar: its picture's address once loaded, else its initials. */
const headerAvatar = (app) => app.execute(`
  const trigger = document.querySelector('[data-testid="user-menu-trigger"]');
  const img = trigger?.querySelector("img");
  return { picture: img && img.complete && img.naturalWidth > 0 ? img.src : null, width: img?.naturalWidth ?? 0,
           initials: trigger?.querySelector('[data-slot="member-avatar-initials"]')?.textContent ?? null };`);

/** The editor's avatar: its picture's address once loaded, else its initials. */
const editorAvatar = (app) => app.execute(`
  const avatar = document.querySelector('main [data-slot="member-avatar"]');
  const img = avatar.querySelector("img");
  return { picture: img && img.complete && img.naturalWidth > 0 ? img.src : null,
           initials: avatar.querySelector('[data-slot="member-avatar-initials"]')?.textContent ?? null };`);

/** Opens the editor's avatar menu and returns its entries. */
async function openAvatarMenu(app) {
  await waitFor(async () => !(await app.execute(`return document.querySelector('[role="menu"]')`)), { what: "no menu" });
  await app.click(await app.find('[data-testid="avatar-menu-trigger"]'));
  return waitFor(() => app.execute(`
    const menu = document.querySelector('[role="menu"][data-state="open"]');
    return menu && menu.getAnimations({ subtree: true }).length === 0 &&
      [...menu.querySelectorAll('[role="menuitem"]')].map((el) => el.textContent);`), { what: "the avatar menu" });
}

/** The app on the visitor's start; signed in through the form when `member` is given. */
async function openApp(member) {
  const app = await startApp({ display });
  await waitForPage(app, { path: "/", signIn: true }, "the visitor's start");
  if (member) await signInThroughForm(app, member);
  return app;
}

/** A picture file of `size` pixels in one colour. */
function pictureFile(name, colour, size = 96) {
  const file = join(tempDir("kg-avatar-"), name);
  execFileSync("convert", ["-size", `${size}x${size}`, `xc:${colour}`, file]);
  return file;
}

// ---- Journeys -------------------------------------------------------------------

describe("a visitor becomes a member", () => {
  let app;
  const email = uniqueEmail("register");
  const password = "Kellen2026";
  const name = `Nora ${process.pid} Mitglied`;

  before(async () => {
    app = await openApp();
  });
  after(async () => {
    await app?.stop();
  });

  test("the sign-in form leads to the invitation; the inactive code is refused, the active one opens the registration", async () => {
    await app.click(await app.find('[data-testid="sign-in-button"]'));
    await waitForPage(app, { path: "/login", route: "/login" }, "the sign-in form");
    await cursorIn(app, "email");
    await clickText(app, "main a", "Jetzt registrieren");
    await waitForPage(app, { path: "/invite-code", route: "/invite-code" }, "the invitation");
    await cursorIn(app, "code");
    assert.equal(await app.execute(`return document.querySelector("main form button[type=submit]").disabled`), true);

    await typeInto(app, "#code", "MORVENT2020");
    await expectOnlyToast(app, TEXT.invalidCode, () => submit(app));
    assert.equal((await pageState(app)).path, "/invite-code");

    await typeInto(app, "#code", "MORVENT2026");
    await submit(app);
    await waitForPage(app, { path: "/register", route: "/register" }, "the registration");
    await cursorIn(app, "displayName");
    // The password rule is there before it is broken, and describes the field.
    assert.equal(await app.execute(`
      const hint = document.getElementById(document.getElementById("password").getAttribute("aria-describedby"));
      return hint?.checkVisibility() ? hint.textContent : null;`), TEXT.passwordHint);
  });

  test("a short password, differing passwords, a taken e-mail and no e-mail address are refused; nothing is created", async () => {
    const taken = await newMember(emulator.url);
    await fill(app, { displayName: name, email, password: "Kellen1", confirmPassword: "Kellen1" });
    await expectOnlyToast(app, TEXT.passwordRule, () => submit(app));

    await fill(app, { password, confirmPassword: `${password}x` });
    await expectOnlyToast(app, TEXT.mismatch, () => submit(app));

    await fill(app, { email: taken.email, confirmPassword: password });
    await expectOnlyToast(app, TEXT.emailTaken, () => submit(app));
    // The entries stay for another try.
    assert.deepEqual(await fieldValues(app, ["displayName", "email", "password", "confirmPassword"]),
      [name, taken.email, password, password]);

    // The web view's own check: the form is not sent at all.
    await typeInto(app, "#email", "keine-adresse");
    const before = (await pageState(app)).toasts.length;
    await submit(app);
    await sleep(1000);
    const s = await pageState(app);
    assert.equal(s.path, "/register");
    assert.equal(s.toasts.length <= before, true, JSON.stringify(s.toasts));
    assert.equal(await app.execute(`return document.getElementById("email").validity.typeMismatch`), true);

    assert.deepEqual((await rest("profiles", [["select", "id"], ["display_name", `eq.${name}`]])).json, []);
    assert.equal(await signsIn(email, password), false);
    assert.equal(await signsIn(taken.email, taken.password), true, "the taken e-mail's member is untouched");
  });

  test("registers with a family found by typing part of its name, is told so and lands on / signed in", async () => {
    const families = (await rest("morvent_families", [["select", "name"], ["order", "name.asc"]])).json.map((f) => f.name);
    const bergs = families.filter((n) => n.toLowerCase().includes("berg"));
    assert.ok(bergs.length > 50);
    assert.deepEqual(await searchFamilies(app, "berg"), { listed: bergs.slice(0, 50), more: `${bergs.length - 50} weitere...` });
    await saveScreenshot(app, "family-picker.png");
    await pressKey(app, KEY.escape);
    assert.deepEqual(await searchFamilies(app, "lkenqu"), { listed: ["Falkenquell"], more: null });
    await clickText(app, "[cmdk-item]", "Falkenquell");
    assert.equal(await pickerText(app), "Falkenquell");

    await fill(app, { displayName: `  ${name}  `, email });
    await saveScreenshot(app, "register.png");
    await expectOnlyToast(app, TEXT.registered, () => submit(app));
    // Sign-ups are confirmed at once here: the new member is signed in, and
    // the sign-in form passes them on to the start.
    await waitForPage(app, { path: "/", member: true }, "the new member on /");

    const session = await signInOverHttp(emulator.url, { email, password });
    const profile = await profileOf(session.user.id);
    assert.equal(profile.display_name, name);
    assert.equal(profile.morvent_family_id, (await familyNamed("Falkenquell")).id);
  });

  test("signs out; a wrong password is refused with its text; the right one leads to /", async () => {
    await openUserMenu(app);
    await clickMenuEntry(app, "Abmelden");
    await waitForPage(app, { signIn: true, member: false }, "signed out");

    await app.click(await app.find('[data-testid="sign-in-button"]'));
    await waitForPage(app, { path: "/login", loginForm: true }, "the sign-in form");
    await fill(app, { email, password: "Kellen2025" });
    await expectOnlyToast(app, TEXT.wrongLogin, () => submit(app));
    assert.equal((await pageState(app)).path, "/login");

    await typeInto(app, "#password", password);
    await submit(app);
    await waitForPage(app, { path: "/", member: true }, "the member on /");
    assert.equal((await waitFor(async () => {
      const a = await headerAvatar(app);
      return a.initials === "NM" && a;
    }, { what: "the member's initials" })).initials, "NM");
  });
});

describe("a member looks after the profile", () => {
  let app;
  let member;
  const picture = pictureFile("avatar.png", "#2A9D90");

  before(async () => {
    member = await newMember(emulator.url);
    app = await openApp(member);
  });
  after(async () => {
    await app?.stop();
  });

  test("changes name, family and picture; the picture is served by the emulator and shown in the header", async () => {
    await chooseFromUserMenu(app, "Profil bearbeiten");
    await waitForPage(app, { path: "/profile/edit", route: "/profile/edit" }, "the profile editor");
    await waitFor(async () => (await fieldValues(app, ["displayName"]))[0] === "Test Mitglied", { what: "the member's name" });
    assert.equal(await pickerText(app), "Optional auswählen...");

    await typeInto(app, "#displayName", "  Paula Profil  ");
    assert.deepEqual(await searchFamilies(app, "tterrie"), { listed: ["Otterried"], more: null });
    await clickText(app, "[cmdk-item]", "Otterried");

    // Without a picture the menu only offers to choose one; Escape closes it and stays.
    assert.deepEqual(await openAvatarMenu(app), ["Profilbild ändern"]);
    await pressKey(app, KEY.escape);
    await waitFor(async () => !(await app.execute(`return document.querySelector('[role="menu"]')`)), { what: "the menu to close" });
    assert.equal((await pageState(app)).path, "/profile/edit");

    await attachFile(app, '[data-testid="avatar-file-input"]', picture);
    const preview = await waitFor(async () => (await editorAvatar(app)).picture, { what: "the preview" });
    assert.match(preview, /^blob:/);

    await expectOnlyToast(app, TEXT.profileSaved, () => submit(app));
    const profile = await profileOf(member.id);
    assert.equal(profile.display_name, "Paula Profil");
    assert.equal(profile.morvent_family.name, "Otterried");
    assert.equal(profile.avatar_path, `${member.id}/avatar.png`);

    const served = await fetch(avatarUrl(profile.avatar_path));
    assert.equal(served.status, 200);
    assert.equal(served.headers.get("content-type"), "image/png");
    assert.deepEqual(Buffer.from(await served.arrayBuffer()), readFileSync(picture));

    const header = await waitFor(async () => {
      const a = await headerAvatar(app);
      return a.picture && a;
    }, { what: "the picture in the header" });
    assert.equal(header.picture, shownAvatarUrl(profile));
    assert.equal(header.width, 96);
    // The screen stays, as it was.
    assert.deepEqual(await fieldValues(app, ["displayName"]), ["  Paula Profil  "]);
    await saveScreenshot(app, "profile-edit.png");

    // Another picture of the same type overwrites the same object; the
    // header shows the new one, not the old one from the web view's cache.
    await attachFile(app, '[data-testid="avatar-file-input"]', pictureFile("avatar.png", "#E76E50", 120));
    await expectOnlyToast(app, TEXT.profileSaved, () => submit(app));
    const replaced = await profileOf(member.id);
    assert.equal(replaced.avatar_path, profile.avatar_path);
    const newHeader = await waitFor(async () => {
      const a = await headerAvatar(app);
      return a.width === 120 && a;
    }, { what: "the new picture in the header" });
    assert.equal(newHeader.picture, shownAvatarUrl(replaced));
  });

  test("a large photo as picture is stored as a JPEG of 512 px; the PNG it replaces goes", async () => {
    const before = await profileOf(member.id);
    const photo = join(tempDir("kg-avatar-"), "portrait.png");
    execFileSync("convert", ["-size", "1200x900", "plasma:tan-sienna", photo]);
    await attachFile(app, '[data-testid="avatar-file-input"]', photo);
    await expectOnlyToast(app, TEXT.profileSaved, () => submit(app));
    const profile = await profileOf(member.id);
    assert.equal(profile.avatar_path, `${member.id}/avatar.jpg`);
    const served = await fetch(avatarUrl(profile.avatar_path));
    assert.equal(served.headers.get("content-type"), "image/jpeg");
    const info = execFileSync("identify", ["-format", "%m %w %h", "-"], { input: Buffer.from(await served.arrayBuffer()) }).toString();
    assert.equal(info, "JPEG 512 384");
    await waitFor(async () => (await fetch(avatarUrl(before.avatar_path))).status !== 200, { what: "the replaced PNG's removal" });
  });

  test("/profile shows the changed profile", async () => {
    await load(app, "/profile");
    await waitForPage(app, { path: "/profile", route: "/profile", member: true }, "the profile");
    const shown = await waitFor(() => app.execute(`
      const family = document.querySelector('[data-testid="profile-family"]');
      return family && { name: document.querySelector('[data-testid="profile-name"]').textContent, family: family.textContent };`),
    { what: "the profile's name and family" });
    assert.deepEqual(shown, { name: "Paula Profil", family: "Otterried" });
    await saveScreenshot(app, "profile.png");
  });

  test("removes the picture again; Escape leaves the editor", async () => {
    await clickText(app, "main a", "Profil bearbeiten");
    await waitForPage(app, { path: "/profile/edit", route: "/profile/edit" }, "the profile editor");
    const stored = await waitFor(async () => (await editorAvatar(app)).picture, { what: "the stored picture" });
    assert.equal(stored, shownAvatarUrl(await profileOf(member.id)));
    // The family's name shows once the families have arrived.
    await waitFor(async () => (await pickerText(app)) === "Otterried", { what: "the chosen family" });

    assert.deepEqual(await openAvatarMenu(app), ["Profilbild ändern", "Profilbild entfernen"]);
    await clickText(app, '[role="menu"] [role="menuitem"]', "Profilbild entfernen");
    assert.deepEqual(await waitFor(async () => {
      const a = await editorAvatar(app);
      return !a.picture && a;
    }, { what: "the initials" }), { picture: null, initials: "PP" });

    await expectOnlyToast(app, TEXT.profileSaved, () => submit(app));
    assert.equal((await profileOf(member.id)).avatar_path, null);
    assert.notEqual((await fetch(avatarUrl(`${member.id}/avatar.jpg`))).status, 200, "the old picture is gone");
    await waitFor(async () => (await headerAvatar(app)).initials === "PP" && !(await headerAvatar(app)).picture,
      { what: "the initials in the header" });

    await pressKey(app, KEY.escape);
    await waitForPage(app, { path: "/profile", route: "/profile" }, "the profile after Escape");
  });

  test("changes the password after a wrong current one was refused", async () => {
    await chooseFromUserMenu(app, "Passwort ändern");
    await waitForPage(app, { path: "/profile/change-password", route: "/profile/change-password" }, "the password change");
    const ids = ["currentPassword", "newPassword", "confirmPassword"];
    const fresh = "Neues2026pw";

    await fill(app, { currentPassword: "Falsch2026", newPassword: fresh, confirmPassword: fresh });
    await expectOnlyToast(app, TEXT.wrongCurrent, () => submit(app));
    assert.deepEqual(await fieldValues(app, ids), ["Falsch2026", fresh, fresh]);
    assert.equal(await signsIn(member.email, member.password), true, "still the old password");

    await typeInto(app, "#currentPassword", member.password);
    await expectOnlyToast(app, TEXT.passwordChanged, () => submit(app));
    assert.deepEqual(await fieldValues(app, ids), ["", "", ""]);
    assert.equal(await signsIn(member.email, fresh), true);
    assert.equal(await signsIn(member.email, member.password), false);
    assert.equal((await pageState(app)).member, true);
  });

  test("signs out from the profile and lands on /login", async () => {
    await load(app, "/profile");
    await waitForPage(app, { path: "/profile", member: true }, "the profile");
    await clickText(app, "main button", "Abmelden");
    await waitForPage(app, { path: "/login", loginForm: true, signIn: true, member: false }, "/login after signing out");
    const stored = await app.execute(`return Object.keys(localStorage).filter((k) => k.endsWith("-auth-token"))`);
    assert.deepEqual(stored, []);
  });
});

/** The code of the newest recovery mail to the address in the emulator's mailbox, once it is there. */
function mailedCode(email) {
  const dir = join(emulator.dataDir, "mail");
  if (!existsSync(dir)) return null;
  const mail = readdirSync(dir)
    .filter((f) => f.endsWith(".eml"))
    .sort()
    .map((f) => readFileSync(join(dir, f), "utf8"))
    .filter((text) => text.includes(`To: <${email}>`))
    .at(-1);
  return mail ? (/^\s+(\d{6})\s*$/m.exec(mail.split("\r\n\r\n").slice(1).join("\r\n\r\n"))?.[1] ?? null) : null;
}

describe("a member forgets the password", () => {
  let app;
  let member;
  const fresh = "Erinnert2026";

  before(async () => {
    member = await newMember(emulator.url);
    app = await openApp();
  });
  after(async () => {
    await app?.stop();
  });

  test("asks for a code, is refused a wrong one, sets a new password with the mailed one and is signed in", async () => {
    await app.click(await app.find('[data-testid="sign-in-button"]'));
    await waitForPage(app, { path: "/login", loginForm: true }, "the sign-in form");
    await clickText(app, "main a", "Passwort vergessen?");
    await waitForPage(app, { path: "/login/forgot-password", route: "/login/forgot-password" }, "the forgotten password");
    await typeInto(app, "#email", member.email);
    await submit(app);
    await waitFor(() => app.execute(`return document.getElementById("code")`), { what: "the code field" });
    const code = await waitFor(() => mailedCode(member.email), { what: "the recovery mail" });
    await saveScreenshot(app, "forgot-password.png");

    const wrong = code === "000000" ? "111111" : "000000";
    await fill(app, { code: wrong, newPassword: fresh, confirmPassword: fresh });
    await expectOnlyToast(app, TEXT.codeInvalid, () => submit(app));
    assert.equal(await signsIn(member.email, member.password), true, "still the old password");

    await typeInto(app, "#code", code);
    await expectOnlyToast(app, TEXT.recovered, () => submit(app));
    await waitForPage(app, { path: "/", member: true }, "the member on /");
    assert.equal(await signsIn(member.email, fresh), true);
    assert.equal(await signsIn(member.email, member.password), false);
  });

  test("signs out and in again with the new password", async () => {
    await openUserMenu(app);
    await clickMenuEntry(app, "Abmelden");
    await waitForPage(app, { signIn: true, member: false }, "signed out");
    await signInThroughForm(app, { email: member.email, password: fresh });
  });
});

describe("a member deletes the account", () => {
  let app;
  let member;
  let recipeId;
  const title = `Abschiedssuppe ${process.pid}`;

  before(async () => {
    member = await newMember(emulator.url);
    const created = await api(emulator.url, {
      method: "POST", path: "/rest/v1/rpc/create_recipe_with_related", token: member.token,
      body: {
        p_title: title, p_servings: 2,
        p_ingredients: [{ amount: 1, unit: "l", name: "Gemüsebrühe", sort_order: 0 }],
        p_steps: [{ instruction: "Erhitzen.", sort_order: 0 }], p_tags: [], p_utensils: [],
      },
    });
    assert.equal(created.status, 200, created.text);
    recipeId = created.json;
    app = await openApp(member);
  });
  after(async () => {
    await app?.stop();
  });

  test("from the user menu; signed out afterwards, the recipe stays under no author", async () => {
    const recipe = async () => (await rest("recipes", [["select", SELECT.recipeDetail], ["id", `eq.${recipeId}`]], SINGLE)).json;
    assert.equal((await recipe()).author.display_name, "Test Mitglied");

    await openUserMenu(app);
    await clickMenuEntry(app, "Account löschen");
    await waitFor(() => app.execute(`return document.querySelector('[role="dialog"]')`), { what: "the deletion dialog" });
    await clickText(app, '[role="dialog"] button', "Endgültig löschen");
    const s = await waitForPage(app, { signIn: true, member: false }, "signed out after the deletion");
    await waitForNoDialog(app);
    assert.equal(s.path, "/");
    assert.deepEqual((await pageState(app)).toasts, []);
    assert.deepEqual(await app.execute(`return Object.keys(localStorage).filter((k) => k.endsWith("-auth-token"))`), []);

    const kept = await recipe();
    assert.equal(kept.title, title);
    assert.equal(kept.author_id, null);
    assert.equal(kept.author, null);
    assert.equal(await profileOf(member.id), null);
    assert.equal(await signsIn(member.email, member.password), false);

    // The recipe's own page still shows it, with no author line.
    await load(app, `/recipes/${recipeId}`);
    const shown = await waitFor(() => app.execute(`
      const h1 = document.querySelector("main h1");
      return h1 && { title: h1.textContent, author: Boolean(document.querySelector('[data-testid="recipe-author"]')) };`),
    { what: "the recipe's page" });
    assert.deepEqual(shown, { title, author: false });
  });
});
