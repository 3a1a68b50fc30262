// Mutation testing of the interface's pure modules (scripts/mutate): each
// mutant of these files must make one of their unit tests fail.
export default {
  testRunner: "vitest",
  vitest: { configFile: "vitest.config.ts", related: true },
  mutate: [
    "ui/recipe/amounts.ts",
    "ui/screens/plan/shopping-list.ts",
    "ui/screens/browse/filter-recipes.ts",
    "ui/screens/browse/page-numbers.ts",
  ],
  coverageAnalysis: "perTest",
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
