// The import-direction check over small interface trees: one tree per rule
// that breaks it once, and a clean tree with every allowed direction.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { after, describe, it } from "node:test";
import { fileURLToPath } from "node:url";
import { checkLayers, junit, RULES } from "./layers.mjs";

const [SCREENS, BACKEND, STATE, SHARED] = RULES.map((rule) => rule.name);

const scratch = mkdtempSync(join(tmpdir(), "layers-"));
after(() => rmSync(scratch, { recursive: true, force: true }));

let trees = 0;
function tree(files) {
  const root = join(scratch, `ui${trees++}`);
  for (const [path, source] of Object.entries(files)) {
    mkdirSync(dirname(join(root, path)), { recursive: true });
    writeFileSync(join(root, path), source);
  }
  return root;
}

// Every direction the rules allow, in all the import forms.
const CLEAN = {
  "main.tsx": 'import { AppRoot } from "@ui/screens/frame/AppRoot";\n',
  "backend/client.ts": 'import { lock } from "./lock";\nimport type { Row } from "@ui/backend/records";\nexport { t } from "@ui/texts";\n',
  "backend/lock.ts": "export const lock = 1;\n",
  "backend/records.ts": "export type Row = { id: string };\n",
  "state/recipes.ts": 'import { backend } from "@ui/backend/client";\nimport type { FullRecipe } from "@ui/recipe/forms";\n',
  "recipe/forms.ts": 'import type { Row } from "../backend/records";\nimport { t } from "@ui/texts";\nimport { Button } from "@ui/elements";\n',
  "elements/Button.tsx": 'import { cn } from "@ui/theme/cn";\nexport const Button = () => <button className={cn()} />;\n',
  "theme/cn.ts": "export const cn = () => '';\n",
  "texts/index.ts": "export const t = (k: string) => k;\n",
  "screens/routes.tsx": 'const Detail = () => import("./detail/Detail");\nimport { Browse } from "./browse/Browse";\n',
  "screens/offline.ts": 'import { useConnection } from "@ui/state/offline";\n',
  "screens/browse/Browse.tsx":
    '// import { Detail } from "@ui/screens/detail/Detail";\nimport { refused } from "@ui/screens/offline";\nimport { useStore } from "@ui/state";\nimport { RecipeContent } from "@ui/recipe/RecipeContent";\nimport { Card } from "./Card";\nconst note = "from \\"../detail/Detail\\"";\nexport const Browse = () => <Card />;\n',
  "screens/browse/Card.tsx": 'import { lazy } from "react";\nexport const Card = () => null;\n',
  "screens/detail/Detail.tsx": 'import { Photo } from "../detail/Photo";\nimport { Button } from "../../elements/Button";\n',
};

describe("layers", () => {
  it("passes a tree where every import goes the allowed way", () => {
    assert.deepEqual(checkLayers(tree(CLEAN)), []);
  });

  // Each case: one file added to the clean tree → the one import it breaks a rule with.
  const CASES = [
    ["screens/detail/Extra.tsx", 'import { Card } from "@ui/screens/browse/Card";\n', "@ui/screens/browse/Card", SCREENS],
    ["screens/detail/Extra.tsx", 'import type { Props } from "../browse/Card";\n', "../browse/Card", SCREENS],
    ["screens/plan/Extra.tsx", 'const Detail = () => import("@ui/screens/detail/Detail");\n', "@ui/screens/detail/Detail", SCREENS],
    ["screens/editor/Extra.ts", 'export { Browse } from "../browse/Browse";\n', "../browse/Browse", SCREENS],
    ["screens/editor/Extra.ts", 'import { Browse } from "@ui/screens/browse";\n', "@ui/screens/browse", SCREENS],
    ["backend/Extra.ts", 'import { useStore } from "@ui/state/recipes";\n', "@ui/state/recipes", BACKEND],
    ["backend/Extra.ts", 'import { routes } from "../screens/routes";\n', "../screens/routes", BACKEND],
    ["backend/Extra.ts", 'import type { FullRecipe } from "@ui/recipe/forms";\n', "@ui/recipe/forms", BACKEND],
    ["state/Extra.ts", 'import { refused } from "@ui/screens/offline";\n', "@ui/screens/offline", STATE],
    ["recipe/Extra.tsx", 'import { useRecipePhoto } from "@ui/state";\n', "@ui/state", SHARED],
    ["elements/Extra.tsx", 'import { refused } from "../screens/offline";\n', "../screens/offline", SHARED],
    ["texts/Extra.ts", 'import type { User } from "@ui/state/session";\n', "@ui/state/session", SHARED],
    ["theme/Extra.ts", 'import { useStore } from "../state";\n', "../state", SHARED],
    ["theme/Extra.ts", 'import { Browse } from "@ui/screens/browse/Browse";\n', "@ui/screens/browse/Browse", SHARED],
  ];
  for (const [file, source, imports, rule] of CASES) {
    it(`finds ${file} importing ${imports}: ${rule}`, () => {
      assert.deepEqual(checkLayers(tree({ ...CLEAN, [file]: source })), [{ file, imports, rule }]);
    });
  }

  it("writes one JUnit case per rule, failing with the imports that break it", () => {
    const xml = junit([{ file: "state/a.ts", imports: "@ui/screens/x<y>", rule: STATE }]);
    assert.equal((xml.match(/<testcase /g) ?? []).length, RULES.length);
    assert.match(xml, /failures="1"/);
    assert.match(xml, /<failure message="1 import\(s\) break the rule">state\/a\.ts: imports @ui\/screens\/x&lt;y&gt;<\/failure>/);
  });

  it("names a file it cannot read instead of passing it", () => {
    assert.throws(() => checkLayers(tree({ "state/broken.ts": "import { from" })), /state[\\/]broken\.ts/);
  });

  const cli = fileURLToPath(new URL("./layers.mjs", import.meta.url));
  it("exits 1 and prints the broken import as a command, 0 on a clean tree", () => {
    const root = tree({ ...CLEAN, "state/Extra.ts": 'import { refused } from "@ui/screens/offline";\n' });
    assert.throws(
      () => execFileSync(process.execPath, [cli, root], { encoding: "utf8" }),
      (e) => e.status === 1 && e.stdout.includes(`state/Extra.ts: imports @ui/screens/offline (${STATE})`),
    );
    const out = execFileSync(process.execPath, [cli, tree(CLEAN)], { encoding: "utf8" });
    assert.match(out, /every import follows the rules/);
  });
});
