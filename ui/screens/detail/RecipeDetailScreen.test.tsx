// The recipe detail drawn by the route table, with the real stores over a
// scripted backend client: what visitors, members and the owner see, the
// scaled ingredients, the favourite button with its rollback, deleting, and
// the comments section.
import { act, render, screen, waitFor, within } from "@testing-library/react";
import { MemoryRouter, Route, Routes, useNavigate } from "react-router";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { CommentWithAuthor, RecipeDetailRow } from "@ui/backend/records";
import { useFavoritesStore, useRecipeStore } from "@ui/state";
import { useCommentStore } from "@ui/state/comments";
import { usePlanStore } from "@ui/state/plan";
import { createFakeClient, deferred, refusal, type FakeCall, type FakeClient } from "@ui/state/testing";
import { RecipeDetailScreen } from "./RecipeDetailScreen";
import { ANNA_ID, renderAt, setStore, shownRoute, shownToasts, where } from "@ui/screens/test-utils";

const box = vi.hoisted(() => ({ fake: undefined as unknown as FakeClient }));
vi.mock("@ui/backend/instance", () => ({
  // Every call goes to the fake of the running test.
  backend: new Proxy({}, { get: (_target, key) => (box.fake.client as unknown as Record<PropertyKey, unknown>)[key] }),
}));

const BEN_ID = "5d0f4a8e-0000-4000-8000-0000000000be";

function recipeRow(changes: Partial<RecipeDetailRow> = {}): RecipeDetailRow {
  return {
    id: "r1",
    title: "Linsensuppe",
    description: "Wärmt im Winter.",
    image_path: null,
    prep_time_minutes: 25,
    servings: 4,
    category_id: "c1",
    author_id: BEN_ID,
    created_at: "2025-01-01T00:00:00Z",
    updated_at: null,
    allergens: [],
    is_vegan: false,
    category: { id: "c1", name: "Suppen", sort_order: 1 },
    ingredients: [
      { id: "i2", recipe_id: "r1", amount: 3, unit: "Stk", name: "Eier", sort_order: 1 },
      { id: "i1", recipe_id: "r1", amount: 250, unit: "g", name: "Mehl", sort_order: 0 },
      { id: "i3", recipe_id: "r1", amount: null, unit: null, name: "Salz", sort_order: 2 },
    ],
    steps: [
      { id: "s2", recipe_id: "r1", instruction: "Kochen.", sort_order: 1 },
      { id: "s1", recipe_id: "r1", instruction: "Schneiden.", sort_order: 0 },
    ],
    tags: [
      { id: "t1", recipe_id: "r1", tag: "warm" },
      { id: "t2", recipe_id: "r1", tag: "einfach" },
    ],
    utensils: [
      { id: "u1", recipe_id: "r1", name: "Topf" },
      { id: "u2", recipe_id: "r1", name: "Messer" },
    ],
    author: { display_name: "Ben Muster", avatar_path: null },
    recipe_favorite_counts: [{ count: 7 }],
    ...changes,
  };
}

function comment(id: string, changes: Partial<CommentWithAuthor> = {}): CommentWithAuthor {
  return {
    id,
    recipe_id: "r1",
    author_id: BEN_ID,
    content: `Kommentar ${id}`,
    created_at: new Date(Date.now() - 3 * 3600 * 1000).toISOString(),
    author: { display_name: "Ben Muster", avatar_path: null },
    ...changes,
  };
}

/** The member's own mark read by the detail (columns "id"), not the favourites list (columns "recipe_id"). */
const markRead = (call: FakeCall) => call.kind === "select" && call.target === "favorites" && call.columns === "id";
const favoritesListRead = (call: FakeCall) => call.kind === "select" && call.target === "favorites" && call.columns === "recipe_id";

function serve({ recipe = recipeRow() as RecipeDetailRow | null, marked = false, comments = [] as CommentWithAuthor[] } = {}) {
  box.fake.on({ kind: "select", target: "recipes" }, recipe ? { data: recipe, error: null } : { data: null, error: refusal("no rows", 406, "PGRST116") });
  box.fake.on(markRead, { data: marked ? { id: "f1" } : null, error: null });
  box.fake.on({ kind: "select", target: "comments" }, { data: comments, error: null });
}

