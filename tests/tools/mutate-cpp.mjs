#!/usr/bin/env node
// Applies each mutation of tests/mutations/cpp.tsv to its source file, one
// at a time, builds the unit-test target named there and runs it: a mutant
// is killed when the build or a test fails, and survives when every test
// passes. The file is restored after each mutant (also when the run is
// interrupted). Prints one line per mutant and the survivors; exits 1 only
// when an entry no longer applies (its text is not found exactly once).
// Usage: mutate-cpp.mjs BUILD_DIR [LIST]
import { spawnSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";

const root = resolve(import.meta.dirname, "../..");
const build = process.argv[2];
const listFile = process.argv[3] ?? join(root, "tests/mutations/cpp.tsv");
const BINARIES = {
  kellenglanz_emulator_tests: "emulator/kellenglanz_emulator_tests",
  kellenglanz_shell_tests: "shell/tests/kellenglanz_shell_tests",
};

export function parseList(text) {
  return text
    .split("\n")
    .map((line, i) => ({ line, number: i + 1 }))
    .filter(({ line }) => line.trim() !== "" && !line.startsWith("#"))
    .map(({ line, number }) => {
      const [file, from, to, target, ...rest] = line.split("\t");
      if (!file || !from || to === undefined || !target || rest.length || !(target in BINARIES))
        throw new Error(`${listFile}:${number}: expected file, text, replacement and one of ${Object.keys(BINARIES).join(", ")}`);
      return { file, from, to, target, number };
    });
}

const occurrences = (text, part) => text.split(part).length - 1;

let restore = null;
for (const signal of ["SIGINT", "SIGTERM"]) {
  process.on(signal, () => {
    restore?.();
    process.exit(130);
  });
}

function runMutant(m) {
  const path = join(root, m.file);
  const original = readFileSync(path, "utf8");
  const count = occurrences(original, m.from);
  if (count !== 1) return { result: `does not apply (text found ${count} times)`, stale: true };
  restore = () => writeFileSync(path, original);
  try {
    writeFileSync(path, original.replace(m.from, () => m.to));
    const built = spawnSync("cmake", ["--build", build, "--target", m.target], { encoding: "utf8" });
    if (built.status !== 0) return { result: "killed (does not build)" };
    const tests = spawnSync(join(build, BINARIES[m.target]), ["--gtest_brief=1"], { encoding: "utf8", timeout: 300_000 });
    if (tests.status === 0) return { result: "SURVIVED", survived: true };
    const failed = [...tests.stdout.matchAll(/^\[  FAILED  \] (\S+)/gm)].map((x) => x[1]);
    return { result: `killed by ${[...new Set(failed)].join(", ") || `status ${tests.status ?? tests.signal}`}` };
  } finally {
    restore();
    restore = null;
  }
}

if (import.meta.url === `file://${process.argv[1]}`) {
  if (!build) {
    console.error("usage: mutate-cpp.mjs BUILD_DIR [LIST]");
    process.exit(2);
  }
  const mutants = parseList(readFileSync(listFile, "utf8"));
  const survivors = [];
  let stale = false;
  for (const m of mutants) {
    const r = runMutant(m);
    console.log(`${m.file}:${m.number} ${r.result}: ${m.from} → ${m.to}`);
    if (r.survived) survivors.push(m);
    if (r.stale) stale = true;
  }
  // The sources are back as they were: build the targets once more so the
  // folder holds what the checkout says.
  for (const target of new Set(mutants.map((m) => m.target))) spawnSync("cmake", ["--build", build, "--target", target], { stdio: "ignore" });
  console.log(`${mutants.length} mutants, ${survivors.length} survived`);
  for (const m of survivors) console.log(`  survived: ${m.file}:${m.number} ${m.from} → ${m.to}`);
  process.exit(stale ? 1 : 0);
}
