// The recipe store with a scripted backend client: loading, the photo's life
// through create, update and delete, the favourite counts, the editor-row
// utilities and the categories hook.
import { renderHook, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { User } from "@ui/backend/records";
import { RecipeDetailSelect, RecipeListSelect } from "@ui/backend/selects";
import { parseAmount, toIngredientInputs, toStepInputs } from "@ui/recipe/editor-rows";
import { favoritesCount } from "@ui/recipe/forms";
import { imageStamp } from "@ui/recipe/photo-paths";
import { useCategories } from "./categories";
import { createRecipeStore, type RecipeFormValues, type RecipeStoreHook, type RecipeSummary } from "./recipes";
import { createFakeClient, deferred, listEntry, member, NO_ROW, refusal, settle, type FakeCall, type FakeClient } from "./testing";

vi.mock("@ui/backend/instance", () => ({ backend: {} }));
// What choosing a photo prepares: by default the file itself without a card
// variant (as where the web view has no decoder); a test may set another.
const preparing = vi.hoisted(() => ({ prepare: null as null | ((file: File) => Promise<{ photo: File; card: Blob | null }>) }));
vi.mock("@ui/recipe/photo-canvas", () => ({
  preparePhoto: (file: File) => (preparing.prepare ? preparing.prepare(file) : Promise.resolve({ photo: file, card: null })),
}));
afterEach(() => {
  preparing.prepare = null;
});

const ANNA = member("u-anna");
let user: User | null;
let fake: FakeClient;
let store: RecipeStoreHook;

beforeEach(() => {
  user = ANNA;
  fake = createFakeClient();
  store = createRecipeStore(fake.client, () => user);
});

afterEach(() => vi.restoreAllMocks());

function listRow(id: string, count?: number): Omit<RecipeSummary, "favorites_count"> {
  const { favorites_count: _, ...row } = listEntry(id, { servings: 4, recipe_favorite_counts: count === undefined ? [] : [{ count }] });
  return row;
}

function summary(id: string, count: number): RecipeSummary {
  return { ...listRow(id, count), favorites_count: count };
}

function values(changes: Partial<RecipeFormValues> = {}): RecipeFormValues {
  return {
    title: "Linsensuppe",
    description: "",
    imageFile: null,
    prep_time_minutes: null,
    servings: 4,
    category_id: null,
    tags: [],
    utensils: [],
    ingredients: [{ amount: "200", unit: "g", name: "Linsen" }],
    steps: [{ instruction: "Kochen" }],
    ...changes,
  };
}

const photo = () => new File([new Uint8Array([1])], "Foto.JPG", { type: "image/jpeg" });
const kinds = () => fake.calls.map((c) => `${c.kind} ${c.target}`);

describe("utilities", () => {
  it.each([
    { counts: undefined, count: 0 },
    { counts: null, count: 0 },
    { counts: [], count: 0 },
    { counts: [{ count: 3 }], count: 3 },
    { counts: [{ count: 2 }, { count: 5 }], count: 2 },
  ])("favoritesCount of $counts is $count", ({ counts, count }) => {
    expect(favoritesCount({ recipe_favorite_counts: counts })).toBe(count);
  });

  it.each([
    ["", null],
    ["1.5", 1.5],
    [".5", 0.5],
    ["2 Stück", 2],
    ["0", 0],
    ["etwa 2", null],
    ["  3", 3],
    ["-1.5", -1.5],
    ["+2", 2],
    ["1e3", 1000],
    ["2e", 2],
    ["1.2.3", 1.2],
    ["0x10", 0],
    ["1e400", null],
    ["Infinity", null],
    [" ", null],
    ["1.234,5", 1.234],
    // The decimal comma.
    ["1,5", 1.5],
    ["2,5 kg", 2.5],
    [",5", 0.5],
    ["-1,5", -1.5],
    ["1,", 1],
    ["1,2,3", 1.2],
    ["2,5e1", 25],
    // Fractions and fraction characters, alone and after a whole number.
    ["1/2", 0.5],
    ["3/4 Tasse", 0.75],
    ["1\u20442", 0.5],
    ["½", 0.5],
    ["¼", 0.25],
    ["¾", 0.75],
    ["⅓", 1 / 3],
    ["⅔", 2 / 3],
    ["⅛", 0.125],
    ["1 ½", 1.5],
    ["1½", 1.5],
    ["2 1/2 EL", 2.5],
    ["1\u00a01/2", 1.5],
    ["-½", -0.5],
    ["-1 1/2", -1.5],
    // No fraction there: the decimal number is read as before.
    ["1/0", 1],
    ["1 1/0", 1],
    ["1 2", 1],
    ["1.5/2", 1.5],
    ["1 Stück ½", 1],
    ["/2", null],
  ] as const)("parseAmount(%j) is %j", (text, amount) => {
    expect(parseAmount(text)).toBe(amount);
  });

  it("maps ingredient rows in order: amounts read, empty and no-unit units null, names untouched", () => {
    expect(
      toIngredientInputs([
        { amount: "1,5", unit: "EL", name: " Öl " },
        { amount: "", unit: "", name: "Salz" },
        { amount: "etwa 2", unit: "__none__", name: "Zwiebeln" },
      ]),
    ).toEqual([
      { amount: 1.5, unit: "EL", name: " Öl ", sort_order: 0 },
      { amount: null, unit: null, name: "Salz", sort_order: 1 },
      { amount: null, unit: null, name: "Zwiebeln", sort_order: 2 },
    ]);
  });

  it("numbers step rows from 0 and keeps their text", () => {
    expect(toStepInputs([{ instruction: " a " }, { instruction: "b" }])).toEqual([
      { instruction: " a ", sort_order: 0 },
      { instruction: "b", sort_order: 1 },
    ]);
  });

  it("stamps photos with the time and up to 9 base-36 characters", () => {
    expect(imageStamp(1_700_000_000_123, 0.5)).toBe("1700000000123-i");
    expect(imageStamp(5, 0.123456789)).toMatch(/^5-[0-9a-z]{1,9}$/);
    expect(imageStamp(5, 0.123456789).length).toBeLessThanOrEqual(2 + 9);
    expect(imageStamp()).toMatch(/^\d{13}-[0-9a-z]{0,9}$/);
  });
});

describe("uploadImage", () => {
  it("stores the photo under <user>/<stamp>.<ext> in recipe-images without overwriting", async () => {
    const path = await store.getState().uploadImage(photo());
    expect(path).toMatch(/^u-anna\/\d+-[0-9a-z]{0,9}\.jpg$/);
    expect(fake.calls[0]).toMatchObject({ kind: "upload", target: "recipe-images", path, options: { upsert: false, contentType: "image/jpeg" } });
  });

  it("stores the prepared photo and beside it its card variant", async () => {
    const drawn = new File([new Uint8Array([9, 9])], "Foto.jpg", { type: "image/jpeg" });
    const card = new Blob([new Uint8Array([7])], { type: "image/webp" });
    preparing.prepare = async () => ({ photo: drawn, card });
    const path = await store.getState().uploadImage(new File([new Uint8Array([1])], "Foto.PNG", { type: "image/png" }));
    expect(path).toMatch(/^u-anna\/\d+-[0-9a-z]{0,9}\.jpg$/);
    const [first, second] = fake.callsOf("upload");
    expect(first).toMatchObject({ path, file: drawn, options: { upsert: false, contentType: "image/jpeg" } });
    expect(second).toMatchObject({ target: "recipe-images", path: path.replace(/\.jpg$/, ".card.webp"), options: { upsert: false, contentType: "image/webp" } });
    expect([(second!.file as File).name, (second!.file as File).type, second!.file!.size]).toEqual([path.slice(7).replace(/\.jpg$/, ".card.webp"), "image/webp", 1]);
  });

  it("keeps the photo when its card variant is refused, with a warning", async () => {
    preparing.prepare = async (file) => ({ photo: file, card: new Blob(["c"], { type: "image/webp" }) });
    fake.on((call) => call.kind === "upload" && call.path!.endsWith(".card.webp"), { data: null, error: refusal("nope") });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const path = await store.getState().uploadImage(photo());
    expect(path).toMatch(/\.jpg$/);
    expect(warn).toHaveBeenCalledWith("Failed to upload the photo's card variant:", "nope");
    warn.mockRestore();
  });

  it("uploads nothing for a file the web view cannot read", async () => {
    preparing.prepare = async () => {
      throw new Error("The picture Foto.JPG could not be read");
    };
    await expect(store.getState().uploadImage(photo())).rejects.toThrow("could not be read");
    expect(fake.calls).toHaveLength(0);
  });

  it("refuses without a signed-in member", async () => {
    user = null;
    await expect(store.getState().uploadImage(photo())).rejects.toThrow("Nicht angemeldet");
    expect(fake.calls).toHaveLength(0);
  });
});

describe("fetchRecipes", () => {
  it("a read ahead of the screen is the one the next call waits for; the call after that reads again", async () => {
    const answer = deferred();
    fake.on({ kind: "select", target: "recipes" }, () => answer.promise);
    const ahead = store.getState().fetchRecipes({ ahead: true });
    const screen = store.getState().fetchRecipes();
    await settle();
    expect(fake.callsOf("select", "recipes")).toHaveLength(1);
    answer.resolve({ data: [listRow("a")], error: null });
    await Promise.all([ahead, screen]);
    expect(store.getState().recipes.map((r) => r.id)).toEqual(["a"]);
    fake.on({ kind: "select", target: "recipes" }, { data: [listRow("b"), listRow("a")], error: null });
    await store.getState().fetchRecipes();
    expect(fake.callsOf("select", "recipes")).toHaveLength(2);
    expect(store.getState().recipes.map((r) => r.id)).toEqual(["b", "a"]);
  });

  it("a failed read ahead fails the call that waits for it", async () => {
    fake.on({ kind: "select", target: "recipes" }, { data: null, error: refusal("down", 503) });
    void store.getState().fetchRecipes({ ahead: true });
    await expect(store.getState().fetchRecipes()).rejects.toMatchObject({ status: 503 });
  });

  it("replaces the list with all recipes, newest first, each with its count", async () => {
    store.setState({ recipes: [summary("old", 1)] });
    const answer = deferred();
    fake.on({ kind: "select", target: "recipes" }, () => answer.promise);
    const loading = store.getState().fetchRecipes();
    expect(store.getState().isLoading).toBe(true);
    answer.resolve({ data: [listRow("b", 2), { ...listRow("a"), recipe_favorite_counts: undefined }], error: null });
    await loading;
    expect(fake.calls[0]).toMatchObject({ columns: RecipeListSelect, order: ["created_at.desc"], filters: {}, rows: "many" });
    expect(store.getState().recipes.map((r) => [r.id, r.favorites_count])).toEqual([["b", 2], ["a", 0]]);
    expect(store.getState().isLoading).toBe(false);
  });

  it("raises an error and keeps the list", async () => {
    store.setState({ recipes: [summary("old", 1)] });
    const error = refusal("offline", 0);
    fake.on({ kind: "select" }, { data: null, error });
    await expect(store.getState().fetchRecipes()).rejects.toBe(error);
    expect(store.getState()).toMatchObject({ isLoading: false, recipes: [summary("old", 1)] });
  });

  it("stays loading until the last of two overlapping loads ends, and the later answer wins", async () => {
    const first = deferred();
    const second = deferred();
    const answers = [first, second];
    fake.on({ kind: "select" }, () => answers.shift()!.promise);
    const a = store.getState().fetchRecipes();
    const b = store.getState().fetchRecipes();
    first.resolve({ data: [listRow("a")], error: null });
    await a;
    expect(store.getState().isLoading).toBe(true);
    second.resolve({ data: [listRow("b")], error: null });
    await b;
    expect(store.getState()).toMatchObject({ isLoading: false, recipes: [{ id: "b" }] });
  });
});

describe("fetchRecipe", () => {
  const detail = {
    ...listRow("r1", 4),
    category_id: null,
    author_id: "u-anna",
    updated_at: null,
    ingredients: [2, 0, 1].map((n) => ({ id: `i${n}`, recipe_id: "r1", amount: n, unit: null, name: `Zutat ${n}`, sort_order: n })),
    steps: [1, 0].map((n) => ({ id: `s${n}`, recipe_id: "r1", instruction: `Schritt ${n}`, sort_order: n })),
    tags: [{ id: "t2", recipe_id: "r1", tag: "b" }, { id: "t1", recipe_id: "r1", tag: "a" }],
    utensils: [],
  };

  it("gives the recipe with sorted rows, its count and the member's mark, and changes no field", async () => {
    fake.on({ kind: "select", target: "recipes" }, { data: detail, error: null });
    fake.on({ kind: "select", target: "favorites" }, { data: { id: "f1" }, error: null });
    const recipe = await store.getState().fetchRecipe("r1");
    expect(recipe!.ingredients.map((i) => i.sort_order)).toEqual([0, 1, 2]);
    expect(recipe!.steps.map((s) => s.sort_order)).toEqual([0, 1]);
    expect(recipe!.tags.map((t) => t.tag)).toEqual(["b", "a"]);
    expect(recipe).toMatchObject({ favorites_count: 4, is_favorited: true });
    expect(fake.calls[0]).toMatchObject({ columns: RecipeDetailSelect, filters: { id: "r1" }, rows: "one" });
    expect(fake.calls[1]).toMatchObject({ columns: "id", filters: { user_id: "u-anna", recipe_id: "r1" }, rows: "optional" });
    expect(store.getState()).toMatchObject({ recipes: [], isLoading: false });
  });

  it.each([
    { name: "no row", answer: { data: null, error: null }, marked: false },
    { name: "an error", answer: { data: null, error: refusal("PGRST116 several", 406, "PGRST116") }, marked: false },
  ])("is not marked after $name of the favourite check", async ({ answer, marked }) => {
    fake.on({ kind: "select", target: "recipes" }, { data: detail, error: null });
    fake.on({ kind: "select", target: "favorites" }, answer);
    expect((await store.getState().fetchRecipe("r1"))!.is_favorited).toBe(marked);
  });

  it("asks nobody about favourites when signed out", async () => {
    user = null;
    fake.on({ kind: "select", target: "recipes" }, { data: detail, error: null });
    expect((await store.getState().fetchRecipe("r1"))!.is_favorited).toBe(false);
    expect(kinds()).toEqual(["select recipes"]);
  });

  it.each([
    { name: "no row", answer: () => ({ data: null, error: NO_ROW() }) },
    { name: "a network failure", answer: () => ({ data: null, error: refusal("offline", 0) }) },
    { name: "a thrown failure", answer: () => Promise.reject(new Error("boom")) },
  ])("gives null after $name", async ({ answer }) => {
    fake.on({ kind: "select", target: "recipes" }, answer);
    await expect(store.getState().fetchRecipe("nope")).resolves.toBeNull();
  });
});

describe("createRecipe", () => {
  it("leaves out description, photo, time and category when there are none, and sends empty lists", async () => {
    fake.on({ kind: "rpc" }, { data: "new-id", error: null });
    await expect(store.getState().createRecipe(values())).resolves.toBe("new-id");
    expect(fake.calls).toHaveLength(1);
    expect(fake.calls[0]).toMatchObject({ kind: "rpc", target: "create_recipe_with_related" });
    expect(fake.calls[0]!.values).toEqual({
      p_title: "Linsensuppe",
      p_servings: 4,
      p_ingredients: [{ amount: 200, unit: "g", name: "Linsen", sort_order: 0 }],
      p_steps: [{ instruction: "Kochen", sort_order: 0 }],
      p_tags: [],
      p_utensils: [],
    });
  });

  it("uploads the photo first and passes every given value", async () => {
    fake.on({ kind: "rpc" }, { data: "new-id", error: null });
    await store.getState().createRecipe(
      values({ description: "Warm", imageFile: photo(), prep_time_minutes: 30, category_id: "c-1", tags: ["scharf", "schnell"], utensils: ["Topf"] }),
    );
    expect(kinds()).toEqual(["upload recipe-images", "rpc create_recipe_with_related"]);
    expect(fake.calls[1]!.values).toMatchObject({
      p_description: "Warm",
      p_image_path: fake.calls[0]!.path,
      p_prep_time_minutes: 30,
      p_category_id: "c-1",
      p_tags: [{ tag: "scharf" }, { tag: "schnell" }],
      p_utensils: [{ name: "Topf" }],
    });
  });

  it("sends the allergens and the vegan mark when given", async () => {
    fake.on({ kind: "rpc" }, { data: "new-id", error: null });
    await store.getState().createRecipe(values({ allergens: ["gluten", "sesame"], is_vegan: true }));
    expect(fake.calls[0]!.values).toMatchObject({ p_allergens: ["gluten", "sesame"], p_is_vegan: true });
  });

  it("is submitting while it runs", async () => {
    const answer = deferred();
    fake.on({ kind: "rpc" }, () => answer.promise);
    const running = store.getState().createRecipe(values());
    expect(store.getState().isSubmitting).toBe(true);
    answer.resolve({ data: "x", error: null });
    await running;
    expect(store.getState().isSubmitting).toBe(false);
  });

  it.each([
    { name: "nobody signed in", setup: () => void (user = null), file: null, message: "Nicht angemeldet", sent: [] as string[] },
    {
      name: "a photo of another type",
      setup: () => {},
      file: new File(["x"], "a.heic", { type: "image/heic" }),
      message: "Unsupported file type: image/heic",
      sent: [] as string[],
    },
    {
      name: "an empty answer",
      setup: () => fake.on({ kind: "rpc" }, { data: null, error: null }),
      file: null,
      message: "Rezept konnte nicht erstellt werden",
      sent: ["rpc create_recipe_with_related"],
    },
    {
      name: "a refusal of the function",
      setup: () => fake.on({ kind: "rpc" }, { data: null, error: refusal("new row violates check", 400) }),
      file: photo(),
      message: "new row violates check",
      sent: ["upload recipe-images", "rpc create_recipe_with_related"],
    },
  ])("fails with $name", async ({ setup, file, message, sent }) => {
    setup();
    await expect(store.getState().createRecipe(values({ imageFile: file }))).rejects.toThrow(message);
    expect(kinds()).toEqual(sent);
    expect(store.getState().isSubmitting).toBe(false);
  });
});

describe("updateRecipe", () => {
  function previousImage(path: string | null) {
    fake.on({ kind: "select", target: "recipes" }, { data: { image_path: path }, error: null });
  }
  const update = () => fake.callsOf("update", "recipes");

  it("writes the previous photo back without a new one, an empty description as null, then the lists", async () => {
    previousImage("u-anna/alt.jpg");
    await store.getState().updateRecipe("r1", values({ description: "", category_id: null, tags: ["a"], utensils: ["Pfanne"] }));
    expect(kinds()).toEqual(["select recipes", "update recipes", "rpc update_recipe_related"]);
    expect(fake.calls[0]).toMatchObject({ columns: "image_path", filters: { id: "r1" }, rows: "one" });
    expect(update()[0]!.filters).toEqual({ id: "r1" });
    expect(update()[0]!.values).toEqual({
      title: "Linsensuppe",
      description: null,
      image_path: "u-anna/alt.jpg",
      prep_time_minutes: null,
      servings: 4,
      category_id: null,
      updated_at: expect.stringMatching(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/),
    });
    expect(fake.calls[2]!.values).toEqual({
      p_recipe_id: "r1",
      p_ingredients: [{ amount: 200, unit: "g", name: "Linsen", sort_order: 0 }],
      p_steps: [{ instruction: "Kochen", sort_order: 0 }],
      p_tags: [{ tag: "a" }],
      p_utensils: [{ name: "Pfanne" }],
    });
  });

  it.each([
    { name: "writes the marks with the row when given", given: { allergens: ["milk" as const], is_vegan: false }, written: { allergens: ["milk"], is_vegan: false } },
    { name: "writes no marks when none are given, so the recipe keeps its own", given: {}, written: {} },
  ])("$name", async ({ given, written }) => {
    previousImage(null);
    await store.getState().updateRecipe("r1", values(given));
    const row = update()[0]!.values as Record<string, unknown>;
    expect({ allergens: row.allergens, is_vegan: row.is_vegan }).toEqual({ allergens: undefined, is_vegan: undefined, ...written });
  });

  it("treats a missing row as no previous photo", async () => {
    fake.on({ kind: "select", target: "recipes" }, { data: null, error: NO_ROW() });
    await store.getState().updateRecipe("r1", values());
    expect(update()[0]!.values).toMatchObject({ image_path: null });
  });

  it("does not overwrite the photo when its path could not be read", async () => {
    fake.on({ kind: "select", target: "recipes" }, { data: null, error: refusal("offline", 0) });
    await store.getState().updateRecipe("r1", values());
    expect(update()[0]!.values).not.toHaveProperty("image_path");
  });

  it("replaces the photo and removes the old one only after row and lists are written", async () => {
    previousImage("u-anna/alt.jpg");
    await store.getState().updateRecipe("r1", values({ imageFile: photo() }));
    await settle();
    const newPath = fake.callsOf("upload")[0]!.path;
    expect(newPath).toMatch(/^u-anna\/\d+-[0-9a-z]*\.jpg$/);
    expect(update()[0]!.values).toMatchObject({ image_path: newPath });
    expect(kinds()).toEqual(["select recipes", "upload recipe-images", "update recipes", "rpc update_recipe_related", "remove recipe-images"]);
    expect(fake.callsOf("remove")[0]!.paths).toEqual(["u-anna/alt.jpg", "u-anna/alt.card.webp"]);
  });

  it("does not wait for the old photo's removal and only warns when it fails", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    previousImage("u-anna/alt.jpg");
    const removal = deferred();
    fake.on({ kind: "remove" }, () => removal.promise);
    await store.getState().updateRecipe("r1", values({ imageFile: photo() }));
    expect(store.getState().isSubmitting).toBe(false);
    removal.resolve({ data: null, error: refusal("Object not found", 404) });
    await settle();
    expect(warn).toHaveBeenCalledWith("Failed to cleanup old recipe image:", "Object not found");
  });

  it("removes nothing when the recipe had no photo", async () => {
    previousImage(null);
    await store.getState().updateRecipe("r1", values({ imageFile: photo() }));
    await settle();
    expect(fake.callsOf("remove")).toHaveLength(0);
  });

  it("removes the new photo again when the row update is refused, and keeps the old one", async () => {
    previousImage("u-anna/alt.jpg");
    const error = refusal("violates check constraint", 400, "23514");
    fake.on({ kind: "update" }, { data: null, error });
    await expect(store.getState().updateRecipe("r1", values({ imageFile: photo(), servings: 0 }))).rejects.toBe(error);
    await settle();
    const newPath = fake.callsOf("upload")[0]!.path;
    expect(kinds()).toEqual(["select recipes", "upload recipe-images", "update recipes", "remove recipe-images"]);
    expect(fake.callsOf("remove")[0]!.paths).toEqual([newPath, newPath!.replace(/\.jpg$/, ".card.webp")]);
    expect(store.getState().isSubmitting).toBe(false);
  });

  it("keeps the new photo when the row update got no answer, since the row may name it", async () => {
    previousImage("u-anna/alt.jpg");
    const error = refusal("TypeError: Failed to fetch", 0);
    fake.on({ kind: "update" }, { data: null, error });
    await expect(store.getState().updateRecipe("r1", values({ imageFile: photo() }))).rejects.toBe(error);
    await settle();
    expect(fake.callsOf("remove")).toHaveLength(0);
  });

  it("points the row back at the old photo and removes the new one when the lists are refused", async () => {
    previousImage("u-anna/alt.jpg");
    const error = refusal("violates check constraint", 400);
    fake.on({ kind: "rpc" }, { data: null, error });
    await expect(store.getState().updateRecipe("r1", values({ imageFile: photo() }))).rejects.toBe(error);
    await settle();
    const newPath = fake.callsOf("upload")[0]!.path;
    expect(kinds()).toEqual(["select recipes", "upload recipe-images", "update recipes", "rpc update_recipe_related", "update recipes", "remove recipe-images"]);
    expect(update()[1]).toMatchObject({ values: { image_path: "u-anna/alt.jpg" }, filters: { id: "r1" } });
    expect(fake.callsOf("remove")[0]!.paths).toEqual([newPath, newPath!.replace(/\.jpg$/, ".card.webp")]);
  });

  it("keeps the new photo when the row cannot be pointed back", async () => {
    previousImage("u-anna/alt.jpg");
    const error = refusal("refused", 400);
    fake.on({ kind: "rpc" }, { data: null, error });
    fake.on((c: FakeCall) => c.kind === "update" && Object.keys(c.values as object).length === 1, { data: null, error: refusal("offline", 0) });
    await expect(store.getState().updateRecipe("r1", values({ imageFile: photo() }))).rejects.toBe(error);
    await settle();
    expect(fake.callsOf("remove")).toHaveLength(0);
  });

  it("fails a refused photo before anything is written", async () => {
    previousImage("u-anna/alt.jpg");
    fake.on({ kind: "upload" }, { data: null, error: refusal("too large", 413) });
    await expect(store.getState().updateRecipe("r1", values({ imageFile: photo() }))).rejects.toThrow("too large");
    expect(kinds()).toEqual(["select recipes", "upload recipe-images"]);
  });

  it("refuses without a signed-in member", async () => {
    user = null;
    await expect(store.getState().updateRecipe("r1", values())).rejects.toThrow("Nicht angemeldet");
    expect(fake.calls).toHaveLength(0);
    expect(store.getState().isSubmitting).toBe(false);
  });
});

