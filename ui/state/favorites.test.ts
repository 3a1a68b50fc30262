// The favourites store with a scripted backend client and a real recipe
// store beside it: loading, the optimistic toggle with its rollbacks, and
// the emptying on sign-out.
import { beforeEach, describe, expect, it, vi } from "vitest";
import { create } from "zustand";
import type { User } from "@ui/backend/records";
import { RecipeListSelect } from "@ui/backend/selects";
import { createFavoritesStore, ID_LIST_BUDGET, idBatches, resetFavoritesOnSignOut, type FavoritesStoreHook } from "./favorites";
import { createRecipeStore, type RecipeStoreHook, type RecipeSummary } from "./recipes";
import { createFakeClient, deferred, listEntry, member, refusal, settle, type FakeClient } from "./testing";

vi.mock("@ui/backend/instance", () => ({ backend: {} }));

const ANNA = member("u-anna");
let user: User | null;
let fake: FakeClient;
let recipes: RecipeStoreHook;
let store: FavoritesStoreHook;

function summary(id: string, count: number): RecipeSummary {
  return listEntry(id, { title: id, recipe_favorite_counts: [{ count }], favorites_count: count });
}

beforeEach(() => {
  user = ANNA;
  fake = createFakeClient();
  recipes = createRecipeStore(fake.client, () => user);
  store = createFavoritesStore(fake.client, () => user, () => recipes.getState());
  recipes.setState({ recipes: [summary("r1", 1), summary("r2", 0), summary("r3", 5)] });
});

const ids = () => [...store.getState().favoriteRecipeIds].sort();
const listed = () => store.getState().favoriteRecipes.map((r) => r.id);
const count = (id: string) => recipes.getState().recipes.find((r) => r.id === id)!.favorites_count;

