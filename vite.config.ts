// Front-end build. The start document is assets/index.html; the output goes
// to the folder given by KELLENGLANZ_UI_OUT (the CMake build sets it) and is
// embedded into the shell by the asset tool.
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { resolve } from "node:path";
import { loadBuildSettings } from "./ui/settings/load.ts";

const settings = loadBuildSettings(process.env.KELLENGLANZ_SETTINGS_FILE);

export default defineConfig({
  root: resolve(import.meta.dirname, "assets"),
  publicDir: false,
  base: "/",
  plugins: [react(), tailwindcss()],
  define: {
    __KELLENGLANZ_SETTINGS__: JSON.stringify(settings),
  },
  resolve: {
    alias: { "@ui": resolve(import.meta.dirname, "ui") },
  },
  build: {
    outDir: process.env.KELLENGLANZ_UI_OUT ?? resolve(import.meta.dirname, "build/ui"),
    emptyOutDir: true,
    // One script and one style sheet; no inline scripts, no preload helper
    // that would need an inline script under the content policy.
    modulePreload: false,
    assetsInlineLimit: 0,
    cssCodeSplit: false,
    target: "safari16",
    rolldownOptions: {
      output: {
        codeSplitting: false,
        entryFileNames: "assets/index-[hash].js",
        assetFileNames: "assets/index-[hash][extname]",
      },
    },
  },
});
