import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi, type Mock } from "vitest";
import type { FakeFetch } from "@ui/backend/testing";
import { useFavoritesStore, useRecipeStore, useSessionStore, type RecipeSummary } from "@ui/state";
import { memberSession, renderAt, setStore, shownRoute, where } from "@ui/screens/test-utils";
import { listEntry } from "@ui/state/testing";

const backendFetch = vi.hoisted(() => ({ current: null as FakeFetch | null }));
vi.mock("@ui/backend/instance", async () => {
  const { createTestClient } = await import("@ui/backend/testing");
  const test = createTestClient();
  backendFetch.current = test.fetch;
  return { backend: test.client };
});

/** `count` entries "r1", "r2", ... titled "Rezept 1", ...; newest first as the store holds them. */
function listOf(count: number, fields: (n: number) => Partial<RecipeSummary> = () => ({})): RecipeSummary[] {
  return Array.from({ length: count }, (_, i) => listEntry(`r${i + 1}`, { title: `Rezept ${i + 1}`, ...fields(i + 1) }));
}

const SOUP = { id: "c-soup", name: "Suppen", sort_order: 1 };
const CAKE = { id: "c-cake", name: "Kuchen", sort_order: 2 };

// Many clicks per journey: no pause between the simulated events.
const setup = () => userEvent.setup({ delay: null });
type User = ReturnType<typeof setup>;

const pristineRecipes = useRecipeStore.getState();
const pristineFavorites = useFavoritesStore.getState();
let fetchRecipes: Mock<() => Promise<void>>;
let fetchFavoriteRecipes: Mock<() => Promise<void>>;

/** Stores holding these lists; their loads are fakes that change nothing. */
function arrange({ recipes = [] as RecipeSummary[], favorites = [] as RecipeSummary[], signedIn = false } = {}) {
  setStore({ signedIn });
  fetchRecipes = vi.fn(async () => {});
  fetchFavoriteRecipes = vi.fn(async () => {});
  useRecipeStore.setState({ ...pristineRecipes, recipes, isLoading: false, fetchRecipes }, true);
  useFavoritesStore.setState({ ...pristineFavorites, favoriteRecipes: favorites, isLoading: false, fetchFavoriteRecipes }, true);
}

beforeEach(() => {
  backendFetch.current!.on("GET", "/rest/v1/categories", { status: 200, body: [SOUP, CAKE] });
  arrange();
});

const cardTitles = () => screen.queryAllByTestId("recipe-card-title").map((el) => el.textContent);
const searchField = () => document.querySelector<HTMLInputElement>("[data-search-input]")!;
const navigator = () => screen.queryByRole("navigation", { name: "pagination" });
const currentPage = () => navigator()?.querySelector('[aria-current="page"]')?.textContent ?? null;
const pill = (name: string) => within(screen.getByRole("group", { name: "Kategoriefilter" })).getByRole("button", { name });
const emptyTexts = () => [...(screen.queryByTestId("browser-empty")?.querySelectorAll("p") ?? [])].map((p) => p.textContent);

async function goToPage(user: User, page: number) {
  await user.click(within(navigator()!).getByRole("button", { name: String(page) }));
  expect(currentPage()).toBe(String(page));
}

async function chooseSort(user: User, label: string) {
  await user.click(screen.getByRole("combobox", { name: "Sortierung wählen" }));
  await user.click(await screen.findByRole("option", { name: label }));
}