const detail = () => screen.findByTestId("recipe-detail");
const button = (name: string) => screen.queryByRole("button", { name }) as HTMLButtonElement | null;
const favoriteButton = () => screen.getByTestId("favorite-button");
const count = () => screen.getByTestId("favorite-count").textContent;
const amounts = () =>
  screen.getAllByTestId("ingredient-line").map((line) =>
    [...line.children].map((cell) => cell.textContent).join("|"),
  );
const toasts = () => document.querySelectorAll("[data-sonner-toast]").length;

beforeEach(() => {
  box.fake = createFakeClient();
  setStore();
  useFavoritesStore.getState().reset();
  useRecipeStore.setState({ recipes: [] });
  useCommentStore.setState({ comments: [], currentRecipeId: null, isLoading: false });
  usePlanStore.setState({ entries: [], ticked: [], meals: [], days: 1, snacks: false });
});

describe("loading", () => {
  it("shows 'Laden...' until the recipe is there, then the recipe; a missing one gives the not-found text", async () => {
    const answer = deferred();
    box.fake.on({ kind: "select", target: "recipes" }, () => answer.promise);
    renderAt("/recipes/r1");
    expect(shownRoute()).toBe("/recipes/:id");
    expect(screen.getByTestId("recipe-loading").textContent).toBe("Laden...");
    await waitFor(() => expect(box.fake.calls[0]).toMatchObject({ kind: "select", target: "recipes", filters: { id: "r1" }, rows: "one" }));
    expect(screen.getByTestId("recipe-loading").textContent).toBe("Laden...");

    answer.resolve({ data: null, error: refusal("no rows", 406, "PGRST116") });
    expect((await screen.findByTestId("recipe-not-found")).textContent).toBe("Rezept nicht gefunden.");
    expect(shownRoute()).toBe("/recipes/:id");
  });

  it("loads again when the id changes, and drops an answer for the id it has left", async () => {
    const user = userEvent.setup();
    const first = deferred();
    box.fake.on({ kind: "select", target: "recipes", filters: { id: "r1" } }, () => first.promise);
    box.fake.on({ kind: "select", target: "recipes", filters: { id: "r2" } }, { data: recipeRow({ id: "r2", title: "Zweites" }), error: null });
    function Next() {
      const navigate = useNavigate();
      return <button onClick={() => void navigate("/recipes/r2")}>weiter</button>;
    }
    render(
      <MemoryRouter initialEntries={["/recipes/r1"]}>
        <Routes>
          <Route path="/recipes/:id" element={<RecipeDetailScreen />} />
        </Routes>
        <Next />
      </MemoryRouter>,
    );
    await user.click(screen.getByRole("button", { name: "weiter" }));
    expect((await detail()).dataset.recipeId).toBe("r2");
    first.resolve({ data: recipeRow({ title: "Veraltet" }), error: null });
    await act(async () => {});
    expect(screen.getAllByRole("heading", { level: 1 }).map((h) => h.textContent)).toEqual(["Zweites"]);
  });
});

describe("what visitors, members and the owner see", () => {
  it.each([
    { who: "a visitor", signedIn: false, author: BEN_ID, favourite: false, comments: false, ownerActions: false },
    { who: "another member", signedIn: true, author: BEN_ID, favourite: true, comments: true, ownerActions: false },
    { who: "the owner", signedIn: true, author: ANNA_ID, favourite: true, comments: true, ownerActions: true },
  ])("$who", async ({ signedIn, author, favourite, comments, ownerActions }) => {
    setStore({ signedIn });
    serve({ recipe: recipeRow({ author_id: author }) });
    renderAt("/recipes/r1");
    await detail();
    expect(button("Zurück")).not.toBeNull();
    expect(button("Als Favorit merken") !== null).toBe(favourite);
    expect(screen.queryByTestId("comments-section") !== null).toBe(comments);
    expect(screen.queryByRole("textbox", { name: "Kommentar schreiben" }) !== null).toBe(comments);
    expect(button("Löschen") !== null).toBe(ownerActions);
    const edit = screen.queryByRole("link", { name: "Bearbeiten" });
    expect(edit?.getAttribute("href") ?? null).toBe(ownerActions ? "/recipes/r1/edit" : null);
    // A visitor's load asks for no favourite mark.
    expect(box.fake.calls.some(markRead)).toBe(signedIn);
  });
});