describe("fetchFavoriteRecipes", () => {
  it("reads the member's marks, then those recipes newest first with their counts", async () => {
    const marks = deferred();
    fake.on({ kind: "select", target: "favorites" }, () => marks.promise);
    fake.on({ kind: "select", target: "recipes" }, { data: [{ ...summary("r3", 5), favorites_count: undefined }, summary("r1", 1)], error: null });
    const loading = store.getState().fetchFavoriteRecipes();
    expect(store.getState().isLoading).toBe(true);
    marks.resolve({ data: [{ recipe_id: "r1" }, { recipe_id: "r3" }, { recipe_id: "r1" }], error: null });
    await loading;
    expect(fake.calls[0]).toMatchObject({ columns: "recipe_id", filters: { user_id: "u-anna" } });
    expect(fake.calls[1]).toMatchObject({ columns: RecipeListSelect, filters: { id: ["r1", "r3"] }, order: ["created_at.desc"] });
    expect(ids()).toEqual(["r1", "r3"]);
    expect(store.getState().favoriteRecipes.map((r) => [r.id, r.favorites_count])).toEqual([["r3", 5], ["r1", 1]]);
    expect(store.getState().isLoading).toBe(false);
  });

  it("empties both fields for a member without favourites and asks no second time", async () => {
    store.setState({ favoriteRecipeIds: new Set(["old"]), favoriteRecipes: [summary("old", 1)] });
    fake.on({ kind: "select", target: "favorites" }, { data: [], error: null });
    await store.getState().fetchFavoriteRecipes();
    expect(fake.calls).toHaveLength(1);
    expect(ids()).toEqual([]);
    expect(listed()).toEqual([]);
  });

  it("empties only the list when nobody is signed in", async () => {
    user = null;
    store.setState({ favoriteRecipeIds: new Set(["old"]), favoriteRecipes: [summary("old", 1)] });
    await store.getState().fetchFavoriteRecipes();
    expect(fake.calls).toHaveLength(0);
    expect(ids()).toEqual(["old"]);
    expect(listed()).toEqual([]);
    expect(store.getState().isLoading).toBe(false);
  });

  it("raises a failed read of the marks and keeps both fields", async () => {
    store.setState({ favoriteRecipeIds: new Set(["old"]), favoriteRecipes: [summary("old", 1)] });
    const error = refusal("offline", 0);
    fake.on({ kind: "select", target: "favorites" }, { data: null, error });
    await expect(store.getState().fetchFavoriteRecipes()).rejects.toBe(error);
    expect(ids()).toEqual(["old"]);
    expect(listed()).toEqual(["old"]);
    expect(store.getState().isLoading).toBe(false);
  });

  it("raises a failed read of the recipes with the new ids and the old list", async () => {
    store.setState({ favoriteRecipeIds: new Set(["old"]), favoriteRecipes: [summary("old", 1)] });
    fake.on({ kind: "select", target: "favorites" }, { data: [{ recipe_id: "r2" }], error: null });
    fake.on({ kind: "select", target: "recipes" }, { data: null, error: refusal("boom", 500) });
    await expect(store.getState().fetchFavoriteRecipes()).rejects.toThrow("boom");
    expect(ids()).toEqual(["r2"]);
    expect(listed()).toEqual(["old"]);
    expect(store.getState().isLoading).toBe(false);
  });

  describe("many favourites", () => {
    const uuid = (n: number) => `00000000-0000-4000-8000-${String(n).padStart(12, "0")}`;
        // The list between the parentheses of `id=in.(...)`, as the address carries it.
    const encodedLength = (items: string[]) => new URLSearchParams([["", items.join(",")]]).toString().length - 1;

    it("splits the ids into reads whose encoded list fits the budget, each id once, in order", () => {
      const ids = Array.from({ length: 400 }, (_, n) => uuid(n));
      const batches = idBatches(ids);
      expect(batches.length).toBeGreaterThan(1);
      expect(batches.flat()).toEqual(ids);
      for (const batch of batches) expect(encodedLength(batch)).toBeLessThanOrEqual(ID_LIST_BUDGET);
      expect(idBatches([])).toEqual([]);
      expect(idBatches(["a", "b"])).toEqual([["a", "b"]]);
    });

    it("counts ids that the list quotes at their quoted, encoded length", () => {
      const odd = 'a,(b)"c';
      const batches = idBatches(Array.from({ length: 300 }, (_, n) => `${odd}${n}`), 1000);
      expect(batches.length).toBeGreaterThan(2);
      for (const batch of batches) {
        const quoted = batch.map((id) => `"${id.replace(/[\\"]/g, (c) => `\\${c}`)}"`);
        expect(encodedLength(quoted)).toBeLessThanOrEqual(1000);
      }
    });

    it("reads every share and joins the answers newest first, whatever the zone", async () => {
      const ids = Array.from({ length: 250 }, (_, n) => uuid(n));
      fake.on({ kind: "select", target: "favorites" }, { data: ids.map((recipe_id) => ({ recipe_id })), error: null });
      // Recipe n was created n minutes after 10:00 UTC; answers write times in different zones.
      const created = (n: number) => new Date(Date.UTC(2025, 0, 1, 10, n)).toISOString();
      const inZone = (n: number) => (n % 2 ? created(n) : created(n).replace(".000Z", "").replace(/T(\d{2})/, (_, h) => `T${String(Number(h) + 2).padStart(2, "0")}`) + ".000123+02:00");
      fake.on({ kind: "select", target: "recipes" }, (call) => {
        const asked = (call.filters.id as string[]).map((id) => Number(id.slice(-12)));
        const rows = asked.sort((a, b) => b - a).map((n) => ({ ...summary(uuid(n), n % 3), created_at: inZone(n) }));
        return { data: rows, error: null };
      });
      await store.getState().fetchFavoriteRecipes();
      const reads = fake.callsOf("select", "recipes");
      expect(reads.length).toBeGreaterThan(1);
      expect(reads.flatMap((c) => c.filters.id as string[]).sort()).toEqual([...ids].sort());
      expect(listed()).toEqual([...ids].reverse());
      expect(store.getState().favoriteRecipeIds.size).toBe(250);
    });

    it("fails as a whole when one share is refused, keeping the list it had", async () => {
      store.setState({ favoriteRecipes: [summary("old", 1)] });
      const ids = Array.from({ length: 250 }, (_, n) => uuid(n));
      fake.on({ kind: "select", target: "favorites" }, { data: ids.map((recipe_id) => ({ recipe_id })), error: null });
      let reads = 0;
      fake.on({ kind: "select", target: "recipes" }, () =>
        ++reads === 2 ? { data: null, error: refusal("URI too long", 414) } : { data: [], error: null },
      );
      await expect(store.getState().fetchFavoriteRecipes()).rejects.toThrow("URI too long");
      expect(listed()).toEqual(["old"]);
      expect(store.getState().isLoading).toBe(false);
    });
  });

  it("drops answers that arrive after the member signed out", async () => {
    const marks = deferred();
    fake.on({ kind: "select", target: "favorites" }, () => marks.promise);
    const loading = store.getState().fetchFavoriteRecipes();
    user = null;
    store.getState().reset();
    marks.resolve({ data: [{ recipe_id: "r1" }], error: null });
    await loading;
    expect(ids()).toEqual([]);
    expect(listed()).toEqual([]);
    expect(fake.calls).toHaveLength(1);
  });
});

