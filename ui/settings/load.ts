// Reads the build settings: the defaults in build-settings.json, overridden by
// the file the CMake configure step writes (KELLENGLANZ_SETTINGS_FILE). Used at
// build time only; the interface receives the result as a compile-time value.
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import type { BuildSettings } from "./types";

// The project URL as the configure step reads it (kg_parse_project_url in
// cmake/BackendChecks.cmake): scheme, host, optional port, optional "/".
const PROJECT_URL = /^([A-Za-z][A-Za-z0-9+.-]*):\/\/(\[[0-9A-Fa-f:.]+\]|[A-Za-z0-9.-]+)(:[0-9]+)?\/?$/;

/**
 * The content policy's backend source when none is set: the project URL's own
 * origin, exactly (scheme in lower case, host and port as written), as the
 * configure step derives it for the shell, never a wildcard over the parent
 * domain. The configure step's file already holds this value; a build
 * without CMake (the unit tests, the browser suite) gets it from here.
 */
export function deriveOriginPattern(projectUrl: string): string {
  const parts = PROJECT_URL.exec(projectUrl);
  if (!parts) throw new Error(`projectUrl must be an https URL with a host and no path: ${projectUrl}`);
  const [, scheme = "", host = "", port = ""] = parts;
  return `${scheme.toLowerCase()}://${host}${port}`;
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
