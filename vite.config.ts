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
    // The start document loads one script, the entry, which holds what the
    // first screen needs; the other screens are modules of their own that
    // it imports when they are shown (plain import() from the app's own
    // origin, which the content policy's 'self' admits). No inline scripts
    // and no preload helper; one style sheet.
    modulePreload: false,
    assetsInlineLimit: 0,
    cssCodeSplit: false,
    target: "safari16",
    rolldownOptions: {
      // The shared elements do nothing when imported: an element no screen
      // of a module draws stays out of that module even though the index
      // of the elements names it.
      treeshake: {
        moduleSideEffects: [{ test: /[\\/]ui[\\/]elements[\\/][^\\/]+\.tsx?$/, sideEffects: false }],
      },
      output: {
        entryFileNames: "assets/index-[hash].js",
        chunkFileNames: "assets/[name]-[hash].js",
        assetFileNames: "assets/index-[hash][extname]",
      },
    },
  },
});
