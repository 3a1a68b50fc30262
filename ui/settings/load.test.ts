// The loader's backend origin: the configure step's value when it wrote one,
// else the project URL's exact origin by the configure step's rule (which
// tests/package/settings.test.mjs compares with CMake's for every URL it
// accepts).
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { deriveOriginPattern, loadBuildSettings } from "./load";

describe("deriveOriginPattern", () => {
  it.each([
    ["https://abcdefghijklmnopqrst.supabase.co", "https://abcdefghijklmnopqrst.supabase.co"],
    ["https://abcdefghijklmnopqrst.supabase.co/", "https://abcdefghijklmnopqrst.supabase.co"],
    ["https://abcdefghijklmnopqrst.supabase.co:8443", "https://abcdefghijklmnopqrst.supabase.co:8443"],
    ["HTTPS://Abc.Example.org:443", "https://Abc.Example.org:443"],
    ["http://127.0.0.1:54321", "http://127.0.0.1:54321"],
    ["http://localhost:54321", "http://localhost:54321"],
    ["http://[::1]:54321", "http://[::1]:54321"],
  ])("%s gives %s", (url, origin) => {
    expect(deriveOriginPattern(url)).toBe(origin);
  });

  it.each(["https://x.supabase.co/rest/v1", "x.supabase.co", "https://user@x.supabase.co", ""])(
    "refuses %j, which the configure step refuses too",
    (url) => {
      expect(() => deriveOriginPattern(url)).toThrow(/must be an https URL with a host and no path/);
    },
  );
});

describe("loadBuildSettings", () => {
  const folders: string[] = [];
  const settingsFile = (values: object) => {
    const folder = mkdtempSync(join(tmpdir(), "kg-settings-"));
    folders.push(folder);
    const file = join(folder, "build-settings.json");
    writeFileSync(file, JSON.stringify(values));
    return file;
  };
  afterEach(() => {
    for (const folder of folders.splice(0)) rmSync(folder, { recursive: true, force: true });
  });

  it("derives the defaults' origin from their project URL", () => {
    const settings = loadBuildSettings();
    expect(settings.backendOriginPattern).toBe(deriveOriginPattern(settings.projectUrl));
  });

  it("takes the configure step's value as written", () => {
    const file = settingsFile({ projectUrl: "https://a.supabase.co", backendOriginPattern: "https://api.example.org" });
    expect(loadBuildSettings(file).backendOriginPattern).toBe("https://api.example.org");
  });

  it("names exactly a hosted project's origin when none is written", () => {
    const file = settingsFile({ projectUrl: "https://abcdefghijklmnopqrst.supabase.co", backendOriginPattern: "" });
    expect(loadBuildSettings(file).backendOriginPattern).toBe("https://abcdefghijklmnopqrst.supabase.co");
  });
});
