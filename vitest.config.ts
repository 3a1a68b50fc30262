import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import { resolve } from "node:path";
import { loadBuildSettings } from "./ui/settings/load.ts";

export default defineConfig({
  plugins: [react()],
  define: {
    __KELLENGLANZ_SETTINGS__: JSON.stringify(loadBuildSettings(process.env.KELLENGLANZ_SETTINGS_FILE)),
  },
  resolve: { alias: { "@ui": resolve(import.meta.dirname, "ui") } },
  test: {
    include: ["ui/**/*.test.{ts,tsx}"],
    environment: "jsdom",
    setupFiles: ["ui/test-setup.ts"],
    // Component tests drive whole screens; on a loaded machine one can take
    // several seconds without anything being wrong.
    testTimeout: 30_000,
  },
});