describe("deleteRecipe", () => {
  beforeEach(() => store.setState({ recipes: [summary("r1", 0), summary("r2", 1)] }));

  it("deletes the row, waits for the photo's removal and drops the entry", async () => {
    fake.on({ kind: "select" }, { data: { image_path: "u-anna/foto.jpg" }, error: null });
    const removal = deferred();
    fake.on({ kind: "remove" }, () => removal.promise);
    let done = false;
    const running = store.getState().deleteRecipe("r1").then(() => (done = true));
    await settle();
    expect(done).toBe(false);
    removal.resolve({ data: null, error: refusal("gone", 404) });
    await running;
    expect(kinds()).toEqual(["select recipes", "delete recipes", "remove recipe-images"]);
    expect(fake.callsOf("delete")[0]!.filters).toEqual({ id: "r1" });
    expect(fake.callsOf("remove")[0]!.paths).toEqual(["u-anna/foto.jpg", "u-anna/foto.card.webp"]);
    expect(store.getState().recipes.map((r) => r.id)).toEqual(["r2"]);
  });

  it("asks nothing of the bucket for a recipe without photo", async () => {
    fake.on({ kind: "select" }, { data: { image_path: null }, error: null });
    await store.getState().deleteRecipe("r1");
    expect(kinds()).toEqual(["select recipes", "delete recipes"]);
  });

  it.each([
    { name: "reading the photo", kind: "select" as const, sent: ["select recipes"] },
    { name: "deleting the row", kind: "delete" as const, sent: ["select recipes", "delete recipes"] },
  ])("raises a failure of $name and keeps the list", async ({ kind, sent }) => {
    fake.on({ kind: "select" }, { data: { image_path: "p.jpg" }, error: null });
    const error = refusal("denied", 403);
    fake.on({ kind }, { data: null, error });
    await expect(store.getState().deleteRecipe("r1")).rejects.toBe(error);
    expect(kinds()).toEqual(sent);
    expect(store.getState().recipes).toHaveLength(2);
  });

  it("refuses without a signed-in member", async () => {
    user = null;
    await expect(store.getState().deleteRecipe("r1")).rejects.toThrow("Nicht angemeldet");
    expect(fake.calls).toHaveLength(0);
  });
});