describe("pages of twelve", () => {
  it("12 recipes give one page and no navigator", () => {
    arrange({ recipes: listOf(12) });
    renderAt("/");
    expect(cardTitles()).toHaveLength(12);
    expect(navigator()).toBeNull();
  });

  it("13 recipes give two pages with one recipe on the second", async () => {
    const user = setup();
    arrange({ recipes: listOf(13) });
    renderAt("/");
    expect(cardTitles()).toEqual(listOf(12).map((r) => r.title));
    expect(currentPage()).toBe("1");
    await goToPage(user, 2);
    expect(cardTitles()).toEqual(["Rezept 13"]);
  });

  it("previous and next step one page and are out of reach at the ends", async () => {
    const user = setup();
    arrange({ recipes: listOf(30) });
    renderAt("/");
    const previous = screen.getByRole("button", { name: "Zurück" });
    const next = screen.getByRole("button", { name: "Weiter" });
    expect(previous.getAttribute("aria-disabled")).toBe("true");
    expect(previous.tabIndex).toBe(-1);
    expect(previous.className).toMatch(/pointer-events-none/);
    expect(previous.textContent).toBe("Zurück");
    expect(next.getAttribute("aria-disabled")).toBeNull();

    fireEvent.click(previous);
    expect(currentPage()).toBe("1");
    await user.click(next);
    await user.click(next);
    expect(currentPage()).toBe("3");
    expect(cardTitles()).toEqual(["Rezept 25", "Rezept 26", "Rezept 27", "Rezept 28", "Rezept 29", "Rezept 30"]);
    expect(next.getAttribute("aria-disabled")).toBe("true");
    expect(next.tabIndex).toBe(-1);
    fireEvent.click(next);
    expect(currentPage()).toBe("3");
    await user.click(previous);
    expect(currentPage()).toBe("2");
  });

  it("shows the page numbers with gaps that read 'Weitere Seiten'", async () => {
    const user = setup();
    arrange({ recipes: listOf(12 * 10) });
    renderAt("/");
    await goToPage(user, 2);
    await user.click(screen.getByRole("button", { name: "Weiter" }));
    await user.click(screen.getByRole("button", { name: "Weiter" }));
    const items = [...navigator()!.querySelectorAll("li")].slice(1, -1).map((li) => li.textContent);
    expect(items).toEqual(["1", "Weitere Seiten", "3", "4", "5", "Weitere Seiten", "10"]);
    const gap = screen.getAllByTestId("page-gap")[0]!;
    expect(gap.querySelector("button")).toBeNull();
    expect(gap.querySelector(".sr-only")?.textContent).toBe("Weitere Seiten");
  });

  it("steps back from the page shown when the list has shrunk below the page asked for", async () => {
    const user = setup();
    arrange({ recipes: listOf(60) });
    renderAt("/");
    await goToPage(user, 5);
    act(() => useRecipeStore.setState({ recipes: listOf(30) }));
    expect(currentPage()).toBe("3");
    await user.click(screen.getByRole("button", { name: "Zurück" }));
    expect(currentPage()).toBe("2");
  });
});

describe("another page", () => {
  // jsdom lays nothing out: where the list's top is stands in for the scrolling.
  let scrolled: Mock<(this: Element, options?: ScrollIntoViewOptions | boolean) => void>;
  beforeEach(() => {
    scrolled = vi.fn();
    Element.prototype.scrollIntoView = scrolled;
  });
  const listTopAt = (top: number) =>
    vi.spyOn(screen.getByTestId("recipe-grid"), "getBoundingClientRect").mockReturnValue(new DOMRect(0, top, 800, 2000));

  it.each([
    { where: "scrolled away above the window", top: -900, brought: true },
    { where: "under the header", top: 40, brought: true },
    { where: "in view", top: 300, brought: false },
  ])("brings the top of the list into view when it is $where", async ({ top, brought }) => {
    const user = setup();
    arrange({ recipes: listOf(30) });
    renderAt("/");
    // The list keeps 5rem clear of the window's top, for the header.
    screen.getByTestId("recipe-grid").style.scrollMarginTop = "80px";
    listTopAt(top);
    await goToPage(user, 2);
    await user.click(screen.getByRole("button", { name: "Weiter" }));
    expect(currentPage()).toBe("3");
    if (brought) {
      expect(scrolled).toHaveBeenCalledTimes(2);
      expect(scrolled.mock.contexts).toEqual([screen.getByTestId("recipe-grid"), screen.getByTestId("recipe-grid")]);
      expect(scrolled).toHaveBeenCalledWith({ block: "start" });
    } else {
      expect(scrolled).not.toHaveBeenCalled();
    }
  });
});

describe("back to page 1", () => {
  const SOUPS = listOf(40, (n) => ({ category: n % 2 ? SOUP : CAKE, favorites_count: n % 5 }));

  it.each([
    { change: "typing into the search box", act: async (user: User) => user.type(searchField(), "1") },
    { change: "choosing a category", act: async (user: User) => user.click(pill("Suppen")) },
    { change: "changing the sort", act: async (user: User) => chooseSort(user, "Beliebteste") },
    { change: "switching the tab", act: async (user: User) => user.click(screen.getByRole("tab", { name: "Favoriten" })) },
  ])("$change on page 3 returns to page 1", async ({ act: change }) => {
    const user = setup();
    arrange({ recipes: SOUPS, favorites: SOUPS, signedIn: true });
    renderAt("/");
    await screen.findByRole("button", { name: "Suppen" });
    await goToPage(user, 3);
    await change(user);
    expect(currentPage()).toBe("1");
  });
});

