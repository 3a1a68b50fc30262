// The four stores on the real emulator, each result read back from the
// service with the service key or through the public picture addresses.
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { createMemoryStorage, type MemoryStorage } from "@ui/backend/testing";
import { createCommentStore } from "@ui/state/comments";
import { createFavoritesStore } from "@ui/state/favorites";
import { createRecipeStore, type RecipeFormValues } from "@ui/state/recipes";
import { createSessionStore, type SessionStoreHook } from "@ui/state/session";
import { disposeClients, EMULATOR_URL, INVITATION_CODE, liveClient, STRONG_PASSWORD, TINY_PNG, uniqueEmail, needs, readServiceKey } from "./helpers";

// The stores' application-wide instances are not used here; each test builds
// its own stores on a client of its own.
vi.mock("@ui/backend/instance", () => ({ backend: {} }));

let serviceKey = "";

// ---- Reading the service back ---------------------------------------------------------

async function serviceRead<T = Record<string, unknown>>(table: string, query: string): Promise<T[]> {
  const response = await fetch(`${EMULATOR_URL}/rest/v1/${table}?${query}`, {
    headers: { apikey: serviceKey, Authorization: `Bearer ${serviceKey}` },
  });
  expect(response.status).toBe(200);
  return (await response.json()) as T[];
}

async function serviceWrite<T = Record<string, unknown>>(table: string, rows: unknown[], columns: string): Promise<T[]> {
  const response = await fetch(`${EMULATOR_URL}/rest/v1/${table}?select=${columns}`, {
    method: "POST",
    headers: { apikey: serviceKey, Authorization: `Bearer ${serviceKey}`, "Content-Type": "application/json", Prefer: "return=representation" },
    body: JSON.stringify(rows),
  });
  expect(response.status).toBe(201);
  return (await response.json()) as T[];
}

async function objectBytes(bucket: string, path: string): Promise<Uint8Array | null> {
  const response = await fetch(`${EMULATOR_URL}/storage/v1/object/public/${bucket}/${path}`);
  if (!response.ok) return null;
  return new Uint8Array(await response.arrayBuffer());
}