describe("the recipe", () => {
  it("shows title, meta line, badges, description, utensils, ingredients and numbered steps in order", async () => {
    serve();
    renderAt("/recipes/r1");
    const shown = await detail();
    expect(within(shown).getByRole("heading", { level: 1 }).textContent).toBe("Linsensuppe");
    expect(screen.getByTestId("recipe-photo-missing").textContent).toBe("Kein Foto");
    expect(screen.getByTestId("recipe-author").textContent).toBe("Ben Muster");
    expect(screen.getByTestId("recipe-prep-time").textContent).toBe("25 Min");
    expect(count()).toBe("7");
    expect([...screen.getByTestId("recipe-badges").children].map((b) => [b.textContent, b.getAttribute("data-variant")])).toEqual([
      ["Suppen", "secondary"],
      ["warm", "outline"],
      ["einfach", "outline"],
    ]);
    expect(screen.getByText("Wärmt im Winter.")).toBeTruthy();
    expect(screen.getByTestId("recipe-utensils").textContent).toBe("Topf, Messer");
    expect(amounts()).toEqual(["250|g|Mehl", "3|Stk|Eier", "||Salz"]);
    expect(screen.getAllByTestId("recipe-step").map((s) => s.textContent)).toEqual(["1Schneiden.", "2Kochen."]);
  });

  it("shows the photo with the title as its text, and leaves out what the recipe does not have", async () => {
    serve({
      recipe: recipeRow({
        image_path: "u/photo.png",
        description: null,
        prep_time_minutes: null,
        category: null,
        tags: [],
        utensils: [],
        author: null,
      }),
    });
    renderAt("/recipes/r1");
    await detail();
    const photo = screen.getByTestId("recipe-photo") as HTMLImageElement;
    expect(photo.alt).toBe("Linsensuppe");
    expect(photo.src).toMatch(/\/storage\/v1\/object\/public\/recipe-images\/u\/photo\.png$/);
    for (const part of ["recipe-photo-missing", "recipe-author", "recipe-prep-time", "recipe-badges", "recipe-utensils"]) {
      expect(screen.queryByTestId(part)).toBeNull();
    }
    expect(screen.queryByText("Utensilien")).toBeNull();
    expect(screen.getByTestId("recipe-meta").textContent).toBe("7");
  });

  it.each([
    { marks: { allergens: ["milk", "celery", "gluten"], is_vegan: false }, line: "Enthält: Glutenhaltiges Getreide, Milch, Sellerie", badges: ["Suppen", "warm", "einfach"] },
    { marks: { allergens: ["sesame"], is_vegan: true }, line: "Enthält: Sesamsamen", badges: ["Vegan", "Suppen", "warm", "einfach"] },
    { marks: { allergens: [], is_vegan: true }, line: "Keine Allergene angegeben", badges: ["Vegan", "Suppen", "warm", "einfach"] },
    { marks: { allergens: [], is_vegan: false }, line: "Keine Allergene angegeben", badges: ["Suppen", "warm", "einfach"] },
    // A recipe kept on this device from before recipes carried marks.
    { marks: { allergens: undefined, is_vegan: undefined }, line: "Keine Allergene angegeben", badges: ["Suppen", "warm", "einfach"] },
  ])("says what it contains ($line) and whether it is vegan", async ({ marks, line, badges }) => {
    serve({ recipe: recipeRow(marks as Partial<RecipeDetailRow>) });
    renderAt("/recipes/r1");
    await detail();
    expect(screen.getByTestId("recipe-allergens").textContent).toBe(line);
    expect([...screen.getByTestId("recipe-badges").children].map((b) => b.textContent)).toEqual(badges);
  });

  it("shows the vegan badge even where the recipe has no category or tags", async () => {
    serve({ recipe: recipeRow({ is_vegan: true, category: null, tags: [] }) });
    renderAt("/recipes/r1");
    await detail();
    expect(screen.getByTestId("recipe-badges").textContent).toBe("Vegan");
  });

  it("scales the amounts with the servings stepper, starting at the recipe's servings", async () => {
    const user = userEvent.setup();
    serve();
    renderAt("/recipes/r1");
    await detail();
    const edit = () => screen.getByRole("button", { name: /^Portionen direkt eingeben: / });
    expect(edit().textContent).toBe("4");

    await user.click(edit());
    await user.keyboard("{Control>}a{/Control}16{Enter}");
    expect(amounts()).toEqual(["1|kg|Mehl", "12|Stk|Eier", "||Salz"]);

    await user.click(edit());
    await user.keyboard("{Control>}a{/Control}0{Enter}");
    expect(edit().textContent).toBe("16");

    await user.click(edit());
    await user.keyboard("{Control>}a{/Control}1{Enter}");
    expect(amounts()).toEqual(["62,5|g|Mehl", "0,75|Stk|Eier", "||Salz"]);
    expect(button("Portionen verringern")!.disabled).toBe(true);

    await user.click(button("Portionen erhöhen")!);
    await user.click(button("Portionen erhöhen")!);
    expect(amounts()).toEqual(["187,5|g|Mehl", "2,25|Stk|Eier", "||Salz"]);
  });
});

