// The cooking plan drawn by the route table, with the real plan store over a
// scripted backend client: the empty plan, the planned recipes and their
// summed shopping list, servings, ticks, removing, recipes deleted
// meanwhile, a failed load, copying and printing.
import { act, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { toast } from "sonner";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { RecipeDetailRow } from "@ui/backend/records";
import { usePlanStore } from "@ui/state/plan";
import { createFakeClient, deferred, detailRow, refusal, type FakeClient } from "@ui/state/testing";
import { renderAt, setStore, shownRoute, shownToasts } from "@ui/screens/test-utils";

const box = vi.hoisted(() => ({ fake: undefined as unknown as FakeClient }));
vi.mock("@ui/backend/instance", () => ({
  backend: new Proxy({}, { get: (_target, key) => (box.fake.client as unknown as Record<PropertyKey, unknown>)[key] }),
}));

const SCHMARRN = detailRow("r1", "Kaiserschmarrn", [[250, "g", "Mehl"], [0.5, "l", "Milch"], [null, null, "Salz"]], { image_path: "u/k.png" });
const PFANNKUCHEN = detailRow("r2", "Pfannkuchen", [[250, "g", "Mehl"], [2, "EL", "Öl"], [0.5, "l", "Milch"]]);

function plan(...entries: [id: string, servings: number, title: string][]) {
  usePlanStore.setState({ entries: entries.map(([recipeId, servings, title]) => ({ recipeId, servings, title })), ticked: [] });
}

function serve(...rows: RecipeDetailRow[]) {
  box.fake.on({ kind: "select", target: "recipes" }, { data: rows, error: null });
}

const shown = () => screen.findByTestId("shopping-list");
const lines = () => screen.getAllByTestId("shopping-line").map((line) => line.querySelector("label")!.textContent);
const planned = () =>
  screen.getAllByTestId("planned-recipe").map((item) => [
    within(item).getByTestId("planned-title").textContent,
    item.querySelector('[data-slot="number-stepper-value"]')!.textContent,
  ]);
/** Texts of the notifications on screen, newest first; those of earlier tests may still be there for the rest of their lifetime. */
/** Sends the notifications of earlier tests away, so that a test sees only its own. */
async function clearToasts() {
  act(() => void toast.dismiss());
  await waitFor(() => expect(shownToasts()).toEqual([]));
}

beforeEach(() => {
  box.fake = createFakeClient();
  setStore();
  plan();
});
afterEach(() => vi.restoreAllMocks());

describe("the plan", () => {
  it("says so when nothing is planned, and asks the service nothing", async () => {
    renderAt("/plan");
    expect(shownRoute()).toBe("/plan");
    expect(screen.getByTestId("plan-empty").textContent).toBe("Dein Kochplan ist leer.Öffne ein Rezept und wähle „Zum Kochplan“.");
    expect(screen.queryByRole("button", { name: "Drucken" })).toBeNull();
    await act(async () => {});
    expect(box.fake.calls).toEqual([]);
  });

  it("loads the planned recipes in one request and sums their ingredients into one list", async () => {
    const answer = deferred();
    box.fake.on({ kind: "select", target: "recipes" }, () => answer.promise);
    plan(["r1", 8, "Kaiserschmarrn"], ["r2", 6, "Pfannkuchen"]);
    renderAt("/plan");
    expect(planned()).toEqual([["Kaiserschmarrn", "8"], ["Pfannkuchen", "6"]]);
    expect(screen.getByText("Laden...")).toBeTruthy();
    answer.resolve({ data: [PFANNKUCHEN, SCHMARRN], error: null });
    await shown();
    expect(box.fake.calls).toHaveLength(1);
    expect(box.fake.calls[0]).toMatchObject({ filters: { id: ["r1", "r2"] } });
    expect(lines()).toEqual(["875 g Mehl", "1,75 l Milch", "3 EL Öl", "Salz"]);
    expect(screen.getAllByTestId("shopping-sources").map((s) => s.textContent)).toEqual([
      "aus Kaiserschmarrn, Pfannkuchen",
      "aus Kaiserschmarrn, Pfannkuchen",
      "aus Pfannkuchen",
      "aus Kaiserschmarrn",
    ]);
    const item = screen.getAllByTestId("planned-recipe")[0]!;
    expect(within(item).getByRole("link").getAttribute("href")).toBe("/recipes/r1");
    expect((within(item).getByTestId("planned-photo") as HTMLImageElement).src).toMatch(/recipe-images\/u\/k\.card\.webp$/);
    expect(screen.getByTestId("plan-count").textContent).toBe("2");
  });

  it("sums anew when a recipe's servings change, and keeps them in the plan", async () => {
    const user = userEvent.setup();
    serve(SCHMARRN, PFANNKUCHEN);
    plan(["r1", 8, "Kaiserschmarrn"], ["r2", 6, "Pfannkuchen"]);
    renderAt("/plan");
    await shown();
    await user.click(screen.getByRole("button", { name: "Portionen für Pfannkuchen erhöhen" }));
    expect(planned()).toEqual([["Kaiserschmarrn", "8"], ["Pfannkuchen", "7"]]);
    expect(lines()).toEqual(["937,5 g Mehl", "1,88 l Milch", "3,5 EL Öl", "Salz"]);
    expect(usePlanStore.getState().entries.map((e) => e.servings)).toEqual([8, 7]);
  });

  it("ticks lines off, clears them with 'Liste zurücksetzen', and drops the ticks of lines that leave the list", async () => {
    const user = userEvent.setup();
    serve(SCHMARRN, PFANNKUCHEN);
    plan(["r1", 4, "Kaiserschmarrn"], ["r2", 4, "Pfannkuchen"]);
    renderAt("/plan");
    await shown();
    const reset = screen.getByRole("button", { name: "Liste zurücksetzen" }) as HTMLButtonElement;
    expect(reset.disabled).toBe(true);
    await user.click(screen.getByRole("checkbox", { name: "500 g Mehl" }));
    await user.click(screen.getByRole("checkbox", { name: "Salz" }));
    expect(screen.getAllByTestId("shopping-line").map((l) => l.dataset.ticked)).toEqual(["true", "false", "false", "true"]);
    expect(reset.disabled).toBe(false);
    await user.click(reset);
    expect(usePlanStore.getState().ticked).toEqual([]);
    expect(within(screen.getByTestId("shopping-list")).getAllByRole("checkbox").every((c) => c.getAttribute("aria-checked") === "false")).toBe(true);

    // Salt comes only from the Kaiserschmarrn; its tick goes with it, the flour's stays.
    await user.click(screen.getByRole("checkbox", { name: "500 g Mehl" }));
    await user.click(screen.getByRole("checkbox", { name: "Salz" }));
    await user.click(screen.getByRole("button", { name: "Kaiserschmarrn aus dem Kochplan entfernen" }));
    expect(planned()).toEqual([["Pfannkuchen", "4"]]);
    expect(lines()).toEqual(["250 g Mehl", "500 ml Milch", "2 EL Öl"]);
    await waitFor(() => expect(usePlanStore.getState().ticked).toHaveLength(1));
    expect(screen.getByRole("checkbox", { name: "250 g Mehl" }).getAttribute("aria-checked")).toBe("true");
    expect(screen.getByTestId("plan-count").textContent).toBe("1");

    await user.click(screen.getByRole("button", { name: "Pfannkuchen aus dem Kochplan entfernen" }));
    expect(screen.getByTestId("plan-empty")).toBeTruthy();
    expect(screen.queryByTestId("plan-count")).toBeNull();
  });

  it.each([
    { what: "one recipe", gone: ["r2"], text: "„Pfannkuchen“ wurde gelöscht und aus dem Kochplan entfernt." },
    { what: "two recipes", gone: ["r1", "r2"], text: "2 Rezepte wurden gelöscht und aus dem Kochplan entfernt." },
  ])("drops $what deleted meanwhile with one notification", async ({ gone, text }) => {
    const answer = deferred();
    box.fake.on({ kind: "select", target: "recipes" }, () => answer.promise);
    plan(["r1", 4, "Kaiserschmarrn"], ["r2", 4, "Pfannkuchen"]);
    renderAt("/plan");
    await clearToasts();
    answer.resolve({ data: [SCHMARRN, PFANNKUCHEN].filter((r) => !gone.includes(r.id)), error: null });
    await waitFor(() => expect(shownToasts()).toEqual([{ type: "info", text }]));
    await act(async () => {});
    expect(shownToasts()).toEqual([{ type: "info", text }]);
    expect(usePlanStore.getState().entries.map((e) => e.recipeId)).toEqual(["r1", "r2"].filter((id) => !gone.includes(id)));
  });

  it("keeps the plan when the recipes cannot be loaded, and loads again on request", async () => {
    const user = userEvent.setup();
    box.fake.on({ kind: "select", target: "recipes" }, { data: null, error: refusal("Failed to fetch", 0) });
    plan(["r1", 8, "Kaiserschmarrn"]);
    renderAt("/plan");
    expect((await screen.findByTestId("plan-load-failed")).textContent).toContain("Die Rezepte des Kochplans konnten nicht geladen werden.");
    expect(planned()).toEqual([["Kaiserschmarrn", "8"]]);
    expect(usePlanStore.getState().entries).toHaveLength(1);
    expect((screen.getByRole("button", { name: "Drucken" }) as HTMLButtonElement).disabled).toBe(true);

    serve(SCHMARRN);
    await user.click(screen.getByRole("button", { name: "Erneut laden" }));
    await shown();
    expect(lines()).toEqual(["500 g Mehl", "1 l Milch", "Salz"]);
  });
});

describe("copying and printing", () => {
  beforeEach(() => {
    serve(SCHMARRN, PFANNKUCHEN);
    plan(["r1", 8, "Kaiserschmarrn"], ["r2", 6, "Pfannkuchen"]);
  });

  it("puts the list on the clipboard as text, one line per item", async () => {
    const user = userEvent.setup();
    renderAt("/plan");
    await shown();
    await clearToasts();
    const writeText = vi.spyOn(navigator.clipboard, "writeText").mockResolvedValue();
    await user.click(screen.getByRole("button", { name: "Als Text kopieren" }));
    expect(writeText).toHaveBeenCalledWith("875 g Mehl\n1,75 l Milch\n3 EL Öl\nSalz");
    await waitFor(() => expect(shownToasts()).toEqual([{ type: "success", text: "Einkaufsliste kopiert" }]));
  });

  it("says so when the text cannot be copied", async () => {
    const user = userEvent.setup();
    renderAt("/plan");
    await shown();
    await clearToasts();
    vi.spyOn(navigator.clipboard, "writeText").mockRejectedValue(new Error("NotAllowedError"));
    // The copy command of the older interface refuses too (jsdom has none of its own).
    const execCommand = vi.fn(() => false);
    Object.defineProperty(document, "execCommand", { value: execCommand, configurable: true });
    try {
      await user.click(screen.getByRole("button", { name: "Als Text kopieren" }));
      await waitFor(() => expect(shownToasts()).toEqual([{ type: "error", text: "Einkaufsliste konnte nicht kopiert werden" }]));
      expect(execCommand).toHaveBeenCalledWith("copy");
    } finally {
      Reflect.deleteProperty(document, "execCommand");
    }
  });

  it("prints the list followed by each recipe at its planned servings, drawn only while printing", async () => {
    const user = userEvent.setup();
    let drawn: HTMLElement[] = [];
    const print = vi.spyOn(window, "print").mockImplementation(() => {
      drawn = screen.getAllByTestId("plan-printout");
    });
    renderAt("/plan");
    await shown();
    expect(screen.queryByTestId("plan-printout")).toBeNull();
    await user.click(screen.getByRole("button", { name: "Drucken" }));
    expect(print).toHaveBeenCalledTimes(1);
    const printouts = drawn;
    expect(printouts.map((p) => [within(p).getByRole("heading", { level: 1 }).textContent, within(p).getByTestId("servings-shown").textContent])).toEqual([
      ["Kaiserschmarrn", "8"],
      ["Pfannkuchen", "6"],
    ]);
    expect(within(printouts[1]!).getAllByTestId("ingredient-line").map((l) => l.textContent)).toEqual(["375gMehl", "3ELÖl", "750mlMilch"]);
    // No steppers on paper.
    expect(within(printouts[0]!).queryByRole("button")).toBeNull();
    // Gone once printing is over.
    act(() => void window.dispatchEvent(new Event("afterprint")));
    expect(screen.queryByTestId("plan-printout")).toBeNull();
  });

  it("draws the lists and recipes for printing from the menu too", async () => {
    renderAt("/plan");
    await shown();
    act(() => void window.dispatchEvent(new Event("beforeprint")));
    expect(screen.getByTestId("plan-print").dataset.mode).toBe("lists");
    expect(screen.getAllByTestId("plan-printout")).toHaveLength(2);
    act(() => void window.dispatchEvent(new Event("afterprint")));
    expect(screen.queryByTestId("plan-print")).toBeNull();
  });
});
