// The text catalogue: shape, lookup with placeholders, and that every key the
// code asks for is there; with the texts of every screen loaded.
import { readFileSync, readdirSync, statSync } from "node:fs";
import { join, relative, resolve } from "node:path";
import { describe, expect, it, vi } from "vitest";
import { settings } from "@ui/settings";
import { TextCatalogue, catalogue, fillPlaceholders, t } from "./index";

const textModules = readdirSync(import.meta.dirname).filter((name) => /^[a-z-]+\.ts$/.test(name) && name !== "index.ts");
for (const name of textModules) await import(/* @vite-ignore */ join(import.meta.dirname, name));

describe("catalogue", () => {
  it("holds 251 texts in its 13 first groups, in order, then the cooking plan's group, the allergens', their marks', the camp's and the import's", () => {
    const first = ["common", "tabs", "auth", "info", "recipe", "favorites", "recipes", "comments", "account", "components", "units", "offline", "time"];
    expect(Object.keys(catalogue)).toEqual([...first, "plan", "allergens", "allergenMarks", "camp", "importing"]);
    // The forgotten-password screen's texts came later, in a group of their own and one line of the sign-in.
    const recovery = (key: string) => key.startsWith("auth.forgotPassword.") || key === "auth.login.forgotPassword";
    expect(TextCatalogue.keys().filter((key) => first.includes(key.split(".")[0]!) && !recovery(key))).toHaveLength(251);
    expect(TextCatalogue.keys().filter(recovery)).toHaveLength(Object.keys(catalogue.auth.forgotPassword).length + 1);
    expect(TextCatalogue.keys().filter((key) => key.startsWith("plan."))).toHaveLength(Object.keys(catalogue.plan).length);
    expect(typeof catalogue.auth.logout).toBe("string");
  });

  it("names consist of letters only", () => {
    for (const key of TextCatalogue.keys()) expect(key).toMatch(/^[A-Za-z]+(\.[A-Za-z]+)+$/);
  });

  it("has one language, German, falling back to itself", () => {
    expect(TextCatalogue.language).toBe("de");
    expect(TextCatalogue.fallbackLanguage).toBe("de");
  });

  it("takes the sample e-mail address and the social-media handle from the build settings", () => {
    expect(t("auth.login.emailPlaceholder")).toBe(settings.emailPlaceholder);
    expect(t("auth.register.emailPlaceholder")).toBe(settings.emailPlaceholder);
    expect(t("info.instagram")).toBe(settings.socialHandle);
  });
});

describe("lookup", () => {
  it.each<{ key: string; values: Record<string, string | number> | undefined; text: string }>([
    { key: "comments.title", values: { count: 0 }, text: "Kommentare (0)" },
    { key: "comments.title", values: { count: 1 }, text: "Kommentare (1)" },
    { key: "components.stepRow.accessibilityLabel", values: { step: 1 }, text: "Schritt 1 Anleitung" },
    { key: "components.numberStepper.decrease", values: { label: "Portionen *" }, text: "Portionen * verringern" },
    { key: "components.numberStepper.decrease", values: { label: "Portionen" }, text: "Portionen verringern" },
    { key: "components.numberStepper.increase", values: { label: "Zeit (Min)" }, text: "Zeit (Min) erhöhen" },
    { key: "components.tagInput.removeTag", values: { tag: '<b>scharf</b> & "heiß" $& $1' }, text: '<b>scharf</b> & "heiß" $& $1 entfernen' },
    { key: "components.combobox.moreResults", values: { count: 12 }, text: "12 weitere..." },
    { key: "time.minutesSingular", values: { count: 7 }, text: "vor 1 Minute" },
    { key: "time.daysPlural", values: { count: 6 }, text: "vor 6 Tagen" },
    { key: "units.Stk", values: undefined, text: "Stück" },
    { key: "recipe.editor.titleLabel", values: undefined, text: "Titel *" },
    { key: "comments.title", values: undefined, text: "Kommentare ({{count}})" },
    { key: "comments.title", values: { other: 1 }, text: "Kommentare ({{count}})" },
  ])("$key with $values", ({ key, values, text }) => {
    expect(TextCatalogue.lookup(key, values)).toBe(text);
  });

  it.each(["recipe.editor.nothing", "units.st", "units.stk", "common", "recipe.editor", "common.back.more", "", ".", "toString", "common.constructor", "__proto__.x", "common.hasOwnProperty"])(
    "gives the key itself for %j",
    (key) => {
      expect(TextCatalogue.lookup(key)).toBe(key);
      expect(TextCatalogue.has(key)).toBe(false);
    },
  );

  it("ignores blanks inside the braces of a placeholder", () => {
    expect(fillPlaceholders("vor {{ count }} Tagen, {{count}}, {{  count}}", { count: 3 })).toBe("vor 3 Tagen, 3, 3");
  });

  it("does not compile with a key that is not in the catalogue", () => {
    // @ts-expect-error -- a mistyped key is a type error
    expect(t("recipe.editor.titel")).toBe("recipe.editor.titel");
  });
});

// Keys that the code builds at run time instead of writing them out.
const DYNAMIC_KEYS = [
  ...["g", "kg", "ml", "l", "EL", "TL", "Stk", "Prise", "Bund", "Packung", "Dose", "Becher", "Scheibe", "none"].map((u) => `units.${u}`),
  "time.justNow",
  ...["minutes", "hours", "days", "weeks", "months", "years"].flatMap((u) => [`time.${u}Singular`, `time.${u}Plural`]),
  ...["headerLabel", "removed"].flatMap((text) => [`plan.${text}Singular`, `plan.${text}Plural`]),
];

function sourceFiles(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return sourceFiles(path);
    return /\.(ts|tsx)$/.test(name) && !/\.test\.(ts|tsx)$/.test(name) ? [path] : [];
  });
}

describe("keys used by the code", () => {
  const root = resolve(import.meta.dirname, "..");
  const used = sourceFiles(root).flatMap((file) => {
    const text = readFileSync(file, "utf8");
    return [...text.matchAll(/\bt\(\s*(["'`])([A-Za-z.]+)\1/g)].map((m) => ({ file: relative(root, file), key: m[2]! }));
  });

  it("every literal key looked up with t(...) is in the catalogue", () => {
    const missing = used.filter(({ key }) => !TextCatalogue.has(key));
    expect(missing).toEqual([]);
  });

  it.each(DYNAMIC_KEYS)("the run-time key %s is in the catalogue", (key) => {
    expect(TextCatalogue.has(key)).toBe(true);
  });
});

describe("texts of a module loaded later", () => {
  it("are there once their module is loaded, in the groups of the same name; before, a lookup gives the key", async () => {
    vi.resetModules();
    const texts = await import("./index");
    expect(texts.t("plan.addButton")).toBe("plan.addButton");
    expect(texts.t("plan.title")).toBe("Kochplan");
    const groups = Object.keys(texts.catalogue);

    const { planTexts } = await import("./plan");
    expect(texts.t("plan.addButton")).toBe("Zum Kochplan");
    expect(texts.t("camp.portionsPlural", { count: 3 })).toBe("3 Portionen");
    expect(texts.t("plan.title")).toBe("Kochplan");
    expect(Object.keys(texts.catalogue)).toEqual(groups);

    const keys = texts.TextCatalogue.keys();
    texts.addTexts(planTexts);
    expect(texts.TextCatalogue.keys()).toEqual(keys);
  });
});
