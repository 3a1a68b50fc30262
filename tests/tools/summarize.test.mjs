// The test run's summary over small result files: every runner's passes,
// failures, skips and todos, suites that ran nothing, and the last line
// that the CI reads.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, it } from "node:test";
import { fileURLToPath } from "node:url";
import { summarize } from "./summarize.mjs";

const junit = (cases) => `<?xml version="1.0" encoding="utf-8"?>\n<testsuites>\n<testsuite name="s">\n${cases}\n</testsuite>\n</testsuites>\n`;

// Each case: result files of one run → per-suite line(s), skipped names, last line.
const CASES = [
  {
    name: "node:test JUnit: pass, skip, todo, failing todo, failure",
    files: {
      "30-emulator.xml": junit(`
        <testcase name="p" classname="test"/>
        <testcase name="s" classname="test">
          <skipped type="skipped" message="why"/>
        </testcase>
        <testcase name="t" classname="test"><skipped type="todo" message="later"/></testcase>
        <testcase name="tf" classname="test" failure="x"><skipped type="todo" message="true"/><failure message="x">boom</failure></testcase>
        <testcase name="f" classname="test"><failure message="no">at x</failure></testcase>
        <testcase name="e" classname="test"><error message="no"/></testcase>`),
      "30-emulator.exit": "1\n",
    },
    suites: ["  30-emulator: 1 passed, 2 failed, 3 skipped (exit status 1)"],
    skipped: ["  30-emulator: test › s: why", "  30-emulator: test › t: later", "  30-emulator: test › tf"],
    last: "1 passed, 2 failed, 3 skipped",
  },
  {
    name: "vitest JUnit: a skipped case without a message",
    files: {
      "15-ui-unit.xml": junit(`<testcase classname="ui/a.test.ts" name="works" time="0.1"></testcase><testcase classname="ui/a.test.ts" name="later"><skipped/></testcase>`),
      "15-ui-unit.exit": "0",
    },
    suites: ["  15-ui-unit: 1 passed, 0 failed, 1 skipped"],
    skipped: ["  15-ui-unit: ui/a.test.ts › later"],
    last: "1 passed, 0 failed, 1 skipped",
  },
  {
    name: "ctest JUnit: not run and disabled by status",
    files: {
      "10-cpp-unit.xml": junit(`<testcase name="a" classname="a" status="run"/><testcase name="b" classname="b" status="notrun"><skipped message="Required files are missing"/></testcase><testcase name="c" classname="c" status="disabled"/><testcase name="d" classname="d" status="fail"><failure message="Failed"/></testcase>`),
      "10-cpp-unit.exit": "8",
    },
    suites: ["  10-cpp-unit: 1 passed, 1 failed, 2 skipped (exit status 8)"],
    skipped: ["  10-cpp-unit: b › b: Required files are missing", "  10-cpp-unit: c › c: disabled"],
    last: "1 passed, 1 failed, 2 skipped",
  },
  {
    name: "TAP: skip, todo on ok and not ok, subtests ignored, two files of one suite",
    files: {
      "20-database.a.tap": "1..5\nok 1 - one\nok 2 - two # SKIP no pgtap\nnot ok 3 - three # TODO later\nok 4 # todo\nnot ok 5 - five\n    not ok 1 - nested\n",
      "20-database.b.tap": "ok 1 - b\n1..1\n",
      "20-database.exit": "1",
    },
    suites: ["  20-database: 2 passed, 1 failed, 3 skipped (exit status 1)"],
    skipped: ["  20-database: two (skip: no pgtap)", "  20-database: three (todo: later)", "  20-database: 20-database.a.tap (todo)"],
    last: "2 passed, 1 failed, 3 skipped",
  },
  {
    name: "TAP: fewer points than planned, and a bail out",
    files: { "70-fuzz.tap": "TAP version 13\n1..3\nok 1 - fuzz a\n", "71-x.tap": "1..2\nok 1\nBail out! no database\n" },
    suites: ["  70-fuzz: 1 passed, 1 failed, 0 skipped", "  71-x: 1 passed, 1 failed, 0 skipped"],
    skipped: [],
    last: "2 passed, 2 failed, 0 skipped",
  },
  {
    name: "a suite that reported no test, or only skips, fails",
    files: {
      "40-desktop.exit": "0",
      "45-browser.xml": junit(""),
      "45-browser.exit": "0",
      "50-ui-integration.xml": junit(`<testcase name="x" classname="c"><skipped message="no emulator"/></testcase>`),
      "50-ui-integration.exit": "0",
    },
    suites: [
      "  40-desktop: 0 passed, 1 failed, 0 skipped (ran no test)",
      "  45-browser: 0 passed, 1 failed, 0 skipped (ran no test)",
      "  50-ui-integration: 0 passed, 1 failed, 1 skipped (ran no test)",
    ],
    skipped: ["  50-ui-integration: c › x: no emulator"],
    last: "0 passed, 3 failed, 1 skipped",
  },
  {
    name: "a non-zero exit without a failing test is one failure",
    files: { "60-package.xml": junit(`<testcase name="a" classname="c"/>`), "60-package.exit": "2" },
    suites: ["  60-package: 1 passed, 1 failed, 0 skipped (exit status 2)"],
    skipped: [],
    last: "1 passed, 1 failed, 0 skipped",
  },
  {
    name: "a run without any suite fails",
    files: {},
    suites: ["  no suite ran"],
    skipped: [],
    last: "0 passed, 1 failed, 0 skipped",
  },
];

describe("summary of a test run", () => {
  for (const c of CASES) {
    it(c.name, () => {
      const { lines, ok } = summarize(Object.entries(c.files));
      const skipIndex = lines.indexOf("skipped:");
      const suites = lines.slice(0, skipIndex === -1 ? -1 : skipIndex);
      const skipped = skipIndex === -1 ? [] : lines.slice(skipIndex + 1, -1);
      assert.deepEqual(suites, c.suites);
      assert.deepEqual(skipped, c.skipped);
      assert.equal(lines.at(-1), c.last);
      assert.equal(ok, /^\d+ passed, 0 failed/.test(c.last));
    });
  }

  it("the command prints the lines, ends with the form the CI reads and fails on a failure", () => {
    const dir = mkdtempSync(join(tmpdir(), "kg-summary-"));
    try {
      writeFileSync(join(dir, "30-emulator.xml"), junit(`<testcase name="p" classname="c"/><testcase name="s" classname="c"><skipped/></testcase>`));
      writeFileSync(join(dir, "30-emulator.exit"), "0");
      writeFileSync(join(dir, "notes.log"), "not a result file");
      const script = fileURLToPath(new URL("./summarize.mjs", import.meta.url));
      const out = execFileSync(process.execPath, [script, dir], { encoding: "utf8" }).trimEnd().split("\n");
      assert.match(out.at(-1), /^\d+ passed, \d+ failed(, \d+ skipped)?$/);
      assert.deepEqual(out, ["  30-emulator: 1 passed, 0 failed, 1 skipped", "skipped:", "  30-emulator: c › s", "1 passed, 0 failed, 1 skipped"]);
      writeFileSync(join(dir, "30-emulator.exit"), "1");
      assert.throws(() => execFileSync(process.execPath, [script, dir], { encoding: "utf8" }), (e) => e.status === 1);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
});