describe("updateFavoritesCount", () => {
  it.each([
    { count: 0, change: -1, result: 0 },
    { count: 0, change: 1, result: 1 },
    { count: 5, change: -1, result: 4 },
  ])("$count with $change gives $result, other entries untouched", ({ count, change, result }) => {
    store.setState({ recipes: [summary("r1", count), summary("r2", 7)] });
    store.getState().updateFavoritesCount("r1", change);
    expect(store.getState().recipes.map((r) => r.favorites_count)).toEqual([result, 7]);
  });
});

describe("useCategories", () => {
  it("loads the categories in order once and stops loading", async () => {
    const rows = [{ id: "c1", name: "Suppen", sort_order: 1 }];
    fake.on({ kind: "select", target: "categories" }, { data: rows, error: null });
    const { result } = renderHook(() => useCategories(fake.client));
    expect(result.current).toEqual({ categories: [], isLoading: true, error: null });
    await waitFor(() => expect(result.current.isLoading).toBe(false));
    expect(result.current).toEqual({ categories: rows, isLoading: false, error: null });
    expect(fake.calls).toEqual([expect.objectContaining({ columns: "*", order: ["sort_order.asc"] })]);
  });

  it.each([
    { name: "an error answer", answer: () => ({ data: null, error: refusal("permission denied", 401) }), error: "permission denied" },
    { name: "a thrown failure", answer: () => Promise.reject(new Error("kaputt")), error: "kaputt" },
    { name: "a thrown failure without message", answer: () => Promise.reject(new Error("")), error: "Unknown error" },
  ])("reports $name and keeps the list empty", async ({ answer, error }) => {
    fake.on({ kind: "select", target: "categories" }, answer);
    const { result } = renderHook(() => useCategories(fake.client));
    await waitFor(() => expect(result.current.isLoading).toBe(false));
    expect(result.current).toEqual({ categories: [], isLoading: false, error });
  });
});
