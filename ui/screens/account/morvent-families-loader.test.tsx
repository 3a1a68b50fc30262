import { renderHook, waitFor } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { createTestClient, type RecordedRequest } from "@ui/backend/testing";
import { loadMorventFamilies, useMorventFamiliesLoader } from "./morvent-families-loader";

const families = (count: number) =>
  Array.from({ length: count }, (_, i) => ({ id: `f${i}`, name: `Familie ${String(i).padStart(4, "0")}` }));

/** A service holding `rows`, answering each read with the slice its offset and limit ask for. */
function serviceWith(rows: { id: string; name: string }[]) {
  const test = createTestClient();
  test.fetch.on("GET", "/rest/v1/morvent_families", (request: RecordedRequest) => {
    const query = new URL(request.url).searchParams;
    const offset = Number(query.get("offset"));
    const limit = Number(query.get("limit"));
    return { body: rows.slice(offset, offset + limit) };
  });
  const reads = () =>
    test.fetch.requests
      .filter((r) => r.url.includes("/morvent_families"))
      .map((r) => new URL(r.url).search);
  return { ...test, reads };
}

const page = (offset: number) => `?select=*&order=name.asc&offset=${offset}&limit=1000`;

describe("loading the Morvent families", () => {
  it.each([
    { count: 0, reads: [page(0)] },
    { count: 999, reads: [page(0)] },
    { count: 1000, reads: [page(0), page(1000)], why: "a full page asks once more and gets none" },
    { count: 1250, reads: [page(0), page(1000)] },
    { count: 2000, reads: [page(0), page(1000), page(2000)] },
  ])("$count families take $reads.length read(s)", async ({ count, reads }) => {
    const service = serviceWith(families(count));
    const result = await loadMorventFamilies(service.client);
    expect(service.reads()).toEqual(reads);
    expect(result).toEqual({ families: families(count), error: null });
  });

  it("a failed read stops with its message and no partial list", async () => {
    const service = serviceWith(families(1500));
    service.fetch.on("GET", "offset=1000", { status: 500, body: { message: "Datenbank weg", code: "XX000" } });
    const result = await loadMorventFamilies(service.client);
    expect(service.reads()).toEqual([page(0), page(1000)]);
    expect(result).toEqual({ families: [], error: "Datenbank weg" });
  });

  it("the hook reports loading until the families are there", async () => {
    const service = serviceWith(families(3));
    const { result } = renderHook(() => useMorventFamiliesLoader(service.client));
    expect(result.current).toEqual({ families: [], isLoading: true, error: null });
    await waitFor(() => expect(result.current.isLoading).toBe(false));
    expect(result.current).toEqual({ families: families(3), isLoading: false, error: null });
  });

  it("the hook ends loading after a failure too, with the message", async () => {
    const service = serviceWith([]);
    service.fetch.on("GET", "/morvent_families", () => {
      throw new TypeError("Failed to fetch");
    });
    const { result } = renderHook(() => useMorventFamiliesLoader(service.client));
    await waitFor(() => expect(result.current.isLoading).toBe(false));
    expect(result.current).toEqual({ families: [], isLoading: false, error: "TypeError: Failed to fetch" });
  });
});
