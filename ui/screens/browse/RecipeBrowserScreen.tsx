import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useNavigate } from "react-router";
import { Tabs } from "radix-ui";
import { BookOpenIcon, HeartIcon } from "lucide-react";
import type { Id } from "@ui/backend/records";
import { Card } from "@ui/elements";
import { useCategories, useFavoritesStore, useRecipeStore, useSessionStore } from "@ui/state";
import { t } from "@ui/texts";
import { AllergenFilter } from "./AllergenFilter";
import { CategoryFilter } from "./CategoryFilter";
import { filterRecipes, NO_MARK_FILTER, prepareSearch, type MarkFilter, type RecipeSort } from "./filter-recipes";
import { PageNavigator } from "./PageNavigator";
import { PAGE_SIZE, pageCount } from "./page-numbers";
import { RecipeCard } from "./RecipeCard";
import { SearchBar } from "./SearchBar";
import { SortPicker } from "./SortPicker";

export type RecipeBrowserView = "all" | "favorites";

const PATHS: Record<RecipeBrowserView, string> = { all: "/", favorites: "/favorites" };

/**
 * The start screen: all recipes on "/", the member's favourites on
 * "/favorites", searched, filtered, sorted and paged here. Both routes are
 * served by this one screen, so switching tabs keeps search, category,
 * allergen and vegan filter and sort; they start afresh whenever the screen
 * opens.
 */
export function RecipeBrowserScreen({ view }: { view: RecipeBrowserView }) {
  const navigate = useNavigate();
  const user = useSessionStore((s) => s.user);
  const recipes = useRecipeStore((s) => s.recipes);
  const recipesLoading = useRecipeStore((s) => s.isLoading);
  const favoriteRecipes = useFavoritesStore((s) => s.favoriteRecipes);
  const favoritesLoading = useFavoritesStore((s) => s.isLoading);
  const { categories } = useCategories();

  const [search, setSearch] = useState("");
  const [categoryId, setCategoryId] = useState<Id | null>(null);
  const [sort, setSort] = useState<RecipeSort>("newest");
  const [marks, setMarks] = useState<MarkFilter>(NO_MARK_FILTER);
  const [page, setPage] = useState(1);

  // A change of tab, however it came about, starts again on page 1.
  const [pagedView, setPagedView] = useState(view);
  if (pagedView !== view) {
    setPagedView(view);
    setPage(1);
  }

  // A failed load shows nothing but what the store still holds.
  useEffect(() => {
    useRecipeStore.getState().fetchRecipes().catch(() => {});
  }, []);
  useEffect(() => {
    if (user) useFavoritesStore.getState().fetchFavoriteRecipes().catch(() => {});
  }, [user]);

  const onFavorites = view === "favorites";
  const source = onFavorites ? favoriteRecipes : recipes;
  const loading = onFavorites ? favoritesLoading : recipesLoading;
  // The search texts are lower-cased once the list is shown, not at the first keystroke.
  useEffect(() => prepareSearch(source), [source]);
  const filtered = useMemo(
    () => filterRecipes(source, search, categoryId, sort, marks),
    [source, search, categoryId, sort, marks],
  );
  const pages = pageCount(filtered.length);
  const current = Math.min(page, pages);
  const shown = filtered.slice((current - 1) * PAGE_SIZE, current * PAGE_SIZE);

  const changeView = (next: string) => {
    if (next === "all" || next === "favorites") navigate(PATHS[next], { replace: true });
  };
  // Every change of search, sort, category or marks starts again on page 1. Kept
  // the same from draw to draw, so controls that did not change are not
  // drawn again at each keystroke.
  const changeSearch = useCallback((text: string) => {
    setSearch(text);
    setPage(1);
  }, []);
  const changeSort = useCallback((next: RecipeSort) => {
    setSort(next);
    setPage(1);
  }, []);
  const changeCategory = useCallback((next: Id | null) => {
    setCategoryId(next);
    setPage(1);
  }, []);
  const changeMarks = useCallback((next: MarkFilter) => {
    setMarks(next);
    setPage(1);
  }, []);
  // Another page starts at the top of the list: when that has been scrolled
  // away under the header, the list is brought back to it.
  const grid = useRef<HTMLDivElement>(null);
  const changePage = (next: number) => {
    setPage(next);
    const list = grid.current;
    if (list && list.getBoundingClientRect().top < parseFloat(getComputedStyle(list).scrollMarginTop || "0")) {
      list.scrollIntoView({ block: "start" });
    }
  };

  return (
    <Tabs.Root
      value={view}
      onValueChange={changeView}
      data-route={PATHS[view]}
      data-testid="recipe-browser"
      className="flex flex-col gap-6"
    >
      <h1 className="sr-only">{t(view === "all" ? "tabs.recipes" : "tabs.favorites")}</h1>
      <Card className="mx-auto w-full max-w-2xl gap-3 px-6">
        <Tabs.List className="flex w-full rounded-lg bg-muted p-1">
          <BrowserTab value="all" icon={<BookOpenIcon aria-hidden />} label={t("tabs.recipes")} />
          <BrowserTab value="favorites" icon={<HeartIcon aria-hidden />} label={t("tabs.favorites")} />
        </Tabs.List>
        <div className="flex items-center gap-3">
          <SearchBar
            value={search}
            onChange={changeSearch}
            placeholder={onFavorites ? t("favorites.searchPlaceholder") : t("components.searchBar.placeholder")}
          />
          <SortPicker value={sort} onChange={changeSort} />
        </div>
        <CategoryFilter categories={categories} value={categoryId} onChange={changeCategory} />
        <AllergenFilter value={marks} onChange={changeMarks} />
      </Card>

      <Tabs.Content value={view} className="outline-none">
        {loading ? (
          <p data-testid="browser-loading" className="py-12 text-center text-muted-foreground">
            {`${t("common.loading")}...`}
          </p>
        ) : filtered.length === 0 ? (
          <EmptyState favorites={onFavorites} signedIn={user !== null} />
        ) : (
          <div className="flex flex-col gap-6">
            <div
              ref={grid}
              data-testid="recipe-grid"
              className="grid scroll-mt-20 grid-cols-1 gap-6 sm:grid-cols-2 lg:grid-cols-3"
            >
              {/* Cards are kept by their place on the page: a keystroke that
                  brings other recipes fills the cards there with them, which the
                  web view paints faster than as many new cards. */}
              {shown.map((recipe, slot) => (
                <RecipeCard key={slot} recipe={recipe} />
              ))}
            </div>
            {pages > 1 && <PageNavigator pages={pages} current={current} onChange={changePage} />}
          </div>
        )}
      </Tabs.Content>
    </Tabs.Root>
  );
}

