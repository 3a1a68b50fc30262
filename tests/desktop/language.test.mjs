// The app speaks German whatever the system's language is: started under
// an English, a C, a plain C and a missing locale, the page's languages are
// German and the web engine's own form messages come in German; an outside
// link still opens its program with the locale variables as they were.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { installUrlRecorder, newDataHome, startApp, startDisplay, waitFor } from "./webdriver.mjs";
import { load, waitForPage } from "./interface.mjs";

let display;
before(async () => {
  display = await startDisplay();
});
after(async () => {
  await display?.stop();
});

// What the page and the engine say: its languages and the messages of an
// empty required field and of an e-mail field holding no address.
const SPOKEN = `
  const field = (type, value) => {
    const input = document.createElement("input");
    input.type = type;
    input.required = true;
    input.value = value;
    document.body.append(input);
    const message = input.validationMessage;
    input.remove();
    return message;
  };
  return { language: navigator.language, required: field("text", ""), email: field("email", "x") };`;

const GERMAN = {
  language: "de-DE",
  required: "Bitte geben Sie Informationen in dieses Feld ein",
  email: "Geben Sie eine E-Mail-Adresse ein",
};

const SYSTEMS = [
  ["an English system that asks for English", { LANG: "en_US.UTF-8", LANGUAGE: "en_US:en", LC_ALL: "" }],
  ["a locale that is not installed", { LANG: "xx_XX.UTF-8", LANGUAGE: "", LC_ALL: "" }],
  ["the UTF-8 C locale", { LANG: "C.UTF-8", LANGUAGE: "", LC_ALL: "" }],
  ["the plain C locale", { LANG: "", LANGUAGE: "", LC_ALL: "C" }],
];

// GNU gettext translates nothing while the messages' locale is C; the shell
// then takes C.UTF-8 with LANGUAGE=de, which glibc before 2.39 translates.
// From 2.39 on C.UTF-8 counts as C too, so the engine's own messages can only
// be German where the locale asked for is installed (as on any desktop
// system; a bare root has only C, C.UTF-8 and POSIX).
const glibc = /(\d+)\.(\d+)/.exec(execFileSync("getconf", ["GNU_LIBC_VERSION"], { encoding: "utf8" }));
const cCountsAsC = glibc !== null && (Number(glibc[1]) > 2 || Number(glibc[2]) >= 39);
const installed = new Set(execFileSync("locale", ["-a"], { encoding: "utf8" }).split("\n").map((l) => l.trim().toLowerCase()));
const isInstalled = (name) => name !== "" && installed.has(name.toLowerCase().replace(/\.utf-?8$/, ".utf8"));

describe("German whatever the system's language", () => {
  for (const [system, locale] of SYSTEMS) {
    const asked = locale.LC_ALL || locale.LANG;
    const cLocale = /^C(\.|$)/.test(asked);
    const translatable = !cCountsAsC || (isInstalled(asked) && !cLocale);
    test(`on ${system}`, async (t) => {
      const dataHome = newDataHome();
      const recorder = installUrlRecorder(dataHome);
      // The outside program records the locale variables it was started with.
      const log = join(dataHome, "..", "outside-locale.txt");
      writeFileSync(join(dataHome, "..", "record-url"),
        `#!/bin/sh\nprintf 'LANGUAGE=%s LC_MESSAGES=%s LC_ALL=%s\\n' "$LANGUAGE" "$LC_MESSAGES" "$LC_ALL" >> '${log}'\n`);
      const app = await startApp({ display, dataHome, env: { ...recorder.env, LC_MESSAGES: "", ...locale } });
      try {
        await waitForPage(app, { path: "/", signIn: true }, "the visitor's start");
        const spoken = await app.execute(SPOKEN);
        if (translatable) {
          assert.deepEqual(spoken, GERMAN);
        } else {
          assert.equal(spoken.language, GERMAN.language);
          t.skip(`the engine's own messages: glibc ${glibc[0]} translates nothing under C or C.UTF-8, and ${cLocale ? `the locale asked for is ${asked}` : `${asked} is not an installed locale`}`);
        }

        await load(app, "/info");
        await waitForPage(app, { route: "/info" }, "/info");
        await app.click(await app.find('a[data-slot="info-link"]'));
        const outside = await waitFor(() => {
          try {
            return readFileSync(log, "utf8").trim();
          } catch {
            return null;
          }
        }, { what: "the outside program" });
        assert.equal(outside, `LANGUAGE=${locale.LANGUAGE} LC_MESSAGES= LC_ALL=${locale.LC_ALL}`);
      } finally {
        await app.stop();
      }
    });
  }
});