describe("the favourite button", () => {
  beforeEach(() => setStore({ signedIn: true }));

  it("fills the heart and raises the count at once, and keeps them when the service takes the mark", async () => {
    const user = userEvent.setup();
    serve();
    const insert = deferred();
    box.fake.on({ kind: "insert", target: "favorites" }, () => insert.promise);
    renderAt("/recipes/r1");
    await detail();
    expect(favoriteButton().getAttribute("data-favorited")).toBe("false");

    await user.click(favoriteButton());
    expect(favoriteButton().getAttribute("data-favorited")).toBe("true");
    expect(favoriteButton().getAttribute("aria-label")).toBe("Favorit entfernen");
    expect(count()).toBe("8");

    insert.resolve({ data: null, error: null });
    await act(async () => {});
    expect(box.fake.callsOf("insert", "favorites")[0]!.values).toEqual({ user_id: ANNA_ID, recipe_id: "r1" });
    expect(favoriteButton().getAttribute("data-favorited")).toBe("true");
    expect(count()).toBe("8");
    expect(useFavoritesStore.getState().isFavorited("r1")).toBe(true);
  });

  it.each([
    { what: "marking", marked: false, write: "insert" as const, during: ["true", "8"], after: ["false", "7"] },
    { what: "unmarking", marked: true, write: "delete" as const, during: ["false", "6"], after: ["true", "7"] },
  ])("puts heart and count back, without a message, when the service refuses $what", async ({ marked, write, during, after }) => {
    const user = userEvent.setup();
    serve({ marked });
    if (marked) box.fake.on(favoritesListRead, { data: [{ recipe_id: "r1" }], error: null });
    const answer = deferred();
    box.fake.on({ kind: write, target: "favorites" }, () => answer.promise);
    renderAt("/recipes/r1");
    await detail();
    await waitFor(() => expect(useFavoritesStore.getState().isFavorited("r1")).toBe(marked));

    await user.click(favoriteButton());
    await waitFor(() => expect(box.fake.callsOf(write, "favorites")).toHaveLength(1));
    expect([favoriteButton().getAttribute("data-favorited"), count()]).toEqual(during);

    answer.resolve({ data: null, error: refusal("violates foreign key constraint", 409, "23503") });
    await waitFor(() => expect([favoriteButton().getAttribute("data-favorited"), count()]).toEqual(after));
    expect(toasts()).toBe(0);
  });

  it("removes a mark the favourites store had not loaded, instead of adding it again", async () => {
    // Opened without the recipe list: the store knows no marks yet.
    const user = userEvent.setup();
    serve({ marked: true });
    box.fake.on(favoritesListRead, { data: [{ recipe_id: "r1" }, { recipe_id: "r9" }], error: null });
    renderAt("/recipes/r1");
    await detail();
    expect(favoriteButton().getAttribute("data-favorited")).toBe("true");

    await user.click(favoriteButton());
    await waitFor(() => expect(box.fake.callsOf("delete", "favorites")).toHaveLength(1));
    expect(box.fake.callsOf("insert", "favorites")).toHaveLength(0);
    expect(box.fake.callsOf("delete", "favorites")[0]!.filters).toEqual({ user_id: ANNA_ID, recipe_id: "r1" });
    expect([favoriteButton().getAttribute("data-favorited"), count()]).toEqual(["false", "6"]);
    expect([...useFavoritesStore.getState().favoriteRecipeIds]).toEqual(["r9"]);
  });

  it("changes nothing when the favourites cannot be loaded to match the mark", async () => {
    const user = userEvent.setup();
    serve({ marked: true });
    box.fake.on(favoritesListRead, { data: null, error: refusal("offline", 0) });
    renderAt("/recipes/r1");
    await detail();

    await user.click(favoriteButton());
    await waitFor(() => expect([favoriteButton().getAttribute("data-favorited"), count()]).toEqual(["true", "7"]));
    expect(box.fake.callsOf("insert", "favorites")).toHaveLength(0);
    expect(box.fake.callsOf("delete", "favorites")).toHaveLength(0);
  });

  it("asks for no favourites list when the store already agrees with the recipe", async () => {
    serve();
    renderAt("/recipes/r1");
    await detail();
    await act(async () => {});
    expect(box.fake.calls.some(favoritesListRead)).toBe(false);
  });
});

