// The camp on the plan screen, with the real plan store over a scripted
// backend client: participants changing the portions, a recipe put on a
// meal, eaters away and a vegan alternative, two shopping days with their
// own lists, ticks and own items, the plan's allergens, and the handbook on
// paper.
import "@ui/elements/test-dom";
import { act, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { loadEveryDeferredPart } from "@ui/elements/deferred";
import { emptyPlan, usePlanStore } from "@ui/state/plan";
import { createFakeClient, detailRow, type FakeClient } from "@ui/state/testing";
import { renderAt, setStore } from "@ui/screens/test-utils";

const box = vi.hoisted(() => ({ fake: undefined as unknown as FakeClient }));
vi.mock("@ui/backend/instance", () => ({
  backend: new Proxy({}, { get: (_target, key) => (box.fake.client as unknown as Record<PropertyKey, unknown>)[key] }),
}));

// All for 4 servings; the muesli's marks come out of order, as the service may send them.
const SUPPE = detailRow("r1", "Linsensuppe", [[400, "g", "Linsen"], [2, "Stk", "Karotten"], [2, "EL", "Essig"]], { allergens: ["celery", "mustard"] });
const CURRY = detailRow("r2", "Gemüsecurry", [[200, "ml", "Kokosmilch"], [1, "Stk", "Karotten"]], { is_vegan: true });
const MUESLI = detailRow("r3", "Müsli", [[50, "g", "Haferflocken"], [100, "ml", "Milch"]], { allergens: ["milk", "gluten", "nuts"] });

const lists = () =>
  screen.getAllByTestId("shopping-list").map((list) => [
    list.querySelector("h2")!.textContent,
    ...within(list).queryAllByTestId("shopping-line").map((line) => line.querySelector("label")!.textContent),
  ]);
const portions = () =>
  screen.getAllByTestId("camp-dish").map((dish) => [
    dish.closest('[data-testid="camp-day"]')!.getAttribute("data-day"),
    dish.closest('[data-testid="camp-meal"]')!.getAttribute("data-meal"),
    dish.querySelector("span")!.textContent,
    within(dish).getByTestId("dish-portions").textContent,
  ]);

beforeAll(() => loadEveryDeferredPart());

beforeEach(() => {
  box.fake = createFakeClient();
  box.fake.on({ kind: "select", target: "recipes" }, { data: [SUPPE, CURRY, MUESLI], error: null });
  setStore();
  const plan = emptyPlan("2027-07-26");
  usePlanStore.setState({
    ...plan,
    entries: [
      { recipeId: "r1", servings: 4, title: "Linsensuppe" },
      { recipeId: "r2", servings: 4, title: "Gemüsecurry" },
      { recipeId: "r3", servings: 8, title: "Müsli" },
    ],
    groups: plan.groups.map((g) => (g.id === "from5" ? { ...g, count: 10, vegan: 2 } : g.id === "adults" ? { ...g, count: 20, vegan: 1 } : g)),
    days: 2,
  });
});
afterEach(() => vi.restoreAllMocks());

describe("the camp plan", () => {
  it("puts a recipe on a meal with the eaters' portions and why, and sums the list for them", async () => {
    const user = userEvent.setup();
    renderAt("/plan");
    await screen.findAllByTestId("shopping-list");
    expect(screen.getAllByTestId("camp-day-label").map((d) => d.textContent)).toEqual(["Mo., 26.7.", "Di., 27.7."]);
    expect(screen.getByTestId("participants-total").textContent).toBe("30 Teilnehmende, davon 3 vegan");

    await user.click(screen.getByRole("combobox", { name: "Gericht für Mittagessen am Mo., 26.7. hinzufügen" }));
    await user.click(screen.getByRole("option", { name: "Linsensuppe" }));
    expect(portions()).toEqual([["0", "lunch", "Linsensuppe", "27 Portionen: 10 × 0,7 + 20 × 1,0"]]);
    // The soup is on a meal now; the others are on none and keep their servings.
    expect(screen.getAllByTestId("planned-meals").map((m) => m.textContent)).toEqual(["Auf 1 Mahlzeit", "Auf keiner Mahlzeit", "Auf keiner Mahlzeit"]);
    // 27 of 4 servings: 2700 g lentils, 13,5 EL vinegar bought as 203 ml, 13,5 carrots and the curry's one as 15; the curry and the muesli at their own servings.
    expect(lists()).toEqual([
      ["Einkaufsliste", "100 g Haferflocken", "15 Stk Karotten", "2,7 kg Linsen", "200 ml Kokosmilch", "203 ml Essig", "200 ml Milch"].sort(byName),
    ]);

    // A group's count and factor change the portions.
    const count = screen.getByRole("button", { name: "Anzahl Erwachsene erhöhen" });
    await user.click(count);
    const factor = screen.getByRole("textbox", { name: "Portionsfaktor Kinder 5–10" });
    await user.clear(factor);
    await user.type(factor, "0,85{Enter}");
    expect(usePlanStore.getState().groups.find((g) => g.id === "from5")!.factor).toBe(0.85);
    expect(portions()[0]![3]).toBe("30 Portionen: 10 × 0,85 + 21 × 1,0");
    // What is not a factor is refused and marked.
    await user.clear(factor);
    await user.type(factor, "viel{Enter}");
    expect(factor.getAttribute("aria-invalid")).toBe("true");
    expect(usePlanStore.getState().groups.find((g) => g.id === "from5")!.factor).toBe(0.85);
  });

  it("takes those away off a meal and feeds the vegans from the vegan alternative", async () => {
    const user = userEvent.setup();
    const s = usePlanStore.getState();
    s.placeRecipe("r1", 1, "dinner");
    s.placeRecipe("r2", 1, "dinner");
    renderAt("/plan");
    await screen.findAllByTestId("shopping-list");
    await user.click(screen.getByRole("checkbox", { name: "Gemüsecurry ist die vegane Alternative" }));
    expect(portions()).toEqual([
      ["1", "dinner", "Linsensuppe", "25 Portionen: 8 × 0,7 + 19 × 1,0"],
      ["1", "dinner", "Gemüsecurry", "3 Portionen: 2 × 0,7 + 1 × 1,0"],
    ]);
    // The eaters' fields are behind the meal's disclosure.
    const dinner = screen.getAllByTestId("camp-meal").find((m) => m.dataset.meal === "dinner" && m.closest('[data-day="1"]'))!;
    expect(within(dinner).queryByRole("textbox")).toBeNull();
    await user.click(within(dinner).getByText("Esser ändern"));
    const away = screen.getByRole("textbox", { name: "Esser Erwachsene beim Abendessen am Di., 27.7." });
    await user.type(away, "−12{Enter}");
    expect(usePlanStore.getState().meals[0]!.eaters).toEqual({ adults: { away: 12 } });
    expect(portions().map((p) => p[3])).toEqual(["13 Portionen: 8 × 0,7 + 7 × 1,0", "3 Portionen: 2 × 0,7 + 1 × 1,0"]);
    await user.clear(away);
    await user.type(away, "drei{Enter}");
    expect(away.getAttribute("aria-invalid")).toBe("true");
    await user.clear(away);
    await user.tab();
    expect(usePlanStore.getState().meals[0]!.eaters).toEqual({});

    await user.click(screen.getByRole("button", { name: "Linsensuppe vom Abendessen am Di., 27.7. nehmen" }));
    expect(portions().map((p) => p[2])).toEqual(["Gemüsecurry"]);
  });

  it("splits the shopping into the days up to the next shopping day, with ticks and own items of each", async () => {
    const user = userEvent.setup();
    const s = usePlanStore.getState();
    s.placeRecipe("r3", 0, "breakfast");
    s.placeRecipe("r3", 1, "breakfast");
    s.placeRecipe("r1", 1, "lunch");
    renderAt("/plan");
    await screen.findAllByTestId("shopping-list");
    expect(lists()).toHaveLength(1);
    await user.click(screen.getByRole("checkbox", { name: "Di., 27.7. ist Einkaufstag" }));
    expect(usePlanStore.getState().shoppingDays).toEqual([0, 1]);
    expect(lists()).toEqual([
      // 27 portions of muesli each morning; the curry, on no meal, is bought on the first day.
      ["Einkauf am Mo., 26.7.", "200 ml Kokosmilch", "337,5 g Haferflocken", "1 Stk Karotten", "675 ml Milch"].sort(byName),
      ["Einkauf am Di., 27.7.", "337,5 g Haferflocken", "14 Stk Karotten", "2,7 kg Linsen", "203 ml Essig", "675 ml Milch"].sort(byName),
    ]);
    expect(screen.getAllByTestId("shopping-span").map((s) => s.textContent)).toEqual(["für Mo., 26.7.", "für Di., 27.7."]);

    const second = screen.getAllByTestId("shopping-list")[1]!;
    await user.type(within(second).getByRole("textbox", { name: "Eigener Eintrag" }), "Grillkohle{Enter}");
    expect(usePlanStore.getState().ownItems).toEqual([{ id: "item1", day: 1, name: "Grillkohle" }]);
    await user.click(within(second).getByRole("checkbox", { name: "Grillkohle" }));
    await user.click(within(second).getByRole("checkbox", { name: "2,7 kg Linsen" }));
    expect(usePlanStore.getState().ticked.every((key) => key.startsWith("1|"))).toBe(true);
    expect(usePlanStore.getState().ticked).toHaveLength(2);
    // The first day's list has its own ticks.
    const first = screen.getAllByTestId("shopping-list")[0]!;
    expect((within(first).getByRole("button", { name: "Liste zurücksetzen" }) as HTMLButtonElement).disabled).toBe(true);

    // A camp made shorter by mistake keeps the later shopping day's ticks and items.
    act(() => usePlanStore.getState().setDays(1));
    expect(lists()).toHaveLength(1);
    act(() => usePlanStore.getState().setDays(2));
    expect(usePlanStore.getState().ticked).toHaveLength(2);
    expect(lists()).toHaveLength(2);

    await user.click(within(screen.getAllByTestId("shopping-list")[1]!).getByRole("button", { name: "Grillkohle entfernen" }));
    expect(usePlanStore.getState().ownItems).toEqual([]);
    expect(usePlanStore.getState().ticked).toHaveLength(1);
  });

  it("names each recipe's allergens and the plan's, and prints them on a page of their own", async () => {
    const print = vi.spyOn(window, "print").mockImplementation(() => {});
    const user = userEvent.setup();
    renderAt("/plan");
    await screen.findAllByTestId("shopping-list");
    expect(screen.getAllByTestId("planned-allergens").map((a) => a.textContent)).toEqual([
      "Enthält: Sellerie, Senf",
      "Keine Allergene angegeben",
      "Enthält: Glutenhaltiges Getreide, Milch, Schalenfrüchte",
    ]);
    expect(screen.getByTestId("plan-allergens").textContent).toBe("Allergene im Plan: Glutenhaltiges Getreide, Milch, Schalenfrüchte, Sellerie, Senf");
    await user.click(screen.getByRole("button", { name: "Drucken" }));
    expect(print).toHaveBeenCalledTimes(1);
    const page = screen.getByTestId("allergen-page");
    expect(page.className).toMatch(/break-before-page/);
    expect(within(page).getAllByTestId("allergen-row").map((r) => [...r.querySelectorAll("td")].map((c) => c.textContent))).toEqual([
      ["Linsensuppe", "Sellerie, Senf"],
      ["Gemüsecurry", "Keine Allergene angegeben"],
      ["Müsli", "Glutenhaltiges Getreide, Milch, Schalenfrüchte"],
    ]);
  });

  it("prints the handbook: the week, each shopping day's list in two columns, each recipe at its portions, the allergens; each on a new page", async () => {
    const print = vi.spyOn(window, "print").mockImplementation(() => {});
    const user = userEvent.setup();
    const s = usePlanStore.getState();
    s.placeRecipe("r1", 0, "lunch");
    s.placeRecipe("r1", 1, "lunch");
    s.setEaters(1, "lunch", "adults", { away: 12 });
    s.placeRecipe("r2", 1, "lunch");
    s.setVeganAlternative("r2", 1, "lunch", true);
    s.setShoppingDay(1, true);
    s.addOwnItem(1, "Spülmittel");
    renderAt("/plan");
    await screen.findAllByTestId("shopping-list");
    await user.click(screen.getByRole("button", { name: "Lagerhandbuch drucken" }));
    expect(print).toHaveBeenCalledTimes(1);
    const printed = screen.getByTestId("plan-print");
    expect(printed.dataset.mode).toBe("handbook");
    const week = within(printed).getByTestId("week-overview");
    expect([...week.querySelectorAll("tbody tr")].map((row) => [...row.children].map((cell) => cell.textContent))).toEqual([
      ["Mo., 26.7.", "", "Linsensuppe: 27 Portionen: 10 × 0,7 + 20 × 1,0", ""],
      ["Di., 27.7.", "", "Linsensuppe: 13 Portionen: 8 × 0,7 + 7 × 1,0Gemüsecurry (vegan): 3 Portionen: 2 × 0,7 + 1 × 1,0", ""],
    ]);
    const lists = within(printed).getAllByTestId("printed-list");
    expect(lists.map((l) => l.className.includes("break-before-page"))).toEqual([true, true]);
    expect(lists[1]!.querySelector("ul")!.className).toMatch(/columns-2/);
    expect(within(lists[1]!).getAllByRole("listitem").map((li) => li.textContent)).toContain("☐ Spülmittel");
    const recipes = within(printed).getAllByTestId("plan-printout");
    expect(recipes.map((r) => [within(r).getByRole("heading", { level: 1 }).textContent, within(r).getByTestId("servings-shown").textContent])).toEqual([
      ["Linsensuppe", "27"],
      ["Linsensuppe", "13"],
      ["Gemüsecurry", "3"],
      ["Müsli", "8"],
    ]);
    expect(recipes.every((r) => r.className.includes("break-before-page"))).toBe(true);
    expect(within(printed).getByTestId("allergen-page")).toBeTruthy();
  });
});

/** The list's lines are in German alphabetical order of their names; the heading stays first. */
function byName(a: string, b: string): number {
  const name = (line: string) => line.replace(/^[\d.,]+ (\S+ )?/, "");
  if (a.startsWith("Einkauf")) return -1;
  if (b.startsWith("Einkauf")) return 1;
  return new Intl.Collator("de").compare(name(a), name(b));
}
