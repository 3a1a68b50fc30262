// The screens while the service is out of reach, with the real stores over a
// scripted backend client: the banner under the header, writes refused at
// once with the offline text and nothing sent, and the open recipe read
// again quietly when the connection comes back.
import { act, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { RecipeDetailRow } from "@ui/backend/records";
import { useConnectionStore, useFavoritesStore, useRecipeStore } from "@ui/state";
import { useCommentStore } from "@ui/state/comments";
import { createFakeClient, listEntry, type FakeClient } from "@ui/state/testing";
import { renderAt, setStore, shownRoute, shownToasts } from "@ui/screens/test-utils";

const box = vi.hoisted(() => ({ fake: undefined as unknown as FakeClient }));
vi.mock("@ui/backend/instance", () => ({
  backend: new Proxy({}, { get: (_target, key) => (box.fake.client as unknown as Record<PropertyKey, unknown>)[key] }),
}));

const OFFLINE = "Diese Funktion ist offline nicht verfügbar.";

function recipeRow(): RecipeDetailRow {
  const { favorites_count: _, ...row } = listEntry("r1", { title: "Linsensuppe" });
  return { ...row, category_id: null, author_id: "u-ben", updated_at: null, ingredients: [], steps: [], utensils: [], tags: [] } as unknown as RecipeDetailRow;
}

const banner = () => screen.queryByTestId("offline-banner");
const goOffline = () => act(() => useConnectionStore.setState({ online: false }));
const comeBack = () => act(() => useConnectionStore.getState().reachable());

beforeEach(() => {
  box.fake = createFakeClient();
  box.fake.on({ kind: "select", target: "recipes" }, { data: recipeRow(), error: null });
  box.fake.on({ kind: "select", target: "comments" }, { data: [], error: null });
  setStore({ signedIn: true });
  useFavoritesStore.getState().reset();
  useRecipeStore.setState({ recipes: [] });
  useCommentStore.setState({ comments: [], currentRecipeId: null, isLoading: false });
});

afterEach(() => comeBack());

describe("offline", () => {
  it("shows the banner right under the header while offline, and not online", async () => {
    renderAt("/recipes/r1");
    await screen.findByTestId("recipe-detail");
    expect(banner()).toBeNull();
    await goOffline();
    expect(banner()?.textContent).toBe("Du bist offline");
    expect(document.querySelector("header")?.nextElementSibling).toBe(banner());
    await comeBack();
    expect(banner()).toBeNull();
  });

  it("refuses a favourite mark and a comment at once with the offline text, keeps both as they were and sends nothing", async () => {
    const user = userEvent.setup();
    renderAt("/recipes/r1");
    await screen.findByTestId("recipe-detail");
    await waitFor(() => expect(useCommentStore.getState().isLoading).toBe(false));
    await goOffline();
    const before = box.fake.calls.length;

    await user.click(screen.getByTestId("favorite-button"));
    await waitFor(() => expect(shownToasts()).toEqual([{ type: "error", text: OFFLINE }]));
    expect(screen.getByTestId("favorite-button").getAttribute("data-favorited")).toBe("false");

    await user.type(screen.getByTestId("comment-input"), "Lecker");
    await user.click(screen.getByTestId("comment-send"));
    await waitFor(() => expect(shownToasts()).toHaveLength(2));
    expect((screen.getByTestId("comment-input") as HTMLTextAreaElement | HTMLInputElement).value).toBe("Lecker");
    expect(box.fake.calls.slice(before)).toEqual([]);
  });

  it("reads the open recipe and its comments again, without the loading text, when the connection comes back", async () => {
    renderAt("/recipes/r1");
    await screen.findByTestId("recipe-detail");
    await goOffline();
    const reads = () => box.fake.callsOf("select", "recipes").length + box.fake.callsOf("select", "comments").length;
    const before = reads();
    await comeBack();
    await waitFor(() => expect(reads()).toBe(before + 2));
    expect(screen.queryByText("Laden...")).toBeNull();
    expect(shownRoute()).toBe("/recipes/:id");
  });
});