describe("deleting the recipe", () => {
  beforeEach(() => {
    setStore({ signedIn: true });
    serve({ recipe: recipeRow({ author_id: ANNA_ID, image_path: `${ANNA_ID}/p.png` }) });
  });

  const dialog = () => screen.queryByRole("dialog");
  const confirm = () => within(dialog()!).getAllByRole("button").find((b) => b.getAttribute("data-variant") === "destructive") as HTMLButtonElement;

  it("asks first; cancelling keeps everything", async () => {
    const user = userEvent.setup();
    renderAt("/recipes/r1");
    await detail();
    await user.click(button("Löschen")!);
    expect(within(dialog()!).getByRole("heading").textContent).toBe("Rezept löschen");
    expect(dialog()!.textContent).toContain("Möchtest du dieses Rezept wirklich löschen? Diese Aktion kann nicht rückgängig gemacht werden.");
    await user.click(within(dialog()!).getByRole("button", { name: "Abbrechen" }));
    await waitFor(() => expect(dialog()).toBeNull());
    expect(box.fake.callsOf("delete", "recipes")).toHaveLength(0);
  });

  it("reads 'Laden' while deleting and goes to / as a new history entry", async () => {
    const user = userEvent.setup();
    const removal = deferred();
    box.fake.on({ kind: "delete", target: "recipes" }, () => removal.promise);
    renderAt("/recipes/r1");
    await detail();
    await user.click(button("Löschen")!);
    await user.click(confirm());
    await waitFor(() => expect(confirm().textContent).toBe("Laden"));
    expect(confirm().disabled).toBe(true);

    removal.resolve({ data: null, error: null });
    await waitFor(() => expect(where()).toEqual({ path: "/", action: "PUSH" }));
    expect(box.fake.callsOf("delete", "recipes")[0]!.filters).toEqual({ id: "r1" });
  });

  it("keeps the dialog open with its button enabled again, and no message, when refused", async () => {
    const user = userEvent.setup();
    box.fake.on({ kind: "delete", target: "recipes" }, { data: null, error: refusal("permission denied", 403, "42501") });
    renderAt("/recipes/r1");
    await detail();
    await user.click(button("Löschen")!);
    await user.click(confirm());
    await waitFor(() => expect(box.fake.callsOf("delete", "recipes")).toHaveLength(1));
    await waitFor(() => expect(confirm().disabled).toBe(false));
    expect(confirm().textContent).toBe("Löschen");
    expect(where().path).toBe("/recipes/r1");
    expect(toasts()).toBe(0);
  });
});