describe("allergen and vegan filter", () => {
  const withoutGroup = () => screen.getByRole("group", { name: "Ohne Allergene" });
  const without = (name: string) => within(withoutGroup()).getByRole("button", { name });
  const veganOnly = () => screen.getByRole("button", { name: "Nur vegan" });
  const toggle = () => screen.getByTestId("allergen-filter-toggle");
  const MARKED = [
    listEntry("a", { title: "Käsespätzle", category: SOUP, allergens: ["gluten", "eggs", "milk"] }),
    listEntry("b", { title: "Linsensuppe", category: SOUP, allergens: ["celery"], is_vegan: true }),
    listEntry("c", { title: "Stockbrot", category: CAKE, allergens: ["gluten"], is_vegan: true, favorites_count: 3 }),
    listEntry("d", { title: "Kräuterquark", category: SOUP, allergens: ["milk"] }),
  ];

  it("'Ohne …' leaves out the recipes marked with any allergen chosen; several at once; with search and category", async () => {
    const user = setup();
    arrange({ recipes: MARKED });
    renderAt("/");
    expect(toggle().textContent).toBe("Ohne …");
    expect(toggle().getAttribute("aria-expanded")).toBe("false");
    expect(screen.queryByRole("group", { name: "Ohne Allergene" })).toBeNull();

    await user.click(toggle());
    expect(within(withoutGroup()).getAllByRole("button").map((b) => b.textContent)).toEqual([
      "Glutenhaltiges Getreide", "Krebstiere", "Eier", "Fisch", "Erdnüsse", "Soja", "Milch",
      "Schalenfrüchte", "Sellerie", "Senf", "Sesamsamen", "Schwefeldioxid und Sulphite", "Lupinen", "Weichtiere",
    ]);
    expect(screen.queryByTestId("allergen-filter-hint")).toBeNull();
    await user.click(without("Milch"));
    expect(cardTitles()).toEqual(["Linsensuppe", "Stockbrot"]);
    expect(without("Milch").getAttribute("aria-pressed")).toBe("true");
    expect(toggle().textContent).toBe("Ohne Milch");
    expect(screen.getByTestId("allergen-filter-hint").textContent).toBe("Rezepte ohne Allergenangaben werden auch gezeigt.");

    await user.click(without("Glutenhaltiges Getreide"));
    expect(cardTitles()).toEqual(["Linsensuppe"]);
    expect(toggle().textContent).toBe("Ohne Glutenhaltiges Getreide, Milch");

    await user.click(without("Glutenhaltiges Getreide"));
    await user.click(await screen.findByRole("button", { name: "Kuchen" }));
    expect(cardTitles()).toEqual(["Stockbrot"]);
    await user.type(searchField(), "linsen");
    expect(cardTitles()).toEqual([]);

    // Closing the pills keeps what was chosen.
    await user.click(toggle());
    expect(screen.queryByRole("group", { name: "Ohne Allergene" })).toBeNull();
    expect(toggle().textContent).toBe("Ohne Milch");
  });

  it("'Nur vegan' keeps the vegan recipes; with the sort and 'Ohne …'", async () => {
    const user = setup();
    arrange({ recipes: MARKED });
    renderAt("/");
    await user.click(veganOnly());
    expect(veganOnly().getAttribute("aria-pressed")).toBe("true");
    expect(cardTitles()).toEqual(["Linsensuppe", "Stockbrot"]);
    await chooseSort(user, "Beliebteste");
    expect(cardTitles()).toEqual(["Stockbrot", "Linsensuppe"]);
    await user.click(toggle());
    await user.click(without("Sellerie"));
    expect(cardTitles()).toEqual(["Stockbrot"]);
    await user.click(veganOnly());
    expect(cardTitles()).toEqual(["Stockbrot", "Käsespätzle", "Kräuterquark"]);
  });

  it("is kept when switching tabs", async () => {
    const user = setup();
    arrange({ recipes: MARKED, favorites: MARKED.slice(0, 2), signedIn: true });
    renderAt("/");
    await user.click(toggle());
    await user.click(without("Milch"));
    await user.click(veganOnly());
    await user.click(screen.getByRole("tab", { name: "Favoriten" }));
    expect(shownRoute()).toBe("/favorites");
    expect(cardTitles()).toEqual(["Linsensuppe"]);
    expect(veganOnly().getAttribute("aria-pressed")).toBe("true");
    expect(toggle().textContent).toBe("Ohne Milch");
    await user.click(screen.getByRole("tab", { name: "Rezepte" }));
    expect(cardTitles()).toEqual(["Linsensuppe", "Stockbrot"]);
  });

  it.each([
    { change: "choosing an allergen to leave out", act: async (user: User) => { await user.click(toggle()); await user.click(without("Fisch")); } },
    { change: "choosing 'Nur vegan'", act: async (user: User) => user.click(veganOnly()) },
  ])("$change on page 3 returns to page 1", async ({ act: change }) => {
    const user = setup();
    arrange({ recipes: listOf(40, () => ({ is_vegan: true })) });
    renderAt("/");
    await goToPage(user, 3);
    await change(user);
    expect(currentPage()).toBe("1");
  });
});

