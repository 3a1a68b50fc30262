// The settings the program was built with. Fixed at build time; nothing is
// read at run time.
import type { BuildSettings } from "./types";

declare const __KELLENGLANZ_SETTINGS__: BuildSettings;

export const settings: BuildSettings = __KELLENGLANZ_SETTINGS__;
export type { BuildSettings };
