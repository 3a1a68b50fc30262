// Reading without a network, from the stores' side: the connection state and
// its signals, reads given up when the connection is lost, the stores
// answering from the copy when no answer comes (and not when the service
// refuses), the cooking plan's recipes read from the copy without losing
// the ones it lacks, every write refused offline without a request, and the
// session kept when its renewal finds no network.
import { renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { BackendError } from "@ui/backend/errors";
import type { RecipeDetailRow, RecipeListRow } from "@ui/backend/records";
import { createTestClient } from "@ui/backend/testing";
import { createCommentStore } from "../comments";
import { createFavoritesStore } from "../favorites";
import { createPlanStore } from "../plan";
import { createRecipeStore, type RecipeFormValues } from "../recipes";
import { createSessionStore, INITIALIZE_FALLBACK_MS } from "../session";
import {
  createFakeClient, deferred, detailRow as rowWithIngredients, listEntry, member, refusal, sessionOf, settle, type FakeClient,
} from "../testing";
import {
  createConnectionStore, followNetworkSignals, onReconnect, useReadOnReconnect, type ConnectionStoreHook, type ProbeTimers,
} from "./connection";
import { createOfflineCopy, type OfflineCopy } from "./copy";
import { attempt, OfflineRefusal, type OfflineSupport } from "./reads";
import { memoryCopyStorage } from "./storage";

vi.mock("@ui/backend/instance", () => ({ backend: {} }));

const ANNA = member("u-anna");
const PROFILE = { id: "u-anna", display_name: "Anna", morvent_family_id: null, avatar_path: null, updated_at: null, morvent_family: null };
const unanswered = () => ({ data: null, error: new BackendError({ message: "Failed to fetch", status: 0 }) });

/** A probe timer the test ticks by hand. */
function manualTimers(): ProbeTimers & { tick(): void; running(): number } {
  const handles = new Map<number, () => void>();
  let next = 0;
  return {
    setInterval(fn) {
      handles.set(++next, fn);
      return next;
    },
    clearInterval(handle) {
      handles.delete(handle as number);
    },
    tick: () => handles.forEach((fn) => fn()),
    running: () => handles.size,
  };
}

describe("the connection state", () => {
  it("goes offline on a request without answer, asks the service every tick, and comes back on its first answer", async () => {
    const timers = manualTimers();
    let answers = false;
    const probe = vi.fn(async () => answers);
    const connection = createConnectionStore({ probe, timers });
    const returns = vi.fn();
    onReconnect(connection, returns);

    connection.getState().unreachable();
    connection.getState().unreachable();
    expect(connection.getState().online).toBe(false);
    expect(timers.running()).toBe(1);
    timers.tick();
    await settle();
    expect(probe).toHaveBeenCalledTimes(1);
    expect(connection.getState().online).toBe(false);

    answers = true;
    timers.tick();
    await settle();
    expect(connection.getState().online).toBe(true);
    expect(timers.running()).toBe(0);
    expect(returns).toHaveBeenCalledTimes(1);
  });

  it("follows the web view's offline and online signals", () => {
    const connection = createConnectionStore({ probe: async () => false, timers: manualTimers() });
    const target = new EventTarget();
    const stop = followNetworkSignals(connection, target as unknown as Window);
    target.dispatchEvent(new Event("offline"));
    expect(connection.getState().online).toBe(false);
    target.dispatchEvent(new Event("online"));
    expect(connection.getState().online).toBe(true);
    stop();
    target.dispatchEvent(new Event("offline"));
    expect(connection.getState().online).toBe(true);
  });

  it("reads again on a shown screen at each return, with the latest values, and drops what it asked for before they changed", () => {
    const connection = createConnectionStore({ probe: async () => false, timers: manualTimers() });
    const asked: { id: string; current: () => boolean }[] = [];
    const screen = renderHook(({ id }) => useReadOnReconnect(connection, (current) => asked.push({ id, current }), [id]), {
      initialProps: { id: "r1" },
    });
    const lostAndBack = () => {
      connection.getState().unreachable();
      connection.getState().reachable();
    };
    expect(asked).toEqual([]);
    lostAndBack();
    expect(asked.map((a) => [a.id, a.current()])).toEqual([["r1", true]]);

    screen.rerender({ id: "r2" });
    lostAndBack();
    expect(asked.map((a) => [a.id, a.current()])).toEqual([["r1", false], ["r2", true]]);

    screen.unmount();
    lostAndBack();
    expect(asked.map((a) => [a.id, a.current()])).toEqual([["r1", false], ["r2", false]]);
  });

  it("gives up a read still waiting when the connection is lost, and sends none while offline", async () => {
    const connection = createConnectionStore({ probe: async () => false, timers: manualTimers() });
    const support: OfflineSupport = { connection, copy: null };
    const late = deferred<{ data: string; error: null }>();
    const read = vi.fn(() => late.promise);
    const waiting = attempt(support, read);
    connection.getState().unreachable();
    expect((await waiting).error?.status).toBe(0);
    late.resolve({ data: "spät", error: null });

    const none = vi.fn();
    expect((await attempt(support, none)).error?.status).toBe(0);
    expect(none).not.toHaveBeenCalled();
  });
});

// ---- The stores over the copy ----------------------------------------------

let fake: FakeClient;
let connection: ConnectionStoreHook;
let copy: OfflineCopy;
let offline: OfflineSupport;

beforeEach(() => {
  fake = createFakeClient();
  connection = createConnectionStore({ probe: async () => false, timers: manualTimers() });
  copy = createOfflineCopy(memoryCopyStorage(), { fetchPhoto: async () => new Blob(["p"], { type: "image/png" }), console: { warn: () => {} } });
  offline = { connection, copy };
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

function listRow(id: string): RecipeListRow {
  const { favorites_count: _, ...row } = listEntry(id);
  return row;
}

function detailRow(id: string): RecipeDetailRow {
  return { ...listRow(id), category_id: null, author_id: "u-ben", updated_at: null, ingredients: [], steps: [], utensils: [], tags: [] } as unknown as RecipeDetailRow;
}

/** Every read of the fake client from now on gets no answer, as without a network. */
function loseNetwork() {
  fake.on({ kind: "select" }, unanswered);
}

describe("reads without an answer", () => {
  it("the recipe list comes from the copy of the last good read; a refusal by the service is raised as before", async () => {
    const recipes = createRecipeStore(fake.client, () => ANNA, offline);
    fake.on({ kind: "select", target: "recipes" }, { data: [listRow("r1"), listRow("r2")], error: null });
    await recipes.getState().fetchRecipes();
    await copy.idle();

    recipes.setState({ recipes: [] });
    loseNetwork();
    await recipes.getState().fetchRecipes();
    expect(recipes.getState().recipes.map((r) => r.id)).toEqual(["r1", "r2"]);

    recipes.setState({ recipes: [] });
    fake.on({ kind: "select", target: "recipes" }, { data: null, error: refusal("down", 503) });
    await expect(recipes.getState().fetchRecipes()).rejects.toMatchObject({ status: 503 });
    expect(recipes.getState().recipes).toEqual([]);
  });

  it("the list from the copy keeps the recipes' allergens and vegan marks, which the browser filters by", async () => {
    const recipes = createRecipeStore(fake.client, () => ANNA, offline);
    const marked = { ...listRow("r1"), allergens: ["milk", "gluten"], is_vegan: false };
    const vegan = { ...listRow("r2"), allergens: ["sesame"], is_vegan: true };
    fake.on({ kind: "select", target: "recipes" }, { data: [marked, vegan], error: null });
    await recipes.getState().fetchRecipes();
    await copy.idle();

    recipes.setState({ recipes: [] });
    loseNetwork();
    await recipes.getState().fetchRecipes();
    expect(recipes.getState().recipes.map(({ id, allergens, is_vegan }) => ({ id, allergens, is_vegan }))).toEqual([
      { id: "r1", allergens: ["milk", "gluten"], is_vegan: false },
      { id: "r2", allergens: ["sesame"], is_vegan: true },
    ]);
  });

  it("a start shows the kept list at once, not loading any more, and the answer replaces it", async () => {
    const before = createRecipeStore(fake.client, () => ANNA, offline);
    fake.on({ kind: "select", target: "recipes" }, { data: [listRow("r1"), listRow("r2")], error: null });
    await before.getState().fetchRecipes();
    await copy.idle();

    const recipes = createRecipeStore(fake.client, () => ANNA, offline);
    const answer = deferred<{ data: RecipeListRow[]; error: null }>();
    fake.on({ kind: "select", target: "recipes" }, () => answer.promise);
    const reading = recipes.getState().fetchRecipes();
    expect(recipes.getState().isLoading).toBe(true);
    await vi.waitFor(() => expect(recipes.getState().recipes.map((r) => r.id)).toEqual(["r1", "r2"]));
    expect(recipes.getState().isLoading).toBe(false);
    answer.resolve({ data: [listRow("r3"), listRow("r1"), listRow("r2")], error: null });
    await reading;
    expect(recipes.getState().recipes.map((r) => r.id)).toEqual(["r3", "r1", "r2"]);
    expect(recipes.getState().isLoading).toBe(false);

    // With a list shown already, the copy's older list does not come back.
    const again = deferred<{ data: RecipeListRow[]; error: null }>();
    fake.on({ kind: "select", target: "recipes" }, () => again.promise);
    const rereading = recipes.getState().fetchRecipes();
    await settle();
    expect(recipes.getState().recipes.map((r) => r.id)).toEqual(["r3", "r1", "r2"]);
    again.resolve({ data: [listRow("r4")], error: null });
    await rereading;
    expect(recipes.getState().recipes.map((r) => r.id)).toEqual(["r4"]);
  });

  it("a recipe opened before comes from the copy with the member's favourite mark; one never opened is not found", async () => {
    const recipes = createRecipeStore(fake.client, () => ANNA, offline);
    await copy.keepRecipe(detailRow("r1"));
    await copy.keepFavorites("u-anna", ["r1"], [listRow("r1")]);
    loseNetwork();
    expect(await recipes.getState().fetchRecipe("r1")).toMatchObject({ id: "r1", is_favorited: true });
    expect(await recipes.getState().fetchRecipe("r9")).toBeNull();
  });

  it("the favourites and comments come from the copy of the member who read them, not of another", async () => {
    let user = ANNA;
    const recipes = createRecipeStore(fake.client, () => user, offline);
    const favorites = createFavoritesStore(fake.client, () => user, () => recipes.getState(), offline);
    const comments = createCommentStore(fake.client, () => user, offline);
    const comment = { id: "c1", recipe_id: "r1", author_id: "u-ben", content: "Gut", created_at: "2025-01-01T00:00:00Z", author: null };
    fake.on({ kind: "select", target: "favorites" }, { data: [{ recipe_id: "r1" }], error: null });
    fake.on({ kind: "select", target: "recipes" }, { data: [listRow("r1")], error: null });
    fake.on({ kind: "select", target: "comments" }, { data: [comment], error: null });
    await favorites.getState().fetchFavoriteRecipes();
    await comments.getState().fetchComments("r1");
    await copy.idle();

    loseNetwork();
    favorites.getState().reset();
    comments.setState({ comments: [] });
    await favorites.getState().fetchFavoriteRecipes();
    await comments.getState().fetchComments("r1");
    expect([...favorites.getState().favoriteRecipeIds]).toEqual(["r1"]);
    expect(favorites.getState().favoriteRecipes.map((r) => r.id)).toEqual(["r1"]);
    expect(comments.getState().comments).toEqual([comment]);

    user = member("u-ben");
    favorites.getState().reset();
    await expect(favorites.getState().fetchFavoriteRecipes()).rejects.toMatchObject({ status: 0 });
    await expect(comments.getState().fetchComments("r1")).rejects.toMatchObject({ status: 0 });
    expect(favorites.getState().favoriteRecipes).toEqual([]);
  });
});

describe("the cooking plan without an answer", () => {
  const SUPPE = rowWithIngredients("r1", "Linsensuppe", [[500, "g", "Linsen"]], { image_path: "u/suppe.png" });
  const PFANNKUCHEN = rowWithIngredients("r2", "Pfannkuchen", [[250, "g", "Mehl"]]);

  function planned() {
    const saved = new Map<string, string>();
    const plan = createPlanStore(fake.client, () => ({
      getItem: (name) => saved.get(name) ?? null,
      setItem: (name, value) => void saved.set(name, value),
      removeItem: (name) => void saved.delete(name),
    }), offline);
    plan.getState().addRecipe({ id: "r1", title: "Linsensuppe" }, 20);
    plan.getState().addRecipe({ id: "r2", title: "Pfannkuchen" }, 10);
    return plan;
  }

  it("keeps the planned recipes read; without an answer it gives them from the copy and keeps those the copy lacks planned", async () => {
    const plan = planned();
    fake.on({ kind: "select", target: "recipes" }, { data: [SUPPE, PFANNKUCHEN], error: null });
    await plan.getState().loadRecipes();
    await copy.idle();
    expect(await copy.recipe("r1")).toEqual(SUPPE);
    expect(await copy.photo("u/suppe.png")).toBeDefined();
    // A recipe planned later whose details the copy lacks, though the list holds it.
    plan.getState().addRecipe({ id: "r3", title: "Titel im Plan" }, 4);
    await copy.keepRecipeList([{ ...listRow("r3"), title: "Titel der Liste", image_path: "u/r3.png" }]);

    loseNetwork();
    const before = fake.calls.length;
    const load = await plan.getState().loadRecipes();
    expect(load.recipes.map((r) => [r.id, r.ingredients.map((i) => i.name)])).toEqual([["r1", ["Linsen"]], ["r2", ["Mehl"]]]);
    expect(load.removed).toEqual([]);
    expect(load.unavailable).toEqual([{ recipeId: "r3", title: "Titel der Liste", image_path: "u/r3.png" }]);
    expect(plan.getState().entries.map((e) => [e.recipeId, e.servings, e.title])).toEqual([
      ["r1", 20, "Linsensuppe"],
      ["r2", 10, "Pfannkuchen"],
      ["r3", 4, "Titel im Plan"],
    ]);
    expect(fake.calls).toHaveLength(before + 1);
  });

  it("offline, asks nothing and names a recipe neither opened nor listed by the title in the plan; a refusal is still raised", async () => {
    const plan = planned();
    plan.getState().addRecipe({ id: "r3", title: "Titel im Plan" }, 4);
    await copy.keepRecipe(SUPPE);
    connection.getState().unreachable();
    const load = await plan.getState().loadRecipes();
    expect(fake.calls).toEqual([]);
    expect(load.recipes.map((r) => r.id)).toEqual(["r1"]);
    expect(load.unavailable.map((u) => [u.recipeId, u.title, u.image_path])).toEqual([
      ["r2", "Pfannkuchen", null],
      ["r3", "Titel im Plan", null],
    ]);
    expect(plan.getState().entries).toHaveLength(3);

    connection.getState().reachable();
    fake.on({ kind: "select", target: "recipes" }, { data: null, error: refusal("down", 503) });
    await expect(plan.getState().loadRecipes()).rejects.toMatchObject({ status: 503 });
    expect(plan.getState().entries).toHaveLength(3);
  });
});

describe("writes while offline", () => {
  const FORM: RecipeFormValues = {
    title: "Eintopf", description: "", imageFile: null, prep_time_minutes: null, servings: 4, category_id: null,
    tags: [], utensils: [], ingredients: [], steps: [],
  } as unknown as RecipeFormValues;

  it.each([
    ["createRecipe", () => createRecipeStore(fake.client, () => ANNA, offline).getState().createRecipe(FORM)],
    ["updateRecipe", () => createRecipeStore(fake.client, () => ANNA, offline).getState().updateRecipe("r1", FORM)],
    ["deleteRecipe", () => createRecipeStore(fake.client, () => ANNA, offline).getState().deleteRecipe("r1")],
    ["uploadImage", () => createRecipeStore(fake.client, () => ANNA, offline).getState().uploadImage(new File(["x"], "a.png", { type: "image/png" }))],
    ["addComment", () => createCommentStore(fake.client, () => ANNA, offline).getState().addComment("r1", "Hallo")],
    ["deleteComment", () => createCommentStore(fake.client, () => ANNA, offline).getState().deleteComment("c1")],
    ["updateProfile", () => signedInSession().getState().updateProfile({ displayName: "Anna", morventFamilyId: null })],
    ["updatePassword", () => signedInSession().getState().updatePassword("Alt12345", "Neu12345")],
    ["deleteAccount", () => signedInSession().getState().deleteAccount()],
  ] as const)("%s is refused at once with the offline text and sends nothing", async (_name, write) => {
    connection.getState().unreachable();
    await expect(write()).rejects.toBeInstanceOf(OfflineRefusal);
    await expect(write()).rejects.toThrow("Diese Funktion ist offline nicht verfügbar.");
    expect(fake.calls).toEqual([]);
  });

  it("a favourite toggle changes nothing and sends nothing", async () => {
    const recipes = createRecipeStore(fake.client, () => ANNA, offline);
    const favorites = createFavoritesStore(fake.client, () => ANNA, () => recipes.getState(), offline);
    favorites.setState({ favoriteRecipeIds: new Set(["r1"]) });
    connection.getState().unreachable();
    await favorites.getState().toggleFavorite("r1");
    await favorites.getState().toggleFavorite("r2");
    expect([...favorites.getState().favoriteRecipeIds]).toEqual(["r1"]);
    expect(fake.calls).toEqual([]);
  });

  function signedInSession() {
    const session = createSessionStore(fake.client, offline);
    session.setState({ session: sessionOf(ANNA), user: ANNA, profile: PROFILE as never });
    return session;
  }
});

describe("the session without a network", () => {
  const KEY = "sb-testproject-auth-token";
  /** A stored session that is due for renewal at start-up. */
  const due = () => JSON.stringify({ ...sessionOf(ANNA), expires_at: Math.floor(Date.now() / 1000) + 60 });

  it.each([
    { name: "finds no network", answer: () => Promise.reject(new TypeError("Failed to fetch")), kept: true },
    { name: "is refused", answer: () => ({ status: 400, body: { error: "invalid_grant", error_description: "Invalid Refresh Token" } }), kept: false },
  ])("a renewal at start-up that $name keeps the member signed in only without a network", async ({ answer, kept }) => {
    vi.useFakeTimers();
    await copy.keepProfile("u-anna", PROFILE);
    const device = createTestClient({
      storedValues: { [KEY]: due() },
      onReachability: (answered) => (answered ? connection.getState().reachable() : connection.getState().unreachable()),
    });
    device.fetch.on("POST", "/auth/v1/token", answer);
    device.fetch.on("GET", "/rest/v1/profiles", () => Promise.reject(new TypeError("Failed to fetch")));
    const store = createSessionStore(device.client, offline);
    const stop = store.getState().initialize();

    await vi.advanceTimersByTimeAsync(INITIALIZE_FALLBACK_MS + 40_000);
    await copy.idle();
    expect(store.getState().isInitialized).toBe(true);
    if (kept) {
      expect(store.getState()).toMatchObject({ user: ANNA, profile: PROFILE });
      expect(device.storage.getItem(KEY)).not.toBeNull();
      expect(connection.getState().online).toBe(false);
    } else {
      expect(store.getState()).toMatchObject({ session: null, user: null, profile: null });
      expect(device.storage.getItem(KEY)).toBeNull();
    }
    stop();
    device.client.dispose();
  });
});