describe("comments", () => {
  beforeEach(() => setStore({ signedIn: true }));

  const input = () => screen.getByRole("textbox", { name: "Kommentar schreiben" }) as HTMLInputElement;
  const send = () => screen.getByRole("button", { name: "Kommentar senden" }) as HTMLButtonElement;
  const shownComments = () => screen.queryAllByTestId("comment").map((c) => within(c).getByTestId("comment-content").textContent);

  it("lists them oldest first with author, relative age and a delete button on own comments only", async () => {
    serve({
      comments: [
        comment("c1", { created_at: new Date(Date.now() - 2 * 86_400_000).toISOString() }),
        comment("c2", { author_id: ANNA_ID, author: { display_name: "Anna Beispiel", avatar_path: null } }),
        comment("c3", { author_id: null, author: null, created_at: new Date(Date.now() + 5000).toISOString() }),
      ],
    });
    renderAt("/recipes/r1");
    await detail();
    await waitFor(() => expect(shownComments()).toEqual(["Kommentar c1", "Kommentar c2", "Kommentar c3"]));
    expect(screen.getByRole("heading", { name: "Kommentare (3)" })).toBeTruthy();
    expect(box.fake.callsOf("select", "comments")[0]).toMatchObject({ filters: { recipe_id: "r1" }, order: ["created_at.asc"] });
    const rows = screen.getAllByTestId("comment").map((c) => ({
      author: within(c).getByTestId("comment-author").textContent,
      initials: c.querySelector('[data-slot="member-avatar-initials"]')?.textContent,
      age: within(c).getByTestId("comment-age").textContent,
      deletable: within(c).queryByTestId("comment-delete") !== null,
    }));
    expect(rows).toEqual([
      { author: "Ben Muster", initials: "BM", age: "vor 2 Tagen", deletable: false },
      { author: "Anna Beispiel", initials: "AB", age: "vor 3 Stunden", deletable: true },
      { author: "Unbekannt", initials: "?", age: "gerade eben", deletable: false },
    ]);
  });

  it("shows the loading line, then the empty text", async () => {
    const answer = deferred();
    serve();
    box.fake.on({ kind: "select", target: "comments" }, () => answer.promise);
    renderAt("/recipes/r1");
    await detail();
    await waitFor(() => expect(screen.getByText("Kommentare laden...")).toBeTruthy());
    answer.resolve({ data: [], error: null });
    expect(await screen.findByText("Noch keine Kommentare. Schreib den ersten!")).toBeTruthy();
    expect(screen.getByRole("heading", { name: "Kommentare (0)" })).toBeTruthy();
  });

  it("shows no comments of another recipe when this recipe's load fails", async () => {
    useCommentStore.setState({ comments: [comment("old", { recipe_id: "r0" })], currentRecipeId: "r0" });
    serve();
    box.fake.on({ kind: "select", target: "comments" }, { data: null, error: refusal("offline", 0) });
    renderAt("/recipes/r1");
    await detail();
    await waitFor(() => expect(useCommentStore.getState().isLoading).toBe(false));
    expect(shownComments()).toEqual([]);
    expect(screen.getByRole("heading", { name: "Kommentare (0)" })).toBeTruthy();
  });

  it("sends the trimmed text, clears the field and appends the comment", async () => {
    const user = userEvent.setup();
    serve();
    const stored = deferred();
    box.fake.on({ kind: "insert", target: "comments" }, () => stored.promise);
    renderAt("/recipes/r1");
    await detail();
    expect(send().disabled).toBe(true);
    await user.type(input(), "   ");
    expect(send().disabled).toBe(true);
    await user.type(input(), "{Enter}");
    expect(box.fake.callsOf("insert", "comments")).toHaveLength(0);

    await user.clear(input());
    await user.type(input(), "  Lecker!  {Enter}");
    expect(box.fake.callsOf("insert", "comments")[0]!.values).toEqual({ recipe_id: "r1", author_id: ANNA_ID, content: "Lecker!" });
    expect(input().disabled).toBe(true);
    expect(send().disabled).toBe(true);

    stored.resolve({ data: comment("new", { author_id: ANNA_ID, content: "Lecker!" }), error: null });
    await waitFor(() => expect(input().value).toBe(""));
    expect(input().disabled).toBe(false);
    expect(shownComments()).toEqual(["Lecker!"]);
  });

  it("keeps the text in the field, without a message, when sending is refused", async () => {
    const user = userEvent.setup();
    serve();
    box.fake.on({ kind: "insert", target: "comments" }, { data: null, error: refusal("refused", 403) });
    renderAt("/recipes/r1");
    await detail();
    await user.type(input(), "Lecker!");
    await user.click(send());
    await waitFor(() => expect(input().disabled).toBe(false));
    expect(input().value).toBe("Lecker!");
    expect(send().disabled).toBe(false);
    expect(shownComments()).toEqual([]);
    expect(toasts()).toBe(0);
  });

  it.each([
    { what: "takes an own comment away at once", refused: false, after: ["Kommentar c1"] },
    { what: "brings it back, without a message, when the service refuses", refused: true, after: ["Kommentar c1", "Kommentar c2"] },
  ])("deleting $what", async ({ refused, after }) => {
    const user = userEvent.setup();
    serve({ comments: [comment("c1"), comment("c2", { author_id: ANNA_ID })] });
    const removal = deferred();
    box.fake.on({ kind: "delete", target: "comments" }, () => removal.promise);
    renderAt("/recipes/r1");
    await detail();
    await waitFor(() => expect(shownComments()).toHaveLength(2));

    await user.click(screen.getByTestId("comment-delete"));
    const dialog = screen.getByRole("dialog");
    expect(within(dialog).getByRole("heading").textContent).toBe("Kommentar löschen");
    expect(dialog.textContent).toContain("Möchtest du diesen Kommentar wirklich löschen?");
    await user.click(within(dialog).getAllByRole("button").find((b) => b.getAttribute("data-variant") === "destructive")!);
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(shownComments()).toEqual(["Kommentar c1"]);
    expect(box.fake.callsOf("delete", "comments")[0]!.filters).toEqual({ id: "c2" });

    removal.resolve({ data: null, error: refused ? refusal("refused", 403) : null });
    await waitFor(() => expect(shownComments()).toEqual(after));
    expect(toasts()).toBe(0);
  });
});

