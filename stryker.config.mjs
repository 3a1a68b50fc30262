// Mutation testing of the interface's pure modules (scripts/mutate): each
// mutant of these files must make one of their unit tests fail.
//
// Each mutant is judged by the exit status of a vitest run of the modules'
// unit tests in a process of its own, with the mutant chosen by Stryker's
// environment variable: the same verdict as making the change by hand and
// running the tests. Stryker's vitest runner (9.6 on vitest 4) counts a
// mutant as survived when the mutated module no longer loads (the test file
// fails to collect, so no test fails), and a fresh process also re-runs the
// code a module runs once when it is loaded.
const mutate = [
  "ui/recipe/amounts.ts",
  "ui/screens/plan/shopping-list.ts",
  "ui/screens/browse/filter-recipes.ts",
  "ui/screens/browse/page-numbers.ts",
];

// The unit tests beside each module. They need no document, so they run
// in plain Node, one worker per run.
const unitTests = mutate.map((file) => file.replace(/\.ts$/, ".test.ts"));

export default {
  testRunner: "command",
  commandRunner: {
    command: `npx vitest run --environment=node --maxWorkers=1 --reporter=dot ${unitTests.join(" ")}`,
  },
  mutate,
  coverageAnalysis: "off",
  // A shared machine: a few test processes at a time.
  concurrency: 4,
  reporters: ["clear-text", "progress", "json"],
  jsonReporter: { fileName: "build-mutate/stryker.json" },
  tempDirName: "build-mutate/stryker-tmp",
  cleanTempDir: true,
  // The sandbox copy of tsconfig.json needs no rewriting (it neither extends
  // nor references anything outside the checkout), and TypeScript 7 has no
  // JavaScript API for the rewrite: point the rewrite at no file.
  tsconfigFile: "build-mutate/no-tsconfig.json",
};