describe("tabs", () => {
  it("switching replaces the history entry and keeps search, category and sort", async () => {
    const user = setup();
    const soups = [listEntry("a", { title: "Linsensuppe", category: SOUP }), listEntry("b", { title: "Erbsensuppe", category: SOUP, favorites_count: 3 })];
    arrange({ recipes: [...soups, listEntry("c", { title: "Suppenkuchen", category: CAKE })], favorites: soups, signedIn: true });
    renderAt("/");
    expect(shownRoute()).toBe("/");
    expect(screen.getByRole("tab", { name: "Rezepte" }).getAttribute("aria-selected")).toBe("true");
    expect(searchField().placeholder).toBe("Rezept suchen...");

    await user.type(searchField(), "suppe");
    await user.click(await screen.findByRole("button", { name: "Suppen" }));
    await chooseSort(user, "Beliebteste");
    expect(cardTitles()).toEqual(["Erbsensuppe", "Linsensuppe"]);

    await user.click(screen.getByRole("tab", { name: "Favoriten" }));
    expect(where()).toEqual({ path: "/favorites", action: "REPLACE" });
    expect(shownRoute()).toBe("/favorites");
    expect(screen.getByRole("tab", { name: "Favoriten" }).getAttribute("aria-selected")).toBe("true");
    expect(searchField().value).toBe("suppe");
    expect(searchField().placeholder).toBe("Favoriten durchsuchen");
    expect(pill("Suppen").getAttribute("aria-pressed")).toBe("true");
    expect(screen.getByRole("combobox", { name: "Sortierung wählen" }).textContent).toBe("Beliebteste");
    expect(cardTitles()).toEqual(["Erbsensuppe", "Linsensuppe"]);

    await user.click(screen.getByRole("tab", { name: "Rezepte" }));
    expect(where()).toEqual({ path: "/", action: "REPLACE" });
    expect(searchField().value).toBe("suppe");
  });

  it("a card links to the recipe's detail", async () => {
    const user = setup();
    arrange({ recipes: [listEntry("7b1c-42", { title: "Linsensuppe" })] });
    // The detail the card leads to reads its recipe; the service has none.
    backendFetch.current!.on("GET", "/rest/v1/recipes", {
      status: 406,
      body: { code: "PGRST116", details: "The result contains 0 rows", hint: null, message: "Cannot coerce the result to a single JSON object" },
    });
    renderAt("/");
    const card = screen.getByRole("link", { name: /Linsensuppe/ });
    expect(card.getAttribute("href")).toBe("/recipes/7b1c-42");
    await user.click(card);
    expect(where()).toEqual({ path: "/recipes/7b1c-42", action: "PUSH" });
    expect(shownRoute()).toBe("/recipes/:id");
    expect(await screen.findByTestId("recipe-not-found")).toBeTruthy();
  });
});

