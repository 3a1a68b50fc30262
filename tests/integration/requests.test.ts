// Every database request form, and picture upload with its public URL,
// sent by the backend client to the real emulator.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { BackendClient } from "@ui/backend/client";
import { BackendError } from "@ui/backend/errors";
import { CommentSelect, ProfileSelect, RecipeDetailSelect, RecipeListSelect } from "@ui/backend/selects";
import { uploadImageFile } from "@ui/backend/storage";
import { ANNA, disposeClients, liveClient, newMember, STRONG_PASSWORD, TINY_PNG, needs } from "./helpers";

afterAll(disposeClients);

describe("visitor reads", () => {
  needs("emulator");
  let visitor: BackendClient;
  beforeAll(() => {
    visitor = liveClient().client;
  });

  it("lists all recipes newest first with the embedded list fields", async () => {
    const { data, error } = await visitor.from("recipes").select(RecipeListSelect).order("created_at", { ascending: false });
    expect(error).toBeNull();
    expect(data!.length).toBeGreaterThanOrEqual(44);
    const times = data!.map((r) => r.created_at);
    expect([...times].sort().reverse()).toEqual(times);
    const first = data![0]!;
    expect(Object.keys(first).sort()).toEqual(
      ["allergens", "author", "category", "created_at", "description", "id", "image_path", "ingredients", "is_vegan", "prep_time_minutes", "recipe_favorite_counts", "servings", "tags", "title"].sort(),
    );
    expect(data!.some((r) => (r.recipe_favorite_counts ?? []).length > 0 && r.recipe_favorite_counts![0]!.count > 0)).toBe(true);
    expect(data!.some((r) => r.category === null)).toBe(true);
  });

  it("reads one recipe with all related rows, and a missing one as PGRST116", async () => {
    const list = await visitor.from("recipes").select("id").order("created_at", { ascending: false }).range(0, 0);
    expect(list.data).toHaveLength(1);
    const id = list.data![0]!.id;
    const { data, error } = await visitor.from("recipes").select(RecipeDetailSelect).eq("id", id).single();
    expect(error).toBeNull();
    expect(data!.id).toBe(id);
    for (const key of ["ingredients", "steps", "tags", "utensils", "recipe_favorite_counts"] as const) expect(Array.isArray(data![key])).toBe(true);

    const missing = await visitor.from("recipes").select(RecipeDetailSelect).eq("id", "00000000-0000-4000-8000-000000000000").single();
    expect(missing.data).toBeNull();
    expect(missing.error?.code).toBe("PGRST116");
    expect(missing.error?.status).toBe(406);

    const image = await visitor.from("recipes").select<{ image_path: string | null }>("image_path").eq("id", id).single();
    expect(image.error).toBeNull();
    expect(Object.keys(image.data!)).toEqual(["image_path"]);
  });

  it("reads categories in order and the Morvent families in pages of 1000", async () => {
    const categories = await visitor.from("categories").select("*").order("sort_order", { ascending: true });
    expect(categories.error).toBeNull();
    const orders = categories.data!.map((c) => c.sort_order);
    expect([...orders].sort((a, b) => a - b)).toEqual(orders);

    const first = await visitor.from("morvent_families").select("*").order("name", { ascending: true }).range(0, 999);
    const second = await visitor.from("morvent_families").select("*").order("name", { ascending: true }).range(1000, 1999);
    expect(first.data).toHaveLength(1000);
    expect(second.data!.length).toBeGreaterThan(0);
    expect(second.data!.length).toBeLessThan(1000);
    expect(first.data![999]!.name <= second.data![0]!.name).toBe(true);
  });

  it.each([
    { code: "MORVENT2026", valid: true },
    { code: "MORVENT2020", valid: false },
    { code: "morvent2026", valid: false },
    { code: "GIBTSNICHT", valid: false },
    { code: "MORVENT2026,x", valid: false },
  ])("checks the invitation code $code", async ({ code, valid }) => {
    const { data, error } = await visitor.rpc("is_invitation_code_valid", { p_code: code });
    expect(error).toBeNull();
    expect(data).toBe(valid);
  });

  it("does not let a visitor read the invitation codes", async () => {
    const { data, error } = await visitor.from("invitation_codes").select("code");
    expect(data).toBeNull();
    expect(error?.code).toBe("42501");
  });

  it("refuses a visitor's write with an error answer", async () => {
    const { error } = await visitor.from("favorites").insert({ user_id: ANNA.id, recipe_id: "00000000-0000-4000-8000-000000000000" });
    expect(error).toBeInstanceOf(BackendError);
    expect(error!.status).toBeGreaterThanOrEqual(400);
  });
});