describe("cooking plan and printing", () => {
  it.each([
    { who: "a visitor", signedIn: false },
    { who: "a member", signedIn: true },
  ])("$who plans the recipe at the chosen servings; planning it again changes them", async ({ signedIn }) => {
    const user = userEvent.setup();
    setStore({ signedIn });
    serve();
    renderAt("/recipes/r1");
    await detail();
    // The newest notification is drawn first.
    const newest = () => shownToasts()[0]?.text;
    await user.click(screen.getByRole("button", { name: "Portionen erhöhen" }));
    await user.click(screen.getByRole("button", { name: "Zum Kochplan" }));
    expect(usePlanStore.getState().entries).toEqual([{ recipeId: "r1", servings: 5, title: "Linsensuppe" }]);
    await waitFor(() => expect(newest()).toBe("Zum Kochplan hinzugefügt"));
    expect(screen.getByTestId("plan-count").textContent).toBe("1");

    await user.click(screen.getByRole("button", { name: "Portionen erhöhen" }));
    await user.click(screen.getByRole("button", { name: "Zum Kochplan" }));
    expect(usePlanStore.getState().entries).toEqual([{ recipeId: "r1", servings: 6, title: "Linsensuppe" }]);
    await waitFor(() => expect(newest()).toBe("Portionen im Kochplan aktualisiert"));
    expect(screen.getByTestId("plan-count").textContent).toBe("1");
  });

  it("a planned recipe opens at its planned servings and says so beside the button, which follows the plan", async () => {
    const user = userEvent.setup();
    usePlanStore.setState({ entries: [{ recipeId: "r1", servings: 8, title: "Linsensuppe" }] });
    serve();
    renderAt("/recipes/r1");
    await detail();
    const planned = () => screen.queryByTestId("planned-servings")?.textContent ?? null;
    expect(screen.getByRole("button", { name: /^Portionen direkt eingeben: / }).textContent).toBe("8");
    expect(amounts()).toEqual(["500|g|Mehl", "6|Stk|Eier", "||Salz"]);
    expect(planned()).toBe("Im Kochplan: 8 Portionen");

    // Choosing other servings changes the plan only once planned again.
    for (let n = 0; n < 7; n++) await user.click(button("Portionen verringern")!);
    expect(planned()).toBe("Im Kochplan: 8 Portionen");
    await user.click(screen.getByRole("button", { name: "Zum Kochplan" }));
    expect(planned()).toBe("Im Kochplan: 1 Portion");
    act(() => usePlanStore.getState().removeRecipe("r1"));
    expect(planned()).toBeNull();
  });

  it("a recipe that is not planned opens at its own servings with no plan note", async () => {
    usePlanStore.setState({ entries: [{ recipeId: "r2", servings: 8, title: "Anderes" }] });
    serve();
    renderAt("/recipes/r1");
    await detail();
    expect(screen.getByRole("button", { name: /^Portionen direkt eingeben: / }).textContent).toBe("4");
    expect(screen.queryByTestId("planned-servings")).toBeNull();
    expect(button("Auf Mahlzeiten legen")).toBeNull();
  });

  it("a planned recipe is put on the camp's meals and taken off again from a menu of the days, which shows where it is", async () => {
    const user = userEvent.setup();
    usePlanStore.setState({
      entries: [
        { recipeId: "r1", servings: 8, title: "Linsensuppe" },
        { recipeId: "r2", servings: 4, title: "Anderes" },
      ],
      startDate: "2027-07-26",
      days: 3,
      snacks: false,
      meals: [
        { day: 0, meal: "lunch", dishes: [{ recipeId: "r1", vegan: false }], eaters: {} },
        { day: 2, meal: "breakfast", dishes: [{ recipeId: "r2", vegan: false }], eaters: {} },
        // Beyond the last day: kept for a longer camp, not shown.
        { day: 5, meal: "dinner", dishes: [{ recipeId: "r1", vegan: false }], eaters: {} },
      ],
    });
    serve();
    renderAt("/recipes/r1");
    await detail();
    const placed = () => screen.getByTestId("placed-meals").textContent;
    expect(placed()).toBe("Auf 1 Mahlzeit");

    await user.click(screen.getByRole("button", { name: "Auf Mahlzeiten legen" }));
    const menu = await screen.findByRole("menu");
    const days = within(menu).getAllByRole("group");
    expect(days.map((day) => day.getAttribute("aria-label"))).toEqual(["Mo., 26.7.", "Di., 27.7.", "Mi., 28.7."]);
    expect(within(days[1]!).getAllByRole("menuitemcheckbox").map((item) => item.textContent)).toEqual(["Frühstück", "Mittagessen", "Abendessen"]);
    const checked = () => within(menu).getAllByRole("menuitemcheckbox", { checked: true }).map((item) => item.getAttribute("aria-label"));
    expect(checked()).toEqual(["Mittagessen am Mo., 26.7."]);

    await user.click(within(menu).getByRole("menuitemcheckbox", { name: "Abendessen am Di., 27.7." }));
    expect(usePlanStore.getState().meals).toContainEqual({ day: 1, meal: "dinner", dishes: [{ recipeId: "r1", vegan: false }], eaters: {} });
    // The menu stays open for the next meal.
    expect(checked()).toEqual(["Mittagessen am Mo., 26.7.", "Abendessen am Di., 27.7."]);
    expect(placed()).toBe("Auf 2 Mahlzeiten");
    // Beside another recipe's dish.
    await user.click(within(menu).getByRole("menuitemcheckbox", { name: "Frühstück am Mi., 28.7." }));
    expect(usePlanStore.getState().meals.find((m) => m.day === 2 && m.meal === "breakfast")?.dishes.map((d) => d.recipeId)).toEqual(["r2", "r1"]);

    await user.click(within(menu).getByRole("menuitemcheckbox", { name: "Mittagessen am Mo., 26.7." }));
    await user.click(within(menu).getByRole("menuitemcheckbox", { name: "Frühstück am Mi., 28.7." }));
    expect(checked()).toEqual(["Abendessen am Di., 27.7."]);
    expect(placed()).toBe("Auf 1 Mahlzeit");
    expect(usePlanStore.getState().meals.map((m) => [m.day, m.meal, m.dishes.map((d) => d.recipeId)])).toEqual([
      [2, "breakfast", ["r2"]],
      [5, "dinner", ["r1"]],
      [1, "dinner", ["r1"]],
    ]);
    // "Zum Kochplan" goes on planning in one press, the meals staying as they are.
    await user.keyboard("{Escape}");
    await user.click(screen.getByRole("button", { name: "Zum Kochplan" }));
    expect(usePlanStore.getState().entries[0]).toEqual({ recipeId: "r1", servings: 8, title: "Linsensuppe" });
    expect(placed()).toBe("Auf 1 Mahlzeit");
  });

  it("asks the shell to print the page", async () => {
    const user = userEvent.setup();
    const print = vi.spyOn(window, "print").mockImplementation(() => {});
    serve();
    renderAt("/recipes/r1");
    await detail();
    await user.click(screen.getByRole("button", { name: "Drucken" }));
    expect(print).toHaveBeenCalledTimes(1);
    print.mockRestore();
  });
});
