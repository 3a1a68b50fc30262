// Integration tests of the interface's backend client against the real local
// emulator (base URL from KG_EMULATOR_URL), run by tests/suites/50-ui-integration.
import { defineConfig } from "vitest/config";
import { resolve } from "node:path";
import { loadBuildSettings } from "./ui/settings/load.ts";

export default defineConfig({
  define: {
    __KELLENGLANZ_SETTINGS__: JSON.stringify(loadBuildSettings(process.env.KELLENGLANZ_SETTINGS_FILE)),
  },
  resolve: { alias: { "@ui": resolve(import.meta.dirname, "ui") } },
  test: {
    include: ["tests/integration/**/*.test.ts"],
    environment: "node",
    // One emulator serves every file; run them one after another.
    fileParallelism: false,
    testTimeout: 30_000,
    hookTimeout: 180_000,
  },
});
