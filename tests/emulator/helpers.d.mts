// Types of the parts of helpers.mjs that the TypeScript tests use.
import type { ChildProcess } from "node:child_process";

export function freePort(): Promise<number>;

export interface StartedEmulator {
  url: string;
  port: number;
  dataDir: string;
  logFile: string;
  child: ChildProcess;
  serviceKey: string;
  stop(): Promise<{ code: number | null; signal: NodeJS.Signals | null }>;
  log(): string;
}

export function startEmulator(options?: { args?: string[]; dataDir?: string; port?: number }): Promise<StartedEmulator>;

/** The demo data's active invitation code, which every sign-up must carry. */
export const INVITATION_CODE: string;
