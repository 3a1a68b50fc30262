// The cooking plan while the service is out of reach, with the real stores
// over a scripted backend client and an offline copy in memory: the planned
// recipes from the copy, the ones it lacks kept in the plan and named as
// missing from the shopping list (no "deleted" notice, ticks kept), the plan
// still changeable, and everything read again quietly when the connection
// comes back.
import { act, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useConnectionStore } from "@ui/state";
import { usePlanStore } from "@ui/state/plan";
import { offlineCopy } from "@ui/state/offline";
import { createFakeClient, detailRow, listEntry, type FakeClient } from "@ui/state/testing";
import { renderAt, setStore, shownToasts } from "@ui/screens/test-utils";

const box = vi.hoisted(() => ({ fake: undefined as unknown as FakeClient }));
vi.mock("@ui/backend/instance", () => ({
  backend: new Proxy({}, { get: (_target, key) => (box.fake.client as unknown as Record<PropertyKey, unknown>)[key] }),
}));
// The application's stores get a copy in memory (jsdom has no IndexedDB).
vi.mock("@ui/state/offline/instance", async (original) => {
  const real = await original<typeof import("@ui/state/offline/instance")>();
  const { createOfflineCopy } = await import("@ui/state/offline/copy");
  const { memoryCopyStorage } = await import("@ui/state/offline/storage");
  const copy = createOfflineCopy(memoryCopyStorage(), {
    fetchPhoto: async () => new Blob(["p"], { type: "image/png" }),
    console: { warn: () => {} },
  });
  return { ...real, offlineCopy: copy, appOffline: { connection: real.useConnectionStore, copy } };
});

const SUPPE = detailRow("r1", "Linsensuppe", [[500, "g", "Linsen"], [1, "l", "Brühe"]]);
const PFANNKUCHEN = detailRow("r2", "Pfannkuchen", [[250, "g", "Mehl"]]);

const planned = () =>
  screen.getAllByTestId("planned-recipe").map((item) => [
    within(item).getByTestId("planned-title").textContent,
    item.dataset.unavailable === "true",
  ]);
const lines = () => screen.getAllByTestId("shopping-line").map((line) => line.querySelector("label")!.textContent);
const missingNote = () => screen.queryByTestId("shopping-incomplete")?.textContent ?? null;

beforeEach(async () => {
  box.fake = createFakeClient();
  setStore();
  // Linsensuppe was opened before; Pfannkuchen is only in the list; the third is in neither.
  await offlineCopy!.keepRecipe(SUPPE);
  await offlineCopy!.keepRecipeList([{ ...listEntry("r2", { title: "Pfannkuchen" }) }]);
  await offlineCopy!.idle();
  usePlanStore.setState({
    entries: [
      { recipeId: "r1", servings: 10, title: "Linsensuppe" },
      { recipeId: "r2", servings: 4, title: "Pfannkuchen" },
      { recipeId: "r3", servings: 2, title: "Kaiserschmarrn" },
    ],
    ticked: ["mehl|g"],
  });
  act(() => useConnectionStore.setState({ online: false }));
});

afterEach(() => act(() => useConnectionStore.getState().reachable()));

describe("the plan offline", () => {
  it("shows the recipes from the copy, keeps the others planned and names them as missing from the list", async () => {
    const user = userEvent.setup();
    renderAt("/plan");
    expect(await screen.findByTestId("shopping-list")).toBeTruthy();
    expect(box.fake.calls).toEqual([]);
    expect(planned()).toEqual([
      ["Linsensuppe", false],
      ["Pfannkuchen", true],
      ["Kaiserschmarrn", true],
    ]);
    expect(screen.getAllByTestId("planned-unavailable").map((n) => n.textContent)).toEqual([
      "Offline nicht verfügbar",
      "Offline nicht verfügbar",
    ]);
    expect(lines()).toEqual(["2,5 l Brühe", "1,25 kg Linsen"]);
    expect(missingNote()).toBe("Offline fehlen hier die Zutaten von: Pfannkuchen, Kaiserschmarrn");
    // Nothing was taken for deleted: no notice, the plan and its ticks as they were.
    await act(async () => {});
    expect(shownToasts()).toEqual([]);
    expect(usePlanStore.getState().entries.map((e) => e.recipeId)).toEqual(["r1", "r2", "r3"]);
    expect(usePlanStore.getState().ticked).toEqual(["mehl|g"]);
    // A partial plan is not printed.
    expect((screen.getByRole("button", { name: "Drucken" }) as HTMLButtonElement).disabled).toBe(true);

    // The plan is kept on the device, so it can still be changed.
    await user.click(screen.getByRole("button", { name: "Portionen für Linsensuppe erhöhen" }));
    expect(lines()).toEqual(["2,75 l Brühe", "1,38 kg Linsen"]);
    await user.click(screen.getByRole("button", { name: "Kaiserschmarrn aus dem Kochplan entfernen" }));
    expect(missingNote()).toBe("Offline fehlen hier die Zutaten von: Pfannkuchen");
    expect(box.fake.calls).toEqual([]);
  });

  it("reads the plan's recipes again without the loading text when the connection comes back", async () => {
    renderAt("/plan");
    await screen.findByTestId("shopping-incomplete");
    box.fake.on({ kind: "select", target: "recipes" }, { data: [SUPPE, PFANNKUCHEN, detailRow("r3", "Kaiserschmarrn", [[250, "g", "Mehl"]])], error: null });
    await act(() => useConnectionStore.getState().reachable());
    expect(screen.queryByText("Laden...")).toBeNull();
    await waitFor(() => expect(missingNote()).toBeNull());
    expect(box.fake.callsOf("select", "recipes")).toHaveLength(1);
    expect(planned().every(([, unavailable]) => !unavailable)).toBe(true);
    expect(lines()).toEqual(["2,5 l Brühe", "1,25 kg Linsen", "375 g Mehl"]);
    expect((screen.getByRole("button", { name: "Drucken" }) as HTMLButtonElement).disabled).toBe(false);
  });
});
