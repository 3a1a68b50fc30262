// Picture helpers: upload naming, refused media types, public addresses.
import { afterEach, describe, expect, it } from "vitest";
import { settings } from "@ui/settings";
import { BackendError } from "./errors";
import { publicAvatarUrl, publicRecipeImageUrl, uploadImageFile } from "./storage";
import { TEST_PROJECT_URL, createTestClient, type TestClient } from "./testing";

let current: TestClient | null = null;
afterEach(() => {
  current?.client.dispose();
  current = null;
});

function client(): TestClient {
  current = createTestClient();
  return current;
}

const image = (name: string, type: string) => new File(["bytes"], name, { type });

describe("uploadImageFile", () => {
  it.each([
    { name: "photo.JPG", type: "image/jpeg", path: "u1/avatar.jpg" },
    { name: "photo", type: "image/jpeg", path: "u1/avatar.jpg" },
    { name: "photo.", type: "image/png", path: "u1/avatar.jpg" },
    { name: "my.holiday.PnG", type: "image/png", path: "u1/avatar.png" },
    { name: "anim.gif", type: "image/gif", path: "u1/avatar.gif" },
    { name: "x.webp", type: "image/webp", path: "u1/avatar.webp" },
  ])("stores $name under the base path plus its extension", async ({ name, type, path }) => {
    const t = client();
    const stored = await uploadImageFile(image(name, type), "avatars", "u1/avatar", true, t.client);
    expect(stored).toBe(path);
    const sent = t.fetch.requests.at(-1)!;
    expect(sent.url).toBe(`${TEST_PROJECT_URL}/storage/v1/object/avatars/${path}`);
    expect(sent.headers["x-upsert"]).toBe("true");
    const part = (sent.body as FormData).get("") as File;
    expect(part.type).toBe(type);
  });

  it.each([
    { type: "image/heic", message: "Unsupported file type: image/heic" },
    { type: "", message: "Unsupported file type: " },
    { type: "image/svg+xml", message: "Unsupported file type: image/svg+xml" },
  ])("refuses the media type '$type' without a request", async ({ type, message }) => {
    const t = client();
    await expect(uploadImageFile(image("photo.jpg", type), "avatars", "u1/avatar", false, t.client)).rejects.toThrow(message);
    expect(t.fetch.requests).toHaveLength(0);
  });

  it("raises the service's error when the upload is refused", async () => {
    const t = client();
    t.fetch.on("POST", "/storage/v1/object/recipe-images", { status: 409, body: { statusCode: "409", error: "Duplicate", message: "The resource already exists" } });
    const failure = await uploadImageFile(image("a.jpg", "image/jpeg"), "recipe-images", "u1/1-abc", false, t.client).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(BackendError);
    expect((failure as BackendError).message).toBe("The resource already exists");
    expect((failure as BackendError).status).toBe(409);
    expect(t.fetch.requests.at(-1)!.headers["x-upsert"]).toBe("false");
  });
});

describe("public URLs", () => {
  const base = `${settings.projectUrl.replace(/\/+$/, "")}/storage/v1/object/public`;
  it.each([
    { fn: publicRecipeImageUrl, path: "u1/1700000000000-abc.jpg", url: `${base}/recipe-images/u1/1700000000000-abc.jpg` },
    { fn: publicAvatarUrl, path: "/u1/avatar.png", url: `${base}/avatars/u1/avatar.png` },
    { fn: publicAvatarUrl, path: "u1/Bild 1 ü.png", url: `${base}/avatars/u1/Bild%201%20%C3%BC.png` },
  ])("$path", ({ fn, path, url }) => {
    expect(fn(path)).toBe(url);
  });

  it("puts a picture's version into the query, so a replaced picture under the same path is fetched anew", () => {
    const at = (version?: string | null) => publicAvatarUrl("u1/avatar.jpg", version);
    expect(at("2026-12-15T10:00:00.000Z")).toBe(`${base}/avatars/u1/avatar.jpg?v=2026-12-15T10%3A00%3A00.000Z`);
    expect(at("2026-12-15T10:05:00.000Z")).not.toBe(at("2026-12-15T10:00:00.000Z"));
    expect(at(null)).toBe(`${base}/avatars/u1/avatar.jpg`);
    expect(at()).toBe(`${base}/avatars/u1/avatar.jpg`);
  });
});