describe("toggleFavorite", () => {
  it("does nothing when nobody is signed in", async () => {
    user = null;
    await store.getState().toggleFavorite("r1");
    expect(fake.calls).toHaveLength(0);
    expect(ids()).toEqual([]);
    expect(count("r1")).toBe(1);
  });

  it("marks at once: id added, count up, entry with the new count in front, then the row inserted", async () => {
    store.setState({ favoriteRecipeIds: new Set(["r3"]), favoriteRecipes: [summary("r3", 5)] });
    const answer = deferred();
    fake.on({ kind: "insert" }, () => answer.promise);
    const toggling = store.getState().toggleFavorite("r1");
    expect(ids()).toEqual(["r1", "r3"]);
    expect(store.getState().isFavorited("r1")).toBe(true);
    expect(count("r1")).toBe(2);
    expect(store.getState().favoriteRecipes.map((r) => [r.id, r.favorites_count])).toEqual([["r1", 2], ["r3", 5]]);
    answer.resolve({ data: null, error: null });
    await toggling;
    expect(fake.calls[0]).toMatchObject({ kind: "insert", target: "favorites", values: { user_id: "u-anna", recipe_id: "r1" } });
    expect(ids()).toEqual(["r1", "r3"]);
  });

  it("takes a refused mark back: id and entry removed, count restored", async () => {
    store.setState({ favoriteRecipeIds: new Set(["r3"]), favoriteRecipes: [summary("r3", 5)] });
    fake.on({ kind: "insert" }, { data: null, error: refusal("duplicate key", 409) });
    await expect(store.getState().toggleFavorite("r1")).resolves.toBeUndefined();
    expect(ids()).toEqual(["r3"]);
    expect(listed()).toEqual(["r3"]);
    expect(count("r1")).toBe(1);
  });

  it("unmarks at once and deletes the member's row", async () => {
    store.setState({ favoriteRecipeIds: new Set(["r1", "r3"]), favoriteRecipes: [summary("r1", 1), summary("r3", 5)] });
    await store.getState().toggleFavorite("r1");
    expect(fake.calls[0]).toMatchObject({ kind: "delete", target: "favorites", filters: { user_id: "u-anna", recipe_id: "r1" } });
    expect(ids()).toEqual(["r3"]);
    expect(listed()).toEqual(["r3"]);
    expect(count("r1")).toBe(0);
  });

  it("puts a refused unmark's entry back at the end, not at its old place", async () => {
    store.setState({ favoriteRecipeIds: new Set(["r1", "r3"]), favoriteRecipes: [summary("r1", 1), summary("r3", 5)] });
    fake.on({ kind: "delete" }, () => Promise.reject(new Error("offline")));
    await store.getState().toggleFavorite("r1");
    expect(ids()).toEqual(["r1", "r3"]);
    expect(listed()).toEqual(["r3", "r1"]);
    expect(count("r1")).toBe(1);
  });

  it("changes only the ids and counts for a recipe not in the list", async () => {
    await store.getState().toggleFavorite("elsewhere");
    expect(ids()).toEqual(["elsewhere"]);
    expect(listed()).toEqual([]);
    expect(recipes.getState().recipes.map((r) => r.favorites_count)).toEqual([1, 0, 5]);
  });

  it("lets a second toggle act on the first one's state when both succeed", async () => {
    const answers = [deferred(), deferred()];
    fake.on(() => true, () => answers[fake.calls.length - 1]!.promise);
    const first = store.getState().toggleFavorite("r2");
    const second = store.getState().toggleFavorite("r2");
    await settle();
    expect(fake.calls.map((c) => c.kind)).toEqual(["insert", "delete"]);
    expect(ids()).toEqual([]);
    expect(count("r2")).toBe(0);
    answers[1]!.resolve({ data: null, error: null });
    answers[0]!.resolve({ data: null, error: null });
    await Promise.all([first, second]);
    expect(ids()).toEqual([]);
    expect(listed()).toEqual([]);
    expect(count("r2")).toBe(0);
  });

  it("applies each rollback to the state of its moment when the first of two toggles fails", async () => {
    const answers = [deferred(), deferred()];
    fake.on(() => true, () => answers[fake.calls.length - 1]!.promise);
    const first = store.getState().toggleFavorite("r3");
    const second = store.getState().toggleFavorite("r3");
    answers[0]!.resolve({ data: null, error: refusal("refused", 400) });
    await first;
    // The failed mark is undone against the unmarked state: id stays out, count down once more.
    expect(ids()).toEqual([]);
    expect(count("r3")).toBe(4);
    answers[1]!.resolve({ data: null, error: null });
    await second;
    expect(ids()).toEqual([]);
    expect(listed()).toEqual([]);
    expect(count("r3")).toBe(4);
  });

  it("leaves the emptied lists alone when the member signed out before a refusal", async () => {
    store.setState({ favoriteRecipeIds: new Set(["r1"]), favoriteRecipes: [summary("r1", 1)] });
    const answer = deferred();
    fake.on({ kind: "delete" }, () => answer.promise);
    const toggling = store.getState().toggleFavorite("r1");
    user = null;
    store.getState().reset();
    answer.resolve({ data: null, error: refusal("offline", 0) });
    await toggling;
    expect(ids()).toEqual([]);
    expect(listed()).toEqual([]);
    expect(count("r1")).toBe(1);
  });
});

