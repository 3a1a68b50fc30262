// The header's count of planned recipes: at start from every form local
// storage may hold, always the number the plan's store reads from the same
// storage; and following the application-wide plan store once it is loaded.
import { afterEach, describe, expect, it, vi } from "vitest";
import { createPlanStore } from "./plan";
import { PLAN_STORAGE_KEY, storedPlanCount } from "./plan-count";
import { createFakeClient } from "./testing";

vi.mock("@ui/backend/instance", () => ({ backend: {} }));

const entry = (recipeId: unknown) => ({ recipeId, servings: 4, title: `R ${String(recipeId)}` });
const stored = (state: unknown, version?: number) => JSON.stringify(version === undefined ? { state } : { state, version });

describe("the count at start", () => {
  it.each<[what: string, text: string | null, count: number]>([
    ["nothing stored", null, 0],
    ["the present form", stored({ entries: [entry("r1"), entry("r2")], groups: [], meals: [] }, 2), 2],
    ["the first form", stored({ entries: [entry("r1"), entry("r2"), entry("r3")], ticked: ["a"] }, 1), 3],
    ["a form without a version", stored({ entries: [entry("r1")] }), 1],
    ["duplicates and entries without an id", stored({ entries: [entry("r1"), entry(""), entry(7), null, { servings: 2 }, entry("r1"), entry("r2")] }, 2), 2],
    ["the first form with duplicates", stored({ entries: [entry("r1"), entry("r1")] }, 1), 1],
    ["entries that are no list", stored({ entries: "r1" }, 2), 0],
    ["no state", JSON.stringify({ version: 2 }), 0],
    ["no object", JSON.stringify("plan"), 0],
    ["text that is not JSON", "{not json", 0],
  ])("%s", (_, text, count) => {
    const saved = new Map(text === null ? [] : [[PLAN_STORAGE_KEY, text]]);
    const memory = () => ({
      getItem: (name: string) => saved.get(name) ?? null,
      setItem: (name: string, value: string) => void saved.set(name, value),
      removeItem: (name: string) => void saved.delete(name),
    });
    expect(storedPlanCount(memory)).toBe(count);
    // What the header shows before the store is loaded is what the store then reads.
    expect(createPlanStore(createFakeClient().client, memory).getState().entries).toHaveLength(count);
  });

  it("is zero when local storage cannot be read", () => {
    expect(
      storedPlanCount(() => {
        throw new Error("denied");
      }),
    ).toBe(0);
  });
});

describe("the application-wide count", () => {
  afterEach(() => {
    window.localStorage.clear();
    vi.resetModules();
  });

  it("comes from the stored plan before the plan's store is loaded, then follows every change of it", async () => {
    vi.resetModules();
    window.localStorage.setItem(PLAN_STORAGE_KEY, stored({ entries: [entry("r1"), entry("r2")] }, 1));
    const { usePlanCount } = await import("./plan-count");
    expect(usePlanCount.getState().count).toBe(2);

    // Another window plans a third recipe before this one loads the store: the store reads it, the count follows.
    window.localStorage.setItem(PLAN_STORAGE_KEY, stored({ entries: [entry("r1"), entry("r2"), entry("r3")] }, 2));
    const { usePlanStore } = await import("./plan");
    expect(usePlanCount.getState().count).toBe(3);

    const plan = usePlanStore.getState();
    plan.addRecipe({ id: "r4", title: "Linsensuppe" }, 6);
    expect(usePlanCount.getState().count).toBe(4);
    plan.addRecipe({ id: "r4", title: "Linsensuppe" }, 8);
    expect(usePlanCount.getState().count).toBe(4);
    plan.removeRecipe("r1");
    plan.removeRecipe("r2");
    expect(usePlanCount.getState().count).toBe(2);
    usePlanStore.setState({ entries: [] });
    expect(usePlanCount.getState().count).toBe(0);
  });
});
