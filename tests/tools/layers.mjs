#!/usr/bin/env node
// Checks the interface's import directions: backend → state → screens, with
// the shared modules (recipe/, elements/, texts/, theme/) below state and
// screens, and no screen folder importing another. Every import counts: value
// and type imports, re-exports and dynamic import(). Specifiers are read with
// the bundler's own parser, so comments and strings do not count.
//
//   node tests/tools/layers.mjs [ui-folder] [--junit file]
//
// prints each import that breaks a rule ("file: imports target (rule)"),
// optionally writes one JUnit test case per rule, and exits 1 when any rule
// is broken.
import { readdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { dirname, join, relative, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";
import { parseSync } from "vite";

/** The rules, each with what it forbids: `from` and `to` are the layers of the importing and the imported file. */
export const RULES = [
  {
    name: "a screen folder never imports another screen folder",
    breaks: (from, to) => from.layer === "screens" && to.layer === "screens" && from.folder && to.folder && from.folder !== to.folder,
  },
  {
    name: "backend/ imports neither state/, screens/ nor recipe/",
    breaks: (from, to) => from.layer === "backend" && ["state", "screens", "recipe"].includes(to.layer),
  },
  {
    name: "state/ never imports screens/",
    breaks: (from, to) => from.layer === "state" && to.layer === "screens",
  },
  {
    name: "recipe/, elements/, texts/ and theme/ import neither state/ nor screens/",
    breaks: (from, to) => ["recipe", "elements", "texts", "theme"].includes(from.layer) && ["state", "screens"].includes(to.layer),
  },
];

const SOURCE = /\.(ts|tsx|mts|js|jsx|mjs)$/;

function sourceFiles(folder) {
  const files = [];
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) {
      if (entry.name !== "node_modules") files.push(...sourceFiles(path));
    } else if (SOURCE.test(entry.name)) files.push(path);
  }
  return files;
}

/**
 * Where a path inside the interface folder belongs: its top folder, and for
 * screens/ the screen folder (none for a file directly in screens/). A
 * specifier may name a folder by its index ("@ui/state", "@ui/screens/plan").
 */
export function layerOf(pathInUi, uiRoot) {
  const parts = pathInUi.split(/[\\/]/);
  const layer = parts[0];
  const inFolder = parts.length > 2 || (parts.length === 2 && isFolder(join(uiRoot, parts[0], parts[1])));
  const folder = layer === "screens" && inFolder ? parts[1] : "";
  return { layer, folder };
}

function isFolder(path) {
  try {
    return statSync(path).isDirectory();
  } catch {
    return false;
  }
}

/** The path inside the interface folder that a specifier names, or null for a package. */
function target(specifier, file, uiRoot) {
  if (specifier.startsWith("@ui/")) return specifier.slice(4);
  if (specifier.startsWith("./") || specifier.startsWith("../")) {
    const path = relative(uiRoot, resolve(dirname(file), specifier));
    return path.startsWith("..") ? null : path.split(sep).join("/");
  }
  return null;
}

/** The module specifiers a source file imports or re-exports from, dynamic imports of a plain string included. */
export function specifiers(file, source) {
  const parsed = parseSync(file, source);
  if (parsed.errors.length) throw new Error(`${file}: ${parsed.errors[0].message}`);
  const { staticImports, staticExports, dynamicImports } = parsed.module;
  const names = staticImports.map((i) => i.moduleRequest.value);
  for (const e of staticExports) for (const entry of e.entries) if (entry.moduleRequest) names.push(entry.moduleRequest.value);
  for (const d of dynamicImports) {
    const text = source.slice(d.moduleRequest.start, d.moduleRequest.end);
    const literal = /^(["'])([^"'`]*)\1$/.exec(text);
    if (literal) names.push(literal[2]);
  }
  return [...new Set(names)];
}

/** Every import in the tree that breaks a rule, in file order. */
export function checkLayers(uiRoot) {
  const root = resolve(uiRoot);
  const broken = [];
  for (const file of sourceFiles(root).sort()) {
    const path = relative(root, file).split(sep).join("/");
    const from = layerOf(path, root);
    for (const fileName of specifiers(file, readFileSync(file, "utf8"))) {
      const to = target(fileName, file, root);
      if (to === null) continue;
      for (const rule of RULES) {
        if (rule.breaks(from, layerOf(to, root))) broken.push({ file: path, imports: fileName, rule: rule.name });
      }
    }
  }
  return broken;
}

const escapeXml = (s) => s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");

/** One JUnit test case per rule, failing with the imports that break it. */
export function junit(broken) {
  const cases = RULES.map((rule) => {
    const mine = broken.filter((b) => b.rule === rule.name);
    const failure = mine.length
      ? `<failure message="${mine.length} import(s) break the rule">${escapeXml(mine.map((b) => `${b.file}: imports ${b.imports}`).join("\n"))}</failure>`
      : "";
    return `    <testcase classname="layers" name="${escapeXml(rule.name)}">${failure}</testcase>`;
  });
  const failures = RULES.filter((rule) => broken.some((b) => b.rule === rule.name)).length;
  return `<?xml version="1.0" encoding="UTF-8"?>
<testsuites name="layers">
  <testsuite name="layers" tests="${RULES.length}" failures="${failures}">
${cases.join("\n")}
  </testsuite>
</testsuites>
`;
}

function main(args) {
  const at = args.indexOf("--junit");
  const junitFile = at >= 0 ? args[at + 1] : null;
  if (at >= 0 && !junitFile) {
    console.error("layers: --junit needs a file");
    return 2;
  }
  const rest = args.filter((_, i) => at < 0 || (i !== at && i !== at + 1));
  const uiRoot = rest[0] ?? join(dirname(fileURLToPath(import.meta.url)), "..", "..", "ui");
  const broken = checkLayers(uiRoot);
  for (const b of broken) console.log(`${b.file}: imports ${b.imports} (${b.rule})`);
  if (junitFile) writeFileSync(junitFile, junit(broken));
  console.log(broken.length ? `layers: ${broken.length} import(s) against the rules` : "layers: every import follows the rules");
  return broken.length ? 1 : 0;
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) process.exit(main(process.argv.slice(2)));
