#!/usr/bin/env node
// Checks that the documents name only files and folders that exist: every
// relative link target ([text](path), resolved from the document's folder,
// without its #anchor) and every path in backticks that starts with one of
// the checkout's top folders (`ui/backend/client.ts`, `tests/suites/`), read
// from the checkout's root. A path with a wildcard or a placeholder in it
// (`*`, `<build>`, `{http,rest}`, `...`) stands for several and is not
// checked; neither are addresses (http:, mailto:) nor build output, which
// exists only after a build.
//
//   node tests/tools/doc-paths.mjs [root]
//
// reads README.md, CONTRIBUTING.md and every docs/**/*.md of the checkout,
// prints each missing path ("file:line: path"), and exits 1 when there is one.
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import { fileURLToPath } from "node:url";

/** The documents of a checkout: README.md, CONTRIBUTING.md and docs/ with its sub-folders. */
export function documentsOf(root) {
  const found = ["README.md", "CONTRIBUTING.md"].filter((name) => existsSync(join(root, name)));
  const walk = (folder) => {
    for (const entry of readdirSync(join(root, folder), { withFileTypes: true })) {
      const path = join(folder, entry.name);
      if (entry.isDirectory()) walk(path);
      else if (entry.name.endsWith(".md")) found.push(path);
    }
  };
  if (existsSync(join(root, "docs"))) walk("docs");
  return found;
}

/** The checkout's top folders that hold sources (not hidden ones, not build output). */
function topFolders(root) {
  return readdirSync(root, { withFileTypes: true })
    .filter((entry) => entry.isDirectory() && !entry.name.startsWith(".") && !entry.name.startsWith("build") && entry.name !== "node_modules")
    .map((entry) => entry.name);
}

const STANDS_FOR_SEVERAL = /[*<>{}]|\.\.\.|…|\$/;

/**
 * The paths a document names, each with its line: link targets as written
 * (`relativeTo: "document"`) and backticked paths under a top folder
 * (`relativeTo: "root"`).
 */
export function namedPaths(text, folders) {
  const named = [];
  const lines = text.split("\n");
  let fenced = false;
  lines.forEach((line, index) => {
    if (/^\s*```/.test(line)) {
      fenced = !fenced;
      return;
    }
    if (fenced) return;
    for (const [, target] of line.matchAll(/\]\(([^)\s]+)\)/g)) {
      if (/^[a-z][a-z+.-]*:/i.test(target) || target.startsWith("#")) continue;
      const path = target.split("#")[0];
      if (path !== "" && !STANDS_FOR_SEVERAL.test(path)) named.push({ line: index + 1, path, relativeTo: "document" });
    }
    for (const [, quoted] of line.matchAll(/`([^`\s]+)`/g)) {
      const path = quoted.replace(/[.,:;]+$/, "");
      const top = path.split("/")[0];
      if (!path.includes("/") || !folders.includes(top) || STANDS_FOR_SEVERAL.test(path)) continue;
      named.push({ line: index + 1, path, relativeTo: "root" });
    }
  });
  return named;
}

/** Every named path that does not exist, as "document:line: path". */
export function missingPaths(root) {
  const folders = topFolders(root);
  const missing = [];
  for (const document of documentsOf(root)) {
    const text = readFileSync(join(root, document), "utf8");
    for (const { line, path, relativeTo } of namedPaths(text, folders)) {
      const base = relativeTo === "document" ? dirname(join(root, document)) : root;
      if (!existsSync(resolve(base, path))) missing.push(`${document}:${line}: ${path}`);
    }
  }
  return missing;
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const root = resolve(process.argv[2] ?? join(dirname(fileURLToPath(import.meta.url)), "../.."));
  const missing = missingPaths(root);
  for (const entry of missing) console.log(entry);
  console.log(missing.length === 0 ? `every path named in ${relative(process.cwd(), root) || "."}'s documents exists` : `${missing.length} missing`);
  process.exit(missing.length === 0 ? 0 : 1);
}