describe("a member's writes", () => {
  needs("emulator");
  let member: Awaited<ReturnType<typeof newMember>>;
  let client: BackendClient;
  let recipeId = "";
  let categoryId = "";

  beforeAll(async () => {
    member = await newMember("requests", "Integration Koch");
    client = member.client;
    const categories = await client.from("categories").select("*").order("sort_order");
    categoryId = categories.data![0]!.id;
  });

  it("has no profile row at first, then creates, reads and updates it", async () => {
    const none = await client.from("profiles").select(ProfileSelect).eq("id", member.id).single();
    expect(none.data).toBeNull();
    expect(none.error?.code).toBe("PGRST116");

    const created = await client.from("profiles").insert({ id: member.id, display_name: "Integration Koch", morvent_family_id: null });
    expect(created.error).toBeNull();
    expect(created.data).toBeNull();

    const family = await client.from("morvent_families").select("*").order("name").range(0, 0);
    const familyId = family.data![0]!.id;
    const updatedAt = new Date().toISOString();
    const updated = await client
      .from("profiles")
      .update({ display_name: "Integration Köchin", morvent_family_id: familyId, updated_at: updatedAt })
      .eq("id", member.id);
    expect(updated.error).toBeNull();

    const read = await client.from("profiles").select(ProfileSelect).eq("id", member.id).single();
    expect(read.error).toBeNull();
    expect(read.data).toMatchObject({ id: member.id, display_name: "Integration Köchin", morvent_family_id: familyId, avatar_path: null });
    expect(read.data!.morvent_family).toEqual(family.data![0]);
  });

  it("creates a recipe through the function, leaving out the optional parameters", async () => {
    const { data, error } = await client.rpc("create_recipe_with_related", {
      p_title: "Integrationseintopf",
      p_servings: 2,
      p_ingredients: [
        { amount: 2, unit: "Stk", name: "Karotten", sort_order: 0 },
        { amount: null, unit: null, name: "Salz", sort_order: 1 },
      ],
      p_steps: [{ instruction: "Alles kochen.", sort_order: 0 }],
      p_tags: [],
      p_utensils: [],
    });
    expect(error).toBeNull();
    expect(typeof data).toBe("string");
    recipeId = data!;
    const row = await client.from("recipes").select("*").eq("id", recipeId).single();
    expect(row.data).toMatchObject({ title: "Integrationseintopf", description: null, image_path: null, prep_time_minutes: null, category_id: null, author_id: member.id, allergens: [], is_vegan: false });
  });

  it("updates the row and replaces the related lists", async () => {
    const row = await client
      .from("recipes")
      .update({
        title: "Integrationseintopf II",
        description: "Schnell",
        image_path: null,
        prep_time_minutes: 25,
        servings: 3,
        category_id: categoryId,
        allergens: ["celery", "gluten"],
        is_vegan: true,
        updated_at: new Date().toISOString(),
      })
      .eq("id", recipeId);
    expect(row.error).toBeNull();
    const related = await client.rpc("update_recipe_related", {
      p_recipe_id: recipeId,
      p_ingredients: [
        { amount: 0.5, unit: "l", name: "Wasser", sort_order: 0 },
        { amount: 1.5, unit: "EL", name: "Öl", sort_order: 1 },
        { amount: 200, unit: "g", name: "Linsen", sort_order: 2 },
      ],
      p_steps: [
        { instruction: "Erst", sort_order: 0 },
        { instruction: "Dann", sort_order: 1 },
      ],
      p_tags: [{ tag: "schnell" }, { tag: "warm" }],
      p_utensils: [{ name: "Topf" }],
    });
    expect(related.error).toBeNull();

    const { data, error } = await client.from("recipes").select(RecipeDetailSelect).eq("id", recipeId).single();
    expect(error).toBeNull();
    expect(data).toMatchObject({ title: "Integrationseintopf II", description: "Schnell", prep_time_minutes: 25, servings: 3, allergens: ["celery", "gluten"], is_vegan: true });
    expect(data!.category?.id).toBe(categoryId);
    expect([...data!.ingredients].sort((a, b) => a.sort_order - b.sort_order).map((i) => [i.amount, i.unit, i.name])).toEqual([
      [0.5, "l", "Wasser"],
      [1.5, "EL", "Öl"],
      [200, "g", "Linsen"],
    ]);
    expect(data!.steps.map((s) => s.instruction).sort()).toEqual(["Dann", "Erst"]);
    expect(data!.tags.map((t) => t.tag).sort()).toEqual(["schnell", "warm"]);
    expect(data!.utensils.map((u) => u.name)).toEqual(["Topf"]);
    expect(data!.author).toEqual({ display_name: "Integration Köchin", avatar_path: null });
    expect(data!.recipe_favorite_counts).toEqual([]);
  });

  it("marks, reads and unmarks a favourite", async () => {
    const marked = await client.from("favorites").insert({ user_id: member.id, recipe_id: recipeId });
    expect(marked.error).toBeNull();
    const state = await client.from("favorites").select("id").eq("user_id", member.id).eq("recipe_id", recipeId).maybeSingle();
    expect(state.error).toBeNull();
    expect(state.data).not.toBeNull();

    const ids = await client.from("favorites").select<{ recipe_id: string }>("recipe_id").eq("user_id", member.id);
    expect(ids.data).toEqual([{ recipe_id: recipeId }]);
    const recipes = await client
      .from("recipes")
      .select(RecipeListSelect)
      .in("id", [recipeId, recipeId])
      .order("created_at", { ascending: false });
    expect(recipes.data).toHaveLength(1);
    expect(recipes.data![0]!.recipe_favorite_counts).toEqual([{ count: 1 }]);

    const unmarked = await client.from("favorites").delete().eq("user_id", member.id).eq("recipe_id", recipeId);
    expect(unmarked.error).toBeNull();
    const after = await client.from("favorites").select("id").eq("user_id", member.id).eq("recipe_id", recipeId).maybeSingle();
    expect(after).toEqual({ data: null, error: null });
  });

  it("adds, lists and deletes a comment", async () => {
    const added = await client
      .from("comments")
      .insert({ recipe_id: recipeId, author_id: member.id, content: "Sehr lecker <b>!</b>" })
      .select(CommentSelect)
      .single();
    expect(added.error).toBeNull();
    expect(added.data).toMatchObject({ recipe_id: recipeId, author_id: member.id, content: "Sehr lecker <b>!</b>" });
    expect(added.data!.author).toEqual({ display_name: "Integration Köchin", avatar_path: null });

    const listed = await client.from("comments").select(CommentSelect).eq("recipe_id", recipeId).order("created_at", { ascending: true });
    expect(listed.data!.map((c) => c.id)).toEqual([added.data!.id]);

    const deleted = await client.from("comments").delete().eq("id", added.data!.id);
    expect(deleted.error).toBeNull();
    const empty = await client.from("comments").select(CommentSelect).eq("recipe_id", recipeId);
    expect(empty.data).toEqual([]);
  });

  it("uploads an avatar, serves it at its public URL, overwrites it and removes it", async () => {
    const file = new File([TINY_PNG], "Profil.PNG", { type: "image/png" });
    const path = await uploadImageFile(file, "avatars", `${member.id}/avatar`, true, client);
    expect(path).toBe(`${member.id}/avatar.png`);
    const url = client.storage.from("avatars").getPublicUrl(path);
    const fetched = await fetch(url);
    expect(fetched.status).toBe(200);
    expect(new Uint8Array(await fetched.arrayBuffer())).toEqual(TINY_PNG);

    await expect(uploadImageFile(file, "avatars", `${member.id}/avatar`, true, client)).resolves.toBe(path);

    const removed = await client.storage.from("avatars").remove([path]);
    expect(removed.error).toBeNull();
    expect((await fetch(url)).ok).toBe(false);
  });

  it("refuses a second upload to the same recipe image path without upsert, and uploads into another member's folder", async () => {
    const file = new File([TINY_PNG], "foto.png", { type: "image/png" });
    const base = `${member.id}/${Date.now()}-abc`;
    await expect(uploadImageFile(file, "recipe-images", base, false, client)).resolves.toBe(`${base}.png`);
    const again = await uploadImageFile(file, "recipe-images", base, false, client).catch((e: unknown) => e);
    expect(again).toBeInstanceOf(BackendError);
    const foreign = await uploadImageFile(file, "recipe-images", `${ANNA.id}/intruder`, false, client).catch((e: unknown) => e);
    expect(foreign).toBeInstanceOf(BackendError);
    await client.storage.from("recipe-images").remove([`${base}.png`]);
  });

  it("deletes the recipe, then the account; the account can no longer sign in", async () => {
    const deleted = await client.from("recipes").delete().eq("id", recipeId);
    expect(deleted.error).toBeNull();
    const gone = await client.from("recipes").select("id").eq("id", recipeId);
    expect(gone.data).toEqual([]);

    const { error } = await client.rpc("delete_account");
    expect(error).toBeNull();
    const again = await liveClient().client.auth.signInWithPassword({ email: member.email, password: STRONG_PASSWORD });
    expect(again.error?.message).toBe("Invalid login credentials");
  });
});
