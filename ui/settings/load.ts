// Reads the build settings: the defaults in build-settings.json, overridden by
// the file the CMake configure step writes (KELLENGLANZ_SETTINGS_FILE). Used at
// build time only; the interface receives the result as a compile-time value.
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import type { BuildSettings } from "./types";

export function deriveOriginPattern(projectUrl: string): string {
  const url = new URL(projectUrl);
  const host = url.hostname;
  const isIp = /^[0-9.]+$/.test(host) || host.startsWith("[");
  const labels = host.split(".");
  const port = url.port ? `:${url.port}` : "";
  if (isIp || labels.length < 3) return `${url.protocol}//${host}${port}`;
  return `${url.protocol}//*.${labels.slice(1).join(".")}${port}`;
}

export function loadBuildSettings(overrideFile?: string): BuildSettings {
  const root = resolve(import.meta.dirname, "../..");
  const defaults = JSON.parse(readFileSync(resolve(root, "build-settings.json"), "utf8")) as BuildSettings;
  const merged: BuildSettings = overrideFile
    ? { ...defaults, ...(JSON.parse(readFileSync(overrideFile, "utf8")) as Partial<BuildSettings>) }
    : defaults;
  if (!merged.backendOriginPattern) merged.backendOriginPattern = deriveOriginPattern(merged.projectUrl);
  return merged;
}
