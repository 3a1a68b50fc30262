// Builds the theme fixture page (tests/browser/fixture) with the app's
// style pipeline; the output folder comes from --outDir.
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { resolve } from "node:path";
import { loadBuildSettings } from "../../ui/settings/load.ts";

const root = resolve(import.meta.dirname, "../..");

export default defineConfig({
  root: resolve(import.meta.dirname, "fixture"),
  publicDir: false,
  base: "./",
  plugins: [react(), tailwindcss()],
  define: { __KELLENGLANZ_SETTINGS__: JSON.stringify(loadBuildSettings()) },
  resolve: { alias: { "@ui": resolve(root, "ui") } },
  build: { emptyOutDir: true, target: "safari16" },
});
