// The maintainer's CI workflows (.github/workflows) against the workflow
// schema, with action-validator: they cannot run here, so their shape is
// what is checked.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { readdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const root = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
const folder = join(root, ".github", "workflows");
const validator = join(root, "node_modules", ".bin", "action-validator");

for (const file of readdirSync(folder).filter((f) => /\.ya?ml$/.test(f))) {
  test(`workflow ${file} is valid`, () => {
    const r = spawnSync(validator, [join(folder, file)], { encoding: "utf8" });
    assert.equal(r.status, 0, `${r.stdout}${r.stderr}`);
  });
}