async function eventually(check: () => Promise<boolean> | boolean, what: string, timeoutMs = 5_000): Promise<void> {
  const end = Date.now() + timeoutMs;
  while (!(await check())) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// ---- One member's stores on a client of their own ----------------------------------------

const stops: (() => void)[] = [];

function storesOn(storage: MemoryStorage = createMemoryStorage()) {
  const { client } = liveClient(EMULATOR_URL, storage);
  const session = createSessionStore(client);
  const currentUser = () => session.getState().user;
  const recipes = createRecipeStore(client, currentUser);
  const favorites = createFavoritesStore(client, currentUser, () => recipes.getState());
  const comments = createCommentStore(client, currentUser);
  stops.push(session.getState().initialize());
  return { client, storage, session, recipes, favorites, comments };
}

type Stores = ReturnType<typeof storesOn>;

async function initialized(session: SessionStoreHook): Promise<void> {
  await eventually(() => session.getState().isInitialized, "initialized");
}

/** Signs a new member up through the session store; the profile is created from the metadata. */
async function newMember(tag: string, displayName = "Store Mitglied"): Promise<Stores & { email: string; id: string }> {
  const stores = storesOn();
  await initialized(stores.session);
  const email = uniqueEmail(tag);
  // As the invitation screen does it: the code found valid is kept for the sign-up.
  if (!(await stores.session.getState().validateInviteCode(INVITATION_CODE))) throw new Error("the invitation code was refused");
  await stores.session.getState().signUp({ email, password: STRONG_PASSWORD, displayName, morventFamilyId: null });
  await eventually(() => stores.session.getState().profile !== null, "the profile");
  return { ...stores, email, id: stores.session.getState().user!.id };
}

function png(name = "Foto.PNG"): File {
  return new File([TINY_PNG], name, { type: "image/png" });
}

function form(changes: Partial<RecipeFormValues> = {}): RecipeFormValues {
  return {
    title: "Integrationssuppe",
    description: "Mit Linsen",
    imageFile: null,
    prep_time_minutes: 25,
    servings: 3,
    category_id: null,
    tags: ["warm"],
    utensils: ["Topf"],
    ingredients: [
      { amount: "200", unit: "g", name: "Linsen" },
      { amount: "1,5", unit: "__none__", name: "Zwiebeln" },
    ],
    steps: [{ instruction: "Alles kochen" }],
    ...changes,
  };
}

/** Records the paths of the photos the recipe store uploads. */
function recordUploads(stores: Stores): string[] {
  const paths: string[] = [];
  const upload = stores.recipes.getState().uploadImage;
  stores.recipes.setState({
    uploadImage: async (file: File) => {
      const path = await upload(file);
      paths.push(path);
      return path;
    },
  });
  return paths;
}

afterAll(() => {
  for (const stop of stops.splice(0)) stop();
  disposeClients();
});

describe("stores on the emulator", () => {
  needs("emulator");
  beforeAll(() => {
    serviceKey = readServiceKey();
  });
  let author: Awaited<ReturnType<typeof newMember>>;
  let recipeId = "";
  let firstPhoto = "";

  beforeAll(async () => {
    author = await newMember("stores");
  });

  it("creates the profile from the sign-up metadata", async () => {
    const [row] = await serviceRead("profiles", `id=eq.${author.id}&select=*`);
    expect(row).toMatchObject({ id: author.id, display_name: "Store Mitglied", morvent_family_id: null });
    expect(author.session.getState().profile).toMatchObject({ id: author.id, display_name: "Store Mitglied", morvent_family: null });
  });

  it("creates a recipe with a photo", async () => {
    const uploads = recordUploads(author);
    recipeId = await author.recipes.getState().createRecipe(form({ imageFile: png() }));
    expect(uploads).toHaveLength(1);
    firstPhoto = uploads[0]!;
    expect(firstPhoto).toMatch(new RegExp(`^${author.id}/\\d+-[0-9a-z]{0,9}\\.png$`));

    const [row] = await serviceRead("recipes", `id=eq.${recipeId}&select=*,ingredients(*),steps(*),recipe_tags(*),recipe_utensils(*)`);
    expect(row).toMatchObject({ title: "Integrationssuppe", description: "Mit Linsen", image_path: firstPhoto, servings: 3, prep_time_minutes: 25, author_id: author.id });
    const ingredients = (row!.ingredients as { name: string; amount: number | null; unit: string | null; sort_order: number }[]).sort((a, b) => a.sort_order - b.sort_order);
    expect(ingredients.map((i) => [i.name, i.amount, i.unit, i.sort_order])).toEqual([
      ["Linsen", 200, "g", 0],
      ["Zwiebeln", 1.5, null, 1],
    ]);
    expect(await objectBytes("recipe-images", firstPhoto)).toEqual(TINY_PNG);

    const full = await author.recipes.getState().fetchRecipe(recipeId);
    expect(full).toMatchObject({ id: recipeId, image_path: firstPhoto, favorites_count: 0, is_favorited: false, author: { display_name: "Store Mitglied" } });
    expect(full!.tags.map((t) => t.tag)).toEqual(["warm"]);
  });

  it("replaces the photo: the new one is served and the old one goes", async () => {
    const uploads = recordUploads(author);
    await author.recipes.getState().updateRecipe(recipeId, form({ title: "Neue Suppe", description: "", imageFile: png("neu.png") }));
    const newPhoto = uploads[0]!;
    const [row] = await serviceRead("recipes", `id=eq.${recipeId}&select=title,description,image_path`);
    expect(row).toEqual({ title: "Neue Suppe", description: null, image_path: newPhoto });
    expect(await objectBytes("recipe-images", newPhoto)).toEqual(TINY_PNG);
    await eventually(async () => (await objectBytes("recipe-images", firstPhoto)) === null, "the old photo's removal");
    firstPhoto = newPhoto;
  });

  it.each([
    { name: "a refused row", changes: { servings: 0 }, title: "Neue Suppe" },
    { name: "refused lists", changes: { title: "Halb gespeichert", ingredients: [{ amount: "1", unit: "g", name: "   " }] }, title: "Halb gespeichert" },
  ])("keeps the recipe on its old, still served photo after $name", async ({ changes, title }) => {
    const uploads = recordUploads(author);
    await expect(author.recipes.getState().updateRecipe(recipeId, form({ imageFile: png("zwei.png"), ...changes }))).rejects.toMatchObject({
      status: 400,
    });
    expect(uploads).toHaveLength(1);
    const [row] = await serviceRead("recipes", `id=eq.${recipeId}&select=title,image_path`);
    expect(row).toEqual({ title, image_path: firstPhoto });
    expect(await objectBytes("recipe-images", firstPhoto)).toEqual(TINY_PNG);
    expect(await objectBytes("recipe-images", uploads[0]!)).toBeNull();
    expect(author.recipes.getState().isSubmitting).toBe(false);
  });

  it("marks and unmarks a favourite with the counts", async () => {
    const fan = await newMember("fan");
    await fan.recipes.getState().fetchRecipes();
    const listed = () => fan.recipes.getState().recipes.find((r) => r.id === recipeId)!;
    expect(listed().favorites_count).toBe(0);

    await fan.favorites.getState().toggleFavorite(recipeId);
    expect(listed().favorites_count).toBe(1);
    expect(fan.favorites.getState().favoriteRecipes.map((r) => r.id)).toEqual([recipeId]);
    expect(await serviceRead("favorites", `user_id=eq.${fan.id}&select=recipe_id`)).toEqual([{ recipe_id: recipeId }]);
    const [counted] = await serviceRead<{ recipe_favorite_counts: { count: number }[] }>("recipes", `id=eq.${recipeId}&select=recipe_favorite_counts(count)`);
    expect(counted!.recipe_favorite_counts[0]!.count).toBe(1);
    expect((await fan.recipes.getState().fetchRecipe(recipeId))!.is_favorited).toBe(true);

    fan.favorites.getState().reset();
    await fan.favorites.getState().fetchFavoriteRecipes();
    expect([...fan.favorites.getState().favoriteRecipeIds]).toEqual([recipeId]);
    expect(fan.favorites.getState().favoriteRecipes.map((r) => [r.id, r.favorites_count])).toEqual([[recipeId, 1]]);

    await fan.favorites.getState().toggleFavorite(recipeId);
    expect(listed().favorites_count).toBe(0);
    expect(await serviceRead("favorites", `user_id=eq.${fan.id}&select=recipe_id`)).toEqual([]);
    await fan.recipes.getState().fetchRecipes();
    expect(listed().favorites_count).toBe(0);

    await fan.session.getState().signOut();
    expect(fan.favorites.getState().favoriteRecipeIds.size).toBe(0);
  });

  it("shows every one of 400 favourites, newest first, although one read of them all is refused", async () => {
    const fan = await newMember("many-favourites");
    // 400 recipes of the author, one minute apart, dated long ago so that
    // they stand at the end of every newest-first list.
    const created = (n: number) => new Date(Date.UTC(2001, 0, 1, 0, n)).toISOString();
    const rows = Array.from({ length: 400 }, (_, n) => ({ title: `Vorrat ${n}`, servings: 2, author_id: author.id, created_at: created(n) }));
    const inserted = await serviceWrite<{ id: string; created_at: string }>("recipes", rows, "id,created_at");
    expect(inserted).toHaveLength(400);
    const { error } = await fan.client.from("favorites").insert(inserted.map((r) => ({ user_id: fan.id, recipe_id: r.id })));
    expect(error).toBeNull();

    // The whole list in one address is more than the service takes.
    const oneRead = await fetch(`${EMULATOR_URL}/rest/v1/recipes?${new URLSearchParams({ select: "id", id: `in.(${inserted.map((r) => r.id).join(",")})` })}`, {
      headers: { apikey: serviceKey, Authorization: `Bearer ${serviceKey}` },
    }).then((r) => r.status, () => 0);
    expect(oneRead === 0 || oneRead >= 400).toBe(true);

    await fan.favorites.getState().fetchFavoriteRecipes();
    const newestFirst = [...inserted].sort((a, b) => b.created_at.localeCompare(a.created_at)).map((r) => r.id);
    expect(fan.favorites.getState().favoriteRecipeIds.size).toBe(400);
    expect(fan.favorites.getState().favoriteRecipes.map((r) => r.id)).toEqual(newestFirst);
    expect(fan.favorites.getState().favoriteRecipes.every((r) => r.favorites_count === 1)).toBe(true);
  });

  it("adds and deletes a comment", async () => {
    const { comments } = author;
    await comments.getState().fetchComments(recipeId);
    expect(comments.getState().comments).toEqual([]);
    await comments.getState().addComment(recipeId, "Sehr lecker");
    const [added] = comments.getState().comments;
    expect(added).toMatchObject({ recipe_id: recipeId, author_id: author.id, content: "Sehr lecker", author: { display_name: "Store Mitglied", avatar_path: null } });
    expect(await serviceRead("comments", `recipe_id=eq.${recipeId}&select=id,content`)).toEqual([{ id: added!.id, content: "Sehr lecker" }]);

    await comments.getState().deleteComment(added!.id);
    expect(comments.getState().comments).toEqual([]);
    expect(await serviceRead("comments", `recipe_id=eq.${recipeId}&select=id`)).toEqual([]);
  });

  it("updates the profile with a picture and removes the picture again", async () => {
    const [family] = await serviceRead<{ id: string; name: string }>("morvent_families", "select=id,name&order=name.asc&limit=1");
    await author.session.getState().updateProfile({ displayName: "Profil Neu", morventFamilyId: family!.id, avatarFile: png("Ich.PNG") });
    const avatar = `${author.id}/avatar.png`;
    expect(author.session.getState().profile).toMatchObject({ display_name: "Profil Neu", avatar_path: avatar, morvent_family: { id: family!.id, name: family!.name } });
    const [row] = await serviceRead("profiles", `id=eq.${author.id}&select=display_name,morvent_family_id,avatar_path`);
    expect(row).toEqual({ display_name: "Profil Neu", morvent_family_id: family!.id, avatar_path: avatar });
    expect(await objectBytes("avatars", avatar)).toEqual(TINY_PNG);
    expect(author.session.getState().user?.user_metadata).toMatchObject({ display_name: "Profil Neu", morvent_family_id: family!.id });

    await author.session.getState().updateProfile({ displayName: "Profil Neu", morventFamilyId: null, avatarFile: null });
    expect(author.session.getState().profile).toMatchObject({ avatar_path: null, morvent_family: null });
    const [after] = await serviceRead("profiles", `id=eq.${author.id}&select=avatar_path,morvent_family_id`);
    expect(after).toEqual({ avatar_path: null, morvent_family_id: null });
    expect(await objectBytes("avatars", avatar)).toBeNull();
  });

  it("changes the password only with the right current one", async () => {
    const { session } = author;
    await expect(session.getState().updatePassword("Falsch123", "Gewechselt9")).rejects.toThrow("WRONG_PASSWORD");
    const probe = storesOn();
    expect((await probe.client.auth.signInWithPassword({ email: author.email, password: STRONG_PASSWORD })).error).toBeNull();

    await session.getState().updatePassword(STRONG_PASSWORD, "Gewechselt9");
    expect((await probe.client.auth.signInWithPassword({ email: author.email, password: STRONG_PASSWORD })).error?.message).toBe(
      "Invalid login credentials",
    );
    expect((await probe.client.auth.signInWithPassword({ email: author.email, password: "Gewechselt9" })).error).toBeNull();
    expect(session.getState().user?.id).toBe(author.id);
  });

  it("deletes the account: recipes stay without author, and a restart finds no session", async () => {
    await author.session.getState().deleteAccount();
    expect(author.session.getState()).toMatchObject({ session: null, user: null, profile: null });
    const [row] = await serviceRead("recipes", `id=eq.${recipeId}&select=id,author_id`);
    expect(row).toEqual({ id: recipeId, author_id: null });
    expect(await serviceRead("profiles", `id=eq.${author.id}&select=id`)).toEqual([]);
    expect(author.storage.getItem(author.client.storageKey)).toBeNull();

    // A restart on the same local storage.
    const restarted = storesOn(author.storage);
    await initialized(restarted.session);
    expect(restarted.session.getState()).toMatchObject({ session: null, user: null, profile: null });
  });

  it("restores a stored session at start and loads the member's profile", async () => {
    const member = await newMember("restart", "Wieder Da");
    const restarted = storesOn(member.storage);
    await initialized(restarted.session);
    expect(restarted.session.getState().user?.id).toBe(member.id);
    await eventually(() => restarted.session.getState().profile !== null, "the restored profile");
    expect(restarted.session.getState().profile?.display_name).toBe("Wieder Da");
  });
});
