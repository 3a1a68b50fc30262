// The offline copy over a storage in memory: what it gives back, the photo
// bounds with their least-recently-used order, the 30-day rule with the
// favourites kept beyond it, the per-member removal, and a failing storage.
import { beforeEach, describe, expect, it, vi } from "vitest";
import { create } from "zustand";
import type { RecipeDetailRow, RecipeListRow, User } from "@ui/backend/records";
import { forgetMemberCopyOnSignOut } from "../session";
import { listEntry, member } from "../testing";
import { createOfflineCopy, KEEP_OPENED_MS, type OfflineCopy } from "./copy";
import { memoryCopyStorage, type CopyStorage, type MemoryCopyStorage } from "./storage";

vi.mock("@ui/backend/instance", () => ({ backend: {} }));

const DAY = 24 * 60 * 60 * 1000;
const LIMIT = 100;

let storage: MemoryCopyStorage;
let copy: OfflineCopy;
let clock: number;
let fetched: string[];
/** Photo sizes by path; a path not listed can't be had. */
let photoSizes: Record<string, number>;

function makeCopy(on: CopyStorage = storage) {
  return createOfflineCopy(on, {
    now: () => clock,
    photoBytesLimit: LIMIT,
    fetchPhoto: async (path) => {
      fetched.push(path);
      const size = photoSizes[path];
      if (size === undefined) throw new Error("404");
      return new Blob([new Uint8Array(size).fill(7)], { type: "image/png" });
    },
    console: { warn: () => {} },
  });
}

beforeEach(() => {
  storage = memoryCopyStorage();
  clock = Date.parse("2025-06-01T12:00:00Z");
  fetched = [];
  photoSizes = { "a.png": 40, "b.png": 40, "c.png": 40, "huge.png": LIMIT + 1 };
  copy = makeCopy();
});

function listRow(id: string, image_path: string | null = null): RecipeListRow {
  const { favorites_count: _, ...row } = listEntry(id, { image_path });
  return row;
}

function detail(id: string, image_path: string | null = null): RecipeDetailRow {
  return { ...listRow(id, image_path), category_id: null, author_id: "u-ben", updated_at: null, ingredients: [], steps: [], utensils: [], tags: [] } as unknown as RecipeDetailRow;
}

/** Opens a recipe at the present time and waits until its photo is in. */
async function open(id: string, photo: string | null = null) {
  await copy.keepRecipe(detail(id, photo));
  await copy.idle();
}

const keptPhotos = async () => (await storage.keys("photo:")).map((key) => key.slice("photo:".length)).sort();

describe("what the copy gives back", () => {
  it("gives back each kept answer as it was kept, and nothing for what was never read", async () => {
    const comment = { id: "c1", recipe_id: "r1", author_id: "u-anna", content: "Lecker", created_at: "2025-01-01T00:00:00Z", author: null };
    const profile = { id: "u-anna", display_name: "Anna", morvent_family_id: null, avatar_path: null, updated_at: null, morvent_family: null };
    await copy.keepRecipeList([listRow("r1"), listRow("r2")]);
    await copy.keepCategories([{ id: "c", name: "Suppen", sort_order: 1 }]);
    await copy.keepRecipe(detail("r1"));
    await copy.keepFavorites("u-anna", ["r2"], [listRow("r2")]);
    await copy.keepComments("u-anna", "r1", [comment]);
    await copy.keepProfile("u-anna", profile);

    expect((await copy.recipeList())?.map((r) => r.id)).toEqual(["r1", "r2"]);
    expect(await copy.categories()).toEqual([{ id: "c", name: "Suppen", sort_order: 1 }]);
    expect(await copy.recipe("r1")).toEqual(detail("r1"));
    expect(await copy.favorites("u-anna")).toEqual({ ids: ["r2"], recipes: [listRow("r2")] });
    expect(await copy.comments("u-anna", "r1")).toEqual([comment]);
    expect(await copy.profile("u-anna")).toEqual(profile);

    expect(await copy.recipe("r9")).toBeUndefined();
    expect(await copy.favorites("u-ben")).toBeUndefined();
    expect(await copy.comments("u-anna", "r2")).toBeUndefined();
  });

  it("keeps the photos of an opened recipe and of the favourites without a card variant, each fetched once", async () => {
    await open("r1", "a.png");
    await copy.keepFavorites("u-anna", ["r2", "r3"], [listRow("r2", "b.png"), listRow("r3", null)]);
    await copy.idle();
    await open("r1", "a.png");
    await copy.keepFavorites("u-anna", ["r2"], [listRow("r2", "b.png")]);
    await copy.idle();
    // The favourite's card variant is asked for once; it is missing, so its photo is kept.
    expect(fetched).toEqual(["a.png", "b.card.webp", "b.png"]);
    const photo = await copy.photo("a.png");
    expect(photo?.type).toBe("image/png");
    expect(new Uint8Array(await photo!.arrayBuffer())).toEqual(new Uint8Array(40).fill(7));
    expect(await copy.photo("never.png")).toBeUndefined();
  });

  it("keeps a favourite's card variant instead of its photo, and an opened recipe's photo", async () => {
    photoSizes["u1/s.card.webp"] = 5;
    photoSizes["u1/s.jpg"] = 50;
    await copy.keepFavorites("u-anna", ["r2"], [listRow("r2", "u1/s.jpg")]);
    await copy.idle();
    expect(await keptPhotos()).toEqual(["u1/s.card.webp"]);
    expect((await copy.photo("u1/s.card.webp"))?.size).toBe(5);
    await open("r2", "u1/s.jpg");
    expect(await keptPhotos()).toEqual(["u1/s.card.webp", "u1/s.jpg"]);
    expect(fetched).toEqual(["u1/s.card.webp", "u1/s.jpg"]);
  });

  it("asks again for a photo that could not be had, the next time it is used", async () => {
    await open("r1", "later.png");
    expect(await keptPhotos()).toEqual([]);
    photoSizes["later.png"] = 10;
    await open("r1", "later.png");
    expect(fetched).toEqual(["later.png", "later.png"]);
    expect(await keptPhotos()).toEqual(["later.png"]);
  });
});