function BrowserTab({ value, icon, label }: { value: string; icon: ReactNode; label: string }) {
  return (
    <Tabs.Trigger
      value={value}
      className="inline-flex flex-1 cursor-pointer items-center justify-center gap-2 rounded-md px-3 py-1.5 text-sm font-medium whitespace-nowrap text-muted-foreground transition-colors outline-none hover:text-foreground focus-visible:ring-[3px] focus-visible:ring-ring/50 data-[state=active]:bg-white data-[state=active]:text-foreground data-[state=active]:shadow-sm [&_svg]:size-4"
    >
      {icon}
      {label}
    </Tabs.Trigger>
  );
}

/** What an empty list shows: it depends only on the tab and whether somebody is signed in. */
function EmptyState({ favorites, signedIn }: { favorites: boolean; signedIn: boolean }) {
  if (!favorites) {
    return (
      <div data-testid="browser-empty" className="py-12 text-center">
        <p className="text-muted-foreground">{t("recipes.empty")}</p>
      </div>
    );
  }
  return (
    <div data-testid="browser-empty" className="py-12 text-center">
      {signedIn ? (
        <>
          <p className="text-muted-foreground">{t("favorites.empty")}</p>
          <p className="mt-2 text-sm text-muted-foreground">{t("favorites.emptyHint")}</p>
        </>
      ) : (
        <>
          <p className="font-medium">{t("favorites.guestTitle")}</p>
          <p className="mt-2 text-sm text-muted-foreground">{t("favorites.guestHint")}</p>
        </>
      )}
    </div>
  );
}
