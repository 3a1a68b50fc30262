#!/usr/bin/env node
// Counts passed and failed tests over the result files of one test run:
// JUnit XML (*.xml), TAP (*.tap) and the suite exit records (*.exit).
// Prints one line per suite and the final "N passed, N failed".
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";

export function countJUnit(xml) {
  let passed = 0;
  let failed = 0;
  const re = /<testcase\b[^>]*?(\/>|>([\s\S]*?)<\/testcase>)/g;
  for (const m of xml.matchAll(re)) {
    const body = m[2] ?? "";
    if (/<skipped\b/.test(body)) continue;
    if (/<(failure|error)\b/.test(body)) failed++;
    else passed++;
  }
  return { passed, failed };
}

export function countTap(tap) {
  let passed = 0;
  let failed = 0;
  for (const line of tap.split("\n")) {
    // Top-level test points only; subtests are indented.
    if (/^not ok\b/.test(line)) {
      if (/#\s*TODO\b/i.test(line)) continue;
      failed++;
    } else if (/^ok\b/.test(line)) {
      if (/#\s*SKIP\b/i.test(line)) continue;
      passed++;
    }
  }
  return { passed, failed };
}

function main(dir) {
  const files = readdirSync(dir).sort();
  let passed = 0;
  let failed = 0;
  const bySuite = new Map();
  const add = (suite, p, f) => {
    const s = bySuite.get(suite) ?? { passed: 0, failed: 0, exit: 0 };
    s.passed += p;
    s.failed += f;
    bySuite.set(suite, s);
  };
  for (const f of files) {
    const suite = f.replace(/(\.[^.]+)?\.(xml|tap|exit)$/, "");
    const text = readFileSync(join(dir, f), "utf8");
    if (f.endsWith(".xml")) {
      const c = countJUnit(text);
      add(suite, c.passed, c.failed);
    } else if (f.endsWith(".tap")) {
      const c = countTap(text);
      add(suite, c.passed, c.failed);
    } else if (f.endsWith(".exit")) {
      add(suite, 0, 0);
      bySuite.get(suite).exit = Number(text.trim());
    }
  }
  for (const [suite, s] of bySuite) {
    // A suite that failed without reporting a failing test counts as one failure.
    if (s.exit !== 0 && s.failed === 0) s.failed = 1;
    passed += s.passed;
    failed += s.failed;
    const note = s.exit !== 0 ? ` (exit status ${s.exit})` : "";
    console.log(`  ${suite}: ${s.passed} passed, ${s.failed} failed${note}`);
  }
  console.log(`${passed} passed, ${failed} failed`);
  return failed === 0 ? 0 : 1;
}

if (import.meta.url === `file://${process.argv[1]}`) {
  process.exit(main(process.argv[2]));
}
