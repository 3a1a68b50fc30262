// The document path check: a small checkout whose documents name existing
// and missing paths in every form the check reads, and the real checkout,
// whose documents must name only what exists.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { after, describe, it } from "node:test";
import { fileURLToPath } from "node:url";
import { missingPaths } from "./doc-paths.mjs";

const TOOL = fileURLToPath(new URL("./doc-paths.mjs", import.meta.url));
const CHECKOUT = join(dirname(TOOL), "../..");

const scratch = mkdtempSync(join(tmpdir(), "doc-paths-"));
after(() => rmSync(scratch, { recursive: true, force: true }));

let checkouts = 0;
function checkout(files) {
  const root = join(scratch, `checkout${checkouts++}`);
  for (const [path, text] of Object.entries(files)) {
    mkdirSync(dirname(join(root, path)), { recursive: true });
    writeFileSync(join(root, path), text);
  }
  return root;
}

const SOURCES = {
  "ui/backend/client.ts": "",
  "tests/suites/15-ui-unit": "",
  "docs/testing.md": "# Testing\n\n## Fuzzing\n",
};

describe("doc-paths", () => {
  for (const { what, readme, missing } of [
    {
      what: "existing files, folders and links pass",
      readme:
        "See `ui/backend/client.ts`, `ui/backend/`, `tests/suites/15-ui-unit`, [testing](docs/testing.md) and [fuzzing](docs/testing.md#fuzzing).\n",
      missing: [],
    },
    {
      what: "a backticked path under a top folder that is gone fails, with its line",
      readme: "Intro.\n\nStart at `ui/backend/session.ts`.\n",
      missing: ["README.md:3: ui/backend/session.ts"],
    },
    {
      what: "a link to a missing page fails, its anchor left aside",
      readme: "[Architecture](docs/architecture.md#layers)\n",
      missing: ["README.md:1: docs/architecture.md"],
    },
    {
      what: "punctuation after a path is not part of it",
      readme: "In `ui/backend/client.ts`, and `ui/state/gone.ts`.\n",
      missing: ["README.md:1: ui/state/gone.ts"],
    },
    {
      what: "wildcards, placeholders, addresses, build output and names outside the top folders are not checked",
      readme:
        "`ui/**/*.test.ts`, `tests/<suite>`, `ui/screens/{browse,detail}/`, `build/emulator/x`, `DIR/pgdata`, `main.cpp`, [site](https://example.org/a), [mail](mailto:a@b.c), [here](#fuzzing)\n",
      missing: [],
    },
    {
      what: "code blocks are examples, not references",
      readme: "```sh\ncat ui/backend/gone.ts `ui/backend/gone.ts`\n```\n",
      missing: [],
    },
  ]) {
    it(what, () => {
      assert.deepEqual(missingPaths(checkout({ ...SOURCES, "README.md": readme })), missing);
    });
  }

  it("reads CONTRIBUTING.md and pages in docs/ sub-folders, with links relative to the page", () => {
    const root = checkout({
      ...SOURCES,
      "CONTRIBUTING.md": "Tests go in `tests/suites/`; see `tests/gone/`.\n",
      "docs/decisions/0001-choice.md": "[Testing](../testing.md), [gone](../gone.md), [root](../../README.md)\n",
      "README.md": "",
    });
    assert.deepEqual(missingPaths(root).sort(), ["CONTRIBUTING.md:1: tests/gone/", "docs/decisions/0001-choice.md:1: ../gone.md"]);
  });

  it("exits 1 and prints each missing path; exits 0 on a clean checkout", () => {
    const broken = checkout({ ...SOURCES, "README.md": "`ui/gone.ts`\n" });
    assert.throws(() => execFileSync(process.execPath, [TOOL, broken], { encoding: "utf8" }), (error) => {
      assert.equal(error.status, 1);
      assert.match(error.stdout, /README\.md:1: ui\/gone\.ts/);
      return true;
    });
    execFileSync(process.execPath, [TOOL, checkout({ ...SOURCES, "README.md": "`ui/backend/client.ts`\n" })]);
  });

  it("every path this checkout's documents name exists", () => {
    assert.deepEqual(missingPaths(CHECKOUT), []);
  });
});