describe("reset and the sign-out watch", () => {
  it("reset empties both fields and leaves isLoading alone", () => {
    store.setState({ favoriteRecipeIds: new Set(["r1"]), favoriteRecipes: [summary("r1", 1)], isLoading: true });
    store.getState().reset();
    expect(store.getState()).toMatchObject({ favoriteRecipes: [], isLoading: true });
    expect(ids()).toEqual([]);
  });

  it.each([
    { name: "someone to no one", from: ANNA, to: null, emptied: true },
    { name: "someone to someone else", from: ANNA, to: member("u-ben"), emptied: false },
    { name: "no one to someone", from: null, to: ANNA, emptied: false },
    { name: "no one to no one", from: null, to: null, emptied: false },
  ])("empties the favourites when the user goes from $name: $emptied", async ({ from, to, emptied }) => {
    const session = create<{ user: User | null; other: number }>()(() => ({ user: from, other: 0 }));
    const stop = resetFavoritesOnSignOut(session, store);
    store.setState({ favoriteRecipeIds: new Set(["r1"]), favoriteRecipes: [summary("r1", 1)] });
    session.setState({ other: 1 });
    session.setState({ user: to });
    await settle();
    expect(listed()).toEqual(emptied ? [] : ["r1"]);
    expect(ids()).toEqual(emptied ? [] : ["r1"]);
    stop();
  });
});