describe("photo bounds", () => {
  it("lets the least recently used photos go first once the limit is passed", async () => {
    await open("r1", "a.png");
    clock += 1000;
    await open("r2", "b.png");
    clock += 1000;
    // Showing a counts as using it, so b is now the least recently used.
    await copy.photo("a.png");
    clock += 1000;
    await open("r3", "c.png");
    expect(await keptPhotos()).toEqual(["a.png", "c.png"]);

    clock += 1000;
    await open("r2", "b.png"); // opened again: fetched anew, and a, used longest ago, goes
    expect(await keptPhotos()).toEqual(["b.png", "c.png"]);
    expect(fetched).toEqual(["a.png", "b.png", "c.png", "b.png"]);
  });

  it("does not keep a photo larger than the whole limit, and keeps the others", async () => {
    await open("r1", "a.png");
    await open("r2", "huge.png");
    expect(await keptPhotos()).toEqual(["a.png"]);
  });
});

describe("the 30-day rule", () => {
  it("drops recipes and photos last used more than 30 days ago when something new is kept, the favourites' excepted", async () => {
    photoSizes = { "a.png": 10, "b.png": 10, "c.png": 10 };
    await open("old", "a.png");
    await open("fav", "b.png");
    await copy.keepFavorites("u-anna", ["fav"], [listRow("fav", "b.png")]);
    await copy.idle();
    clock += KEEP_OPENED_MS - DAY;
    await open("recent", "c.png");
    expect(await copy.recipe("old")).toBeDefined(); // 29 days: still there (and now used again)

    clock += KEEP_OPENED_MS + DAY;
    await open("new");
    expect(await copy.recipe("old")).toBeUndefined();
    expect(await copy.recipe("recent")).toBeUndefined();
    expect(await copy.recipe("fav")).toBeDefined();
    expect(await keptPhotos()).toEqual(["b.png"]);
  });
});

describe("per member", () => {
  async function keepForBoth() {
    for (const id of ["u-anna", "u-ben"]) {
      await copy.keepFavorites(id, ["r1"], [listRow("r1")]);
      await copy.keepComments(id, "r1", []);
      await copy.keepProfile(id, { id, display_name: id, morvent_family_id: null, avatar_path: null, updated_at: null, morvent_family: null });
    }
    await copy.keepRecipeList([listRow("r1")]);
    await copy.keepRecipe(detail("r1"));
  }

  it("removes what was read under a member and nothing else", async () => {
    await keepForBoth();
    await copy.forgetMember("u-anna");
    expect(await storage.keys("member:u-anna:")).toEqual([]);
    expect((await storage.keys("member:u-ben:")).sort()).toEqual(["member:u-ben:comments:r1", "member:u-ben:favorites", "member:u-ben:profile"]);
    expect(await copy.recipeList()).toHaveLength(1);
    expect(await copy.recipe("r1")).toBeDefined();
  });

  it("removes the member's copy when the session goes from that member to none, and not on other changes", async () => {
    await keepForBoth();
    const session = create<{ user: User | null }>()(() => ({ user: member("u-anna") }));
    forgetMemberCopyOnSignOut(session, copy);
    session.setState({ user: { ...member("u-anna"), email: "neu@example.test" } });
    await copy.idle();
    expect(await storage.keys("member:u-anna:")).toHaveLength(3);
    session.setState({ user: null });
    await copy.idle();
    expect(await storage.keys("member:u-anna:")).toEqual([]);
    expect(await storage.keys("member:u-ben:")).toHaveLength(3);
  });

  it("removes a keep asked for before the sign-out, even when it is written after it", async () => {
    const slow = memoryCopyStorage();
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    const put = slow.put.bind(slow);
    slow.put = async (key, value) => {
      if (key.startsWith("member:")) await gate;
      return put(key, value);
    };
    const gated = makeCopy(slow);
    const keeping = gated.keepFavorites("u-anna", ["r1"], [listRow("r1")]);
    const forgetting = gated.forgetMember("u-anna");
    release();
    await Promise.all([keeping, forgetting]);
    expect(await slow.keys("member:")).toEqual([]);
  });
});

describe("a failing storage", () => {
  it("never raises: reads give nothing, keeps are given up with a warning", async () => {
    const broken: CopyStorage = {
      get: () => Promise.reject(new Error("quota")),
      put: () => Promise.reject(new Error("quota")),
      remove: () => Promise.reject(new Error("quota")),
      keys: () => Promise.reject(new Error("quota")),
    };
    const warnings: unknown[] = [];
    const failing = createOfflineCopy(broken, { fetchPhoto: async () => new Blob(["x"]), console: { warn: (...a) => warnings.push(a) } });
    await expect(failing.keepRecipe(detail("r1", "a.png"))).resolves.toBeUndefined();
    await expect(failing.keepRecipeList([listRow("r1")])).resolves.toBeUndefined();
    await expect(failing.forgetMember("u-anna")).resolves.toBeUndefined();
    await expect(failing.recipe("r1")).resolves.toBeUndefined();
    await expect(failing.photo("a.png")).resolves.toBeUndefined();
    await failing.idle();
    expect(warnings.length).toBeGreaterThan(0);
  });
});
