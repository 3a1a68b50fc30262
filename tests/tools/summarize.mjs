#!/usr/bin/env node
// Counts passed, failed and skipped tests over the result files of one test
// run: JUnit XML (*.xml), TAP (*.tap) and the suite exit records (*.exit).
// Prints one line per suite, the skipped tests by name, and the final
// "N passed, N failed, N skipped". A "todo" counts as skipped. A suite that
// ran no test (nothing passed or failed) counts as one failure, as does one
// that ended with a non-zero status without a failing test, and a run
// without any suite.
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";

const ENTITIES = { amp: "&", lt: "<", gt: ">", quot: '"', apos: "'" };
function unescapeXml(s) {
  return s.replace(/&(amp|lt|gt|quot|apos|#(\d+)|#x([0-9a-f]+));/gi, (m, name, dec, hex) =>
    dec ? String.fromCodePoint(Number(dec)) : hex ? String.fromCodePoint(parseInt(hex, 16)) : ENTITIES[name.toLowerCase()],
  );
}

function attribute(tag, name) {
  const m = new RegExp(`\\s${name}="([^"]*)"`).exec(tag);
  return m ? unescapeXml(m[1]) : "";
}

// JUnit as node:test, vitest and ctest write it: a <testcase> with
// <skipped> (node:test also for a todo, then possibly with a <failure> that
// does not count) or ctest's status="notrun"/"disabled" is skipped; one
// with <failure> or <error> failed; any other passed.
export function countJUnit(xml) {
  let passed = 0;
  let failed = 0;
  const skipped = [];
  const re = /<testcase\b([^>]*?)(\/>|>([\s\S]*?)<\/testcase>)/g;
  for (const m of xml.matchAll(re)) {
    const tag = m[1];
    const body = m[3] ?? "";
    const skip = /<skipped\b[^>]*>/.exec(body);
    const status = attribute(tag, "status");
    if (skip || status === "notrun" || status === "disabled") {
      const name = [attribute(tag, "classname"), attribute(tag, "name")].filter(Boolean).join(" › ");
      const reason = skip ? attribute(skip[0], "message") : status;
      skipped.push(reason && reason !== "true" ? `${name}: ${reason}` : name);
    } else if (/<(failure|error)\b/.test(body)) failed++;
    else passed++;
  }
  return { passed, failed, skipped };
}

// TAP: top-level test points only (subtests are indented). "# SKIP" and
// "# TODO" (also on a "not ok") are skipped; "Bail out!" and a plan that
// does not match the points that ran are one failure each; a plan
// "1..0 # SKIP reason" skips the whole file.
export function countTap(tap, file = "") {
  let passed = 0;
  let failed = 0;
  const skipped = [];
  let planned = null;
  let ran = 0;
  for (const line of tap.split("\n")) {
    const point = /^(not )?ok\b\s*\d*\s*(?:-\s*)?(.*)$/.exec(line);
    if (point) {
      ran++;
      const directive = /^(.*?)\s*#\s*(SKIP|TODO)\b\s*(.*)$/i.exec(point[2]);
      if (directive) {
        const [, name, kind, reason] = directive;
        skipped.push(`${name || file} (${kind.toLowerCase()}${reason ? `: ${reason}` : ""})`);
      } else if (point[1]) failed++;
      else passed++;
      continue;
    }
    const plan = /^1\.\.(\d+)\s*(?:#\s*(.*))?$/.exec(line);
    if (plan && planned === null) {
      planned = Number(plan[1]);
      if (planned === 0 && /^SKIP\b/i.test(plan[2] ?? "")) skipped.push(`${file} (${plan[2]})`);
      continue;
    }
    if (/^Bail out!/.test(line)) failed++;
  }
  // A plan that does not match counts once, unless a point failed already.
  if (planned !== null && planned !== ran && !(planned === 0 && skipped.length) && failed === 0) failed++;
  return { passed, failed, skipped };
}

export function suiteOf(file) {
  return file.replace(/(\.[^.]+)?\.(xml|tap|exit)$/, "");
}

// Sums the result files of a folder (name → text) per suite; returns the
// printed lines and whether the run passed.
export function summarize(files) {
  const bySuite = new Map();
  const suite = (name) => {
    if (!bySuite.has(name)) bySuite.set(name, { passed: 0, failed: 0, skipped: [], exit: null });
    return bySuite.get(name);
  };
  for (const [f, text] of [...files].sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0))) {
    const s = suite(suiteOf(f));
    let c = null;
    if (f.endsWith(".xml")) c = countJUnit(text);
    else if (f.endsWith(".tap")) c = countTap(text, f);
    else if (f.endsWith(".exit")) s.exit = Number(text.trim());
    if (c) {
      s.passed += c.passed;
      s.failed += c.failed;
      s.skipped.push(...c.skipped);
    }
  }
  const lines = [];
  let passed = 0;
  let failed = 0;
  let skipped = 0;
  const skips = [];
  for (const [name, s] of bySuite) {
    const notes = [];
    if (s.exit !== null && s.exit !== 0) notes.push(`exit status ${s.exit}`);
    if (s.passed === 0 && s.failed === 0) {
      notes.push("ran no test");
      s.failed = 1;
    } else if (s.exit !== null && s.exit !== 0 && s.failed === 0) s.failed = 1;
    passed += s.passed;
    failed += s.failed;
    skipped += s.skipped.length;
    skips.push(...s.skipped.map((t) => `  ${name}: ${t}`));
    const note = notes.length ? ` (${notes.join(", ")})` : "";
    lines.push(`  ${name}: ${s.passed} passed, ${s.failed} failed, ${s.skipped.length} skipped${note}`);
  }
  if (bySuite.size === 0) {
    lines.push("  no suite ran");
    failed = 1;
  }
  if (skips.length) lines.push("skipped:", ...skips);
  lines.push(`${passed} passed, ${failed} failed, ${skipped} skipped`);
  return { lines, ok: failed === 0 };
}

function main(dir) {
  const files = readdirSync(dir)
    .filter((f) => /\.(xml|tap|exit)$/.test(f))
    .map((f) => [f, readFileSync(join(dir, f), "utf8")]);
  const { lines, ok } = summarize(files);
  for (const line of lines) console.log(line);
  return ok ? 0 : 1;
}

if (import.meta.url === `file://${process.argv[1]}`) {
  process.exit(main(process.argv[2]));
}
