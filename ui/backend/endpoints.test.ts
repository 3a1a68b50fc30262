import { describe, expect, it } from "vitest";
import { endpointsFor, sessionStorageKeyFor } from "./endpoints";

describe("endpoints and storage key", () => {
  it.each([
    { url: "https://abcdefghijklmnop.supabase.co", key: "sb-abcdefghijklmnop-auth-token", rest: "https://abcdefghijklmnop.supabase.co/rest/v1" },
    { url: "https://abcdefghijklmnop.supabase.co///", key: "sb-abcdefghijklmnop-auth-token", rest: "https://abcdefghijklmnop.supabase.co/rest/v1" },
    { url: "http://127.0.0.1:54321", key: "sb-127-auth-token", rest: "http://127.0.0.1:54321/rest/v1" },
    { url: "http://localhost:54321/", key: "sb-localhost-auth-token", rest: "http://localhost:54321/rest/v1" },
  ])("$url", ({ url, key, rest }) => {
    expect(sessionStorageKeyFor(url)).toBe(key);
    const endpoints = endpointsFor(url);
    expect(endpoints.rest).toBe(rest);
    expect(endpoints.auth).toBe(rest.replace("rest/v1", "auth/v1"));
    expect(endpoints.storage).toBe(rest.replace("rest/v1", "storage/v1"));
  });
});