describe("loading", () => {
  it("a visitor's opening loads the recipes once and no favourites", () => {
    renderAt("/favorites");
    expect(fetchRecipes).toHaveBeenCalledTimes(1);
    expect(fetchFavoriteRecipes).not.toHaveBeenCalled();
  });

  it("a member's favourites load on opening and again whenever the user changes", () => {
    arrange({ signedIn: true });
    renderAt("/");
    expect(fetchRecipes).toHaveBeenCalledTimes(1);
    expect(fetchFavoriteRecipes).toHaveBeenCalledTimes(1);
    // A refreshed session delivers the user anew.
    act(() => useSessionStore.setState({ user: { ...memberSession().user } }));
    expect(fetchFavoriteRecipes).toHaveBeenCalledTimes(2);
    act(() => useSessionStore.setState({ session: null, user: null }));
    expect(fetchFavoriteRecipes).toHaveBeenCalledTimes(2);
    act(() => useSessionStore.setState({ user: memberSession().user }));
    expect(fetchFavoriteRecipes).toHaveBeenCalledTimes(3);
    expect(fetchRecipes).toHaveBeenCalledTimes(1);
  });

  it("a failed load shows no message and leaves the empty state", async () => {
    arrange({ signedIn: true });
    useRecipeStore.setState({ fetchRecipes: vi.fn(async () => Promise.reject(new Error("offline"))) });
    useFavoritesStore.setState({ fetchFavoriteRecipes: vi.fn(async () => Promise.reject(new Error("offline"))) });
    renderAt("/");
    await waitFor(() => expect(emptyTexts()).toEqual(["Keine Rezepte gefunden."]));
    expect(document.querySelector("[data-sonner-toast]")).toBeNull();
  });

  it.each([
    { path: "/", loading: "recipes", shown: true },
    { path: "/", loading: "favorites", shown: false },
    { path: "/favorites", loading: "favorites", shown: true },
    { path: "/favorites", loading: "recipes", shown: false },
  ])("on $path the loading line shows while the $loading load: $shown", ({ path, loading, shown }) => {
    arrange({ recipes: listOf(2), favorites: listOf(2), signedIn: true });
    if (loading === "recipes") useRecipeStore.setState({ isLoading: true });
    else useFavoritesStore.setState({ isLoading: true });
    renderAt(path);
    expect(screen.queryByTestId("browser-loading")?.textContent ?? null).toBe(shown ? "Laden..." : null);
    expect(cardTitles()).toHaveLength(shown ? 0 : 2);
  });
});

describe("empty states", () => {
  it.each([
    { path: "/", signedIn: false, want: ["Keine Rezepte gefunden."] },
    { path: "/", signedIn: true, want: ["Keine Rezepte gefunden."] },
    { path: "/favorites", signedIn: true, want: ["Noch keine Favoriten.", "Finde dein Lieblingsrezept in der Rezeptliste!"] },
    { path: "/favorites", signedIn: false, want: ["Favoriten", "Melde dich an, um Rezepte zu favorisieren."] },
  ])("$path, signed in $signedIn: $want", ({ path, signedIn, want }) => {
    arrange({ signedIn });
    renderAt(path);
    expect(emptyTexts()).toEqual(want);
    expect(screen.queryByRole("button", { name: "Anmelden" })).toBeNull();
  });

  it("a visitor sees all recipes on / and the guest texts on /favorites", () => {
    arrange({ recipes: listOf(3) });
    renderAt("/favorites");
    expect(emptyTexts()).toEqual(["Favoriten", "Melde dich an, um Rezepte zu favorisieren."]);
    fireEvent.mouseDown(screen.getByRole("tab", { name: "Rezepte" }), { button: 0 });
    expect(cardTitles()).toEqual(["Rezept 1", "Rezept 2", "Rezept 3"]);
  });

  it("favourites that all fail the search show 'Noch keine Favoriten.'", async () => {
    const user = setup();
    arrange({ favorites: listOf(3), signedIn: true });
    renderAt("/favorites");
    expect(cardTitles()).toHaveLength(3);
    await user.type(searchField(), "gibt es nicht");
    expect(emptyTexts()).toEqual(["Noch keine Favoriten.", "Finde dein Lieblingsrezept in der Rezeptliste!"]);
  });
});

describe("category pills", () => {
  it("'Alle' and the categories in order; the chosen one stays chosen until 'Alle'", async () => {
    const user = setup();
    arrange({ recipes: [listEntry("a", { title: "Suppe", category: SOUP }), listEntry("b", { title: "Kuchen", category: CAKE }), listEntry("c", { title: "Ohne" })] });
    renderAt("/");
    await screen.findByRole("button", { name: "Suppen" });
    const group = screen.getByRole("group", { name: "Kategoriefilter" });
    expect(within(group).getAllByRole("button").map((b) => [b.textContent, b.getAttribute("aria-pressed")])).toEqual([
      ["Alle", "true"],
      ["Suppen", "false"],
      ["Kuchen", "false"],
    ]);
    expect(pill("Alle").dataset.variant).toBe("default");
    expect(pill("Suppen").dataset.variant).toBe("outline");

    await user.click(pill("Kuchen"));
    await user.click(pill("Kuchen"));
    expect(pill("Kuchen").getAttribute("aria-pressed")).toBe("true");
    expect(pill("Kuchen").dataset.variant).toBe("default");
    expect(pill("Alle").getAttribute("aria-pressed")).toBe("false");
    expect(cardTitles()).toEqual(["Kuchen"]);
    await user.click(pill("Alle"));
    expect(cardTitles()).toEqual(["Suppe", "Kuchen", "Ohne"]);
  });

  it("only 'Alle' is there while the categories load and when they fail", async () => {
    backendFetch.current!.on("GET", "/rest/v1/categories", { status: 500, body: { message: "kaputt" } });
    renderAt("/");
    const buttons = () => within(screen.getByRole("group", { name: "Kategoriefilter" })).getAllByRole("button").map((b) => b.textContent);
    expect(buttons()).toEqual(["Alle"]);
    await waitFor(() => expect(backendFetch.current!.requests.some((r) => r.url.includes("/categories"))).toBe(true));
    await act(async () => {});
    expect(buttons()).toEqual(["Alle"]);
  });
});

