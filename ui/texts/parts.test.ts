// @vitest-environment node
// Which texts travel with which script. The entry script holds the texts of
// ./catalogue.ts; every other module of this folder holds the texts of
// screens loaded later and adds them when it is loaded. Read from the
// source: every key a module looks up must be in the entry's texts or in a
// text module it imports itself, so no screen can show a key instead of its
// text for want of a module; and nothing the entry script loads imports a
// text module of the later screens, so their texts stay out of it.
import { existsSync, readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import { parseSync } from "vite";
import { describe, expect, it } from "vitest";
import { catalogue as entryTexts } from "./catalogue";

const ui = resolve(import.meta.dirname, "..");
const here = import.meta.dirname;

type Group = { readonly [name: string]: string | Group };

function keysOf(group: Group, prefix = ""): string[] {
  return Object.entries(group).flatMap(([name, value]) => (typeof value === "string" ? [`${prefix}${name}`] : keysOf(value, `${prefix}${name}.`)));
}

/** The text modules of the later screens, by file, with the keys each adds. */
const parts = new Map<string, string[]>();
for (const name of readdirSync(here).filter((file) => /^[a-z-]+\.ts$/.test(file) && file !== "index.ts" && file !== "catalogue.ts")) {
  const exported = Object.values(await import(/* @vite-ignore */ join(here, name))).filter((value): value is Group => typeof value === "object" && value !== null);
  parts.set(join(here, name), exported.flatMap((group) => keysOf(group)));
}
const entryKeys = new Set(keysOf(entryTexts));
const allKeys = new Set([...entryKeys, ...[...parts.values()].flat()]);
const topGroups = new Set([...allKeys].map((key) => key.split(".")[0]!));

function sourceFiles(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return sourceFiles(path);
    return /\.tsx?$/.test(name) && !/\.test\.tsx?$/.test(name) && !name.endsWith(".d.ts") ? [path] : [];
  });
}

function resolveModule(specifier: string, from: string): string | null {
  const base = specifier.startsWith("@ui/") ? join(ui, specifier.slice(4)) : specifier.startsWith(".") ? resolve(dirname(from), specifier) : null;
  if (base === null) return null;
  for (const path of [base, `${base}.ts`, `${base}.tsx`, join(base, "index.ts"), join(base, "index.tsx")]) {
    if (/\.tsx?$/.test(path) && existsSync(path) && statSync(path).isFile()) return path;
  }
  return null;
}

interface Module {
  /** What it loads with it: imports and re-exports that are not for types only. */
  imports: string[];
  /** What it loads later: import() of a plain string. */
  later: string[];
  /** The catalogue keys its strings name, template strings matched against every key. */
  keys: string[];
}

type Node = { type?: string; [field: string]: unknown };

function strings(node: unknown, into: { literals: string[]; templates: RegExp[] }): void {
  if (Array.isArray(node)) {
    for (const item of node) strings(item, into);
    return;
  }
  if (typeof node !== "object" || node === null) return;
  const n = node as Node;
  if (n.type === "Literal" && typeof n.value === "string") into.literals.push(n.value);
  if (n.type === "TemplateLiteral") {
    const quasis = (n.quasis as { value: { raw: string } }[]).map((q) => q.value.raw.replace(/[.*+?^${}()|[\]\\]/g, "\\$&"));
    into.templates.push(new RegExp(`^${quasis.join("[A-Za-z]+")}$`));
  }
  for (const value of Object.values(n)) if (typeof value === "object") strings(value, into);
}

function readModule(file: string): Module {
  const source = readFileSync(file, "utf8");
  const parsed = parseSync(file, source);
  if (parsed.errors.length) throw new Error(`${file}: ${parsed.errors[0]!.message}`);
  const { staticImports, staticExports, dynamicImports } = parsed.module;
  const named = staticImports.filter((i) => i.entries.length === 0 || i.entries.some((e) => !e.isType)).map((i) => i.moduleRequest.value);
  for (const e of staticExports) for (const entry of e.entries) if (entry.moduleRequest && !entry.isType) named.push(entry.moduleRequest.value);
  const later = dynamicImports.flatMap((d) => {
    const literal = /^(["'])([^"'`]*)\1$/.exec(source.slice(d.moduleRequest.start, d.moduleRequest.end));
    return literal ? [literal[2]!] : [];
  });
  const found = { literals: [] as string[], templates: [] as RegExp[] };
  strings(parsed.program, found);
  const keys = new Set(found.literals.filter((text) => allKeys.has(text)));
  for (const template of found.templates) {
    if (!topGroups.has(template.source.slice(1).split("\\.")[0]!)) continue;
    for (const key of allKeys) if (template.test(key)) keys.add(key);
  }
  const resolved = (list: string[]) => [...new Set(list.map((s) => resolveModule(s, file)).filter((path): path is string => path !== null))];
  return { imports: resolved(named), later: resolved(later), keys: [...keys] };
}

const modules = new Map(sourceFiles(ui).map((file) => [file, readModule(file)]));

function loadedWith(root: string): Set<string> {
  const seen = new Set<string>();
  const open = [root];
  while (open.length) {
    const file = open.pop()!;
    if (seen.has(file)) continue;
    seen.add(file);
    open.push(...(modules.get(file)?.imports ?? []));
  }
  return seen;
}

const entry = loadedWith(join(ui, "main.tsx"));
const name = (file: string) => relative(ui, file);

describe("texts loaded with the modules that show them", () => {
  it("finds the keys in the source", () => {
    // A spot check that the reading works at all: literal keys, keys in tables, keys built from a template.
    expect(modules.get(join(ui, "screens/frame/HeaderBar.tsx"))!.keys).toContain("plan.headerLabelPlural");
    expect(modules.get(join(ui, "recipe/units.ts"))!.keys).toContain("units.Prise");
    expect(modules.get(join(ui, "recipe/allergens.ts"))!.keys).toContain("allergens.lupin");
    expect(entry.has(join(ui, "screens/frame/HeaderBar.tsx"))).toBe(true);
    expect(entry.has(join(ui, "screens/plan/PlanScreen.tsx"))).toBe(false);
  });

  it("the texts of the later screens are not the entry's too, and one module holds each", () => {
    const seen = new Map<string, string>();
    const twice: string[] = [];
    for (const [file, keys] of parts) {
      for (const key of keys) {
        const other = entryKeys.has(key) ? "catalogue.ts" : seen.get(key);
        if (other) twice.push(`${key}: ${other} and ${name(file)}`);
        seen.set(key, name(file));
      }
    }
    expect(twice).toEqual([]);
  });

  it("every key a module of the entry script uses is in the entry's texts", () => {
    const missing = [...entry].flatMap((file) => (modules.get(file)?.keys ?? []).filter((key) => !entryKeys.has(key)).map((key) => `${name(file)}: ${key}`));
    expect(missing).toEqual([]);
  });

  it("no module of the entry script loads a text module of the later screens", () => {
    expect([...entry].filter((file) => parts.has(file)).map(name)).toEqual([]);
  });

  it("every module imports the text modules of the keys it uses beyond the entry's", () => {
    const missing: string[] = [];
    for (const [file, module] of modules) {
      if (parts.has(file)) continue;
      const imported = new Set(module.imports.flatMap((path) => parts.get(path) ?? []));
      for (const key of module.keys) if (!entryKeys.has(key) && !imported.has(key)) missing.push(`${name(file)}: ${key}`);
    }
    expect(missing).toEqual([]);
  });
});