describe("RecipeCard", () => {
  it.each([
    { what: "a time of 0", fields: { prep_time_minutes: 0 }, time: "0 Min" },
    { what: "a time", fields: { prep_time_minutes: 35 }, time: "35 Min" },
    { what: "no time", fields: { prep_time_minutes: null }, time: null },
  ])("shows $what as $time", ({ fields, time }) => {
    arrange({ recipes: [listEntry("a", fields)] });
    renderAt("/");
    expect(screen.queryByTestId("recipe-card-time")?.textContent ?? null).toBe(time);
  });

  it("shows the photo with the title as its text, the count and the author", () => {
    arrange({
      recipes: [
        listEntry("a", { title: "Linsensuppe", image_path: "u1/123.png", favorites_count: 4, author: { display_name: "Anna Beispiel", avatar_path: null } }),
      ],
    });
    renderAt("/");
    const card = screen.getByTestId("recipe-card");
    const photo = within(card).getByRole("img", { name: "Linsensuppe" });
    expect(photo.getAttribute("src")).toMatch(/\/storage\/v1\/object\/public\/recipe-images\/u1\/123\.card\.webp$/);
    // Photos out of sight wait, and none holds up the first paint.
    expect([photo.getAttribute("loading"), photo.getAttribute("decoding")]).toEqual(["lazy", "async"]);
    expect(within(card).getByTestId("recipe-card-favorites").textContent).toBe("4");
    expect(card.querySelector('[data-slot="member-avatar-initials"]')?.textContent).toBe("AB");
    expect(card.textContent).toContain("Anna Beispiel");
    expect(card.textContent).not.toContain("Kein Foto");
  });

  it("stands in for a missing photo with 'Kein Foto' and shows no author line without an author", () => {
    arrange({ recipes: [listEntry("a", { title: "Tee" })] });
    renderAt("/");
    const card = screen.getByTestId("recipe-card");
    expect(card.querySelector("img")).toBeNull();
    expect(card.textContent).toBe("Kein FotoTee0");
  });
});

describe("search field", () => {
  it("takes Ctrl+F and filters at every keystroke", async () => {
    const user = setup();
    arrange({ recipes: listOf(13) });
    renderAt("/");
    await user.keyboard("{Control>}f{/Control}");
    expect(document.activeElement).toBe(searchField());
    await user.keyboard("1");
    expect(cardTitles()).toEqual(["Rezept 1", "Rezept 10", "Rezept 11", "Rezept 12", "Rezept 13"]);
    await user.keyboard("3");
    expect(cardTitles()).toEqual(["Rezept 13"]);
  });

  it("fills the cards in their places with the recipes found, each with its own link and photo", async () => {
    const user = setup();
    arrange({ recipes: listOf(13, (n) => ({ image_path: `u1/${n}.jpg` })) });
    renderAt("/");
    const [first] = screen.getAllByTestId("recipe-card");
    const firstPhoto = within(first!).getByRole("img", { name: "Rezept 1" });
    await user.type(searchField(), "13");
    expect(cardTitles()).toEqual(["Rezept 13"]);
    const [card] = screen.getAllByTestId("recipe-card");
    expect(card).toBe(first);
    expect(card!.getAttribute("href")).toBe("/recipes/r13");
    // A new image element: the photo before is not left in sight while this one loads.
    const photo = within(card!).getByRole("img", { name: "Rezept 13" });
    expect(photo).not.toBe(firstPhoto);
    expect(photo.getAttribute("src")).toMatch(/\/u1\/13\.card\.webp$/);
  });
});
