// PlanStore: the cooking plan of this device, a camp's plan — which recipes
// are planned, the participants by group with how much each eats, the days
// with their meals and the dishes on them, the shopping days with their
// ticked lines and own items. Recipes on no meal keep servings of their own.
// It is kept in local storage under a key of its own, survives a restart and
// does not depend on who is signed in. Loading the planned recipes drops the
// ones that were deleted meanwhile. Without a connection they come from the
// offline copy, and the ones it does not hold stay planned: being out of
// reach is no sign that a recipe was deleted.
import { create, type StoreApi, type UseBoundStore } from "zustand";
import { createJSONStorage, persist, type StateStorage } from "zustand/middleware";
import { backend } from "@ui/backend/instance";
import type { Id, Recipe, RecipeDetailRow } from "@ui/backend/records";
import { RecipeDetailSelect } from "@ui/backend/selects";
import { withRowsInOrder, type RecipeWithRows } from "@ui/recipe/forms";
import type { StoreClient } from "./client";
import { appOffline, attempt, isUnanswered, type OfflineCopy, type OfflineSupport } from "./offline";
import { followPlanEntries, isObject, PLAN_STORAGE_KEY } from "./plan-count";

export { PLAN_STORAGE_KEY };

export interface PlanEntry {
  recipeId: Id;
  /** At least 1; what the recipe is cooked for while it is on no meal. */
  servings: number;
  /** The title when it was last seen, for naming a recipe that has gone. */
  title: string;
}

/** Participants of one kind: how many, how much each eats, and how many of them eat vegan. */
export interface ParticipantGroup {
  id: string;
  name: string;
  /** A whole number, at least 0. */
  count: number;
  /** Portions one of them eats, at least 0, in hundredths. */
  factor: number;
  /** A whole number from 0 up to `count`. */
  vegan: number;
}

/** The meals of a day, in the order of the day; the snack only when the plan has snacks. */
export const MEALS = ["breakfast", "lunch", "snack", "dinner"] as const;
export type MealKind = (typeof MEALS)[number];

/** The meals of each day, in the order of the day. */
export function mealsOfDay(snacks: boolean): MealKind[] {
  return MEALS.filter((meal) => snacks || meal !== "snack");
}

/** A meal's eaters of one group instead of the whole group: so many, or so many fewer (away). */
export type EaterChange = { count: number } | { away: number };

/** A planned recipe put on a meal: for everybody, or the vegan alternative of that meal. */
export interface PlacedDish {
  recipeId: Id;
  vegan: boolean;
}

/** One meal of one day, kept while it has dishes or changed eaters. */
export interface PlannedMeal {
  /** 0 for the first day. */
  day: number;
  meal: MealKind;
  dishes: PlacedDish[];
  /** By group id; groups not named eat in full. */
  eaters: Record<string, EaterChange>;
}

/** Something bought on a shopping day that no recipe asks for. */
export interface OwnItem {
  id: string;
  /** The shopping day it is bought on. */
  day: number;
  name: string;
}

/** The longest camp the plan takes, in days. */
export const MAX_DAYS = 60;

/** The groups a new plan starts with, all still empty. */
export const STARTING_GROUPS: readonly ParticipantGroup[] = [
  { id: "under5", name: "Kinder unter 5", count: 0, factor: 0.4, vegan: 0 },
  { id: "from5", name: "Kinder 5–10", count: 0, factor: 0.7, vegan: 0 },
  { id: "from11", name: "Kinder 11–14", count: 0, factor: 1, vegan: 0 },
  { id: "from15", name: "Jugendliche 15–23", count: 0, factor: 1.2, vegan: 0 },
  { id: "adults", name: "Erwachsene", count: 0, factor: 1, vegan: 0 },
];

/** The plan as local storage keeps it. */
export interface StoredPlan {
  /** The planned recipes, in the order they were added. */
  entries: PlanEntry[];
  groups: ParticipantGroup[];
  /** The first day, as YYYY-MM-DD. */
  startDate: string;
  /** From 1 to `MAX_DAYS`. */
  days: number;
  /** Whether each day has a snack besides its three meals. */
  snacks: boolean;
  meals: PlannedMeal[];
  /** Days marked for shopping, in order; the first day always is one. */
  shoppingDays: number[];
  /** Ticked lines, each as `tickKey(shopping day, line key)`. */
  ticked: string[];
  ownItems: OwnItem[];
}

/** A ticked line of one shopping day's list. */
export function tickKey(day: number, lineKey: string): string {
  return `${day}|${lineKey}`;
}

/** Whether a stored meal is one of the camp's: on one of its days, and a snack only while the days have snacks. */
export function inCamp(meal: Pick<PlannedMeal, "day" | "meal">, plan: Pick<StoredPlan, "days" | "snacks">): boolean {
  return meal.day < plan.days && (plan.snacks || meal.meal !== "snack");
}

/** The meals of the camp the recipe is on, by day and in the order of the day. */
export function recipePlacements(plan: Pick<StoredPlan, "meals" | "days" | "snacks">, recipeId: Id): { day: number; meal: MealKind }[] {
  return plan.meals
    .filter((meal) => inCamp(meal, plan) && meal.dishes.some((dish) => dish.recipeId === recipeId))
    .map(({ day, meal }) => ({ day, meal }))
    .sort((a, b) => a.day - b.day || MEALS.indexOf(a.meal) - MEALS.indexOf(b.meal));
}

/** The day's date from the start date: a calendar day counted in UTC, so that no clock change moves it. */
export function dayDate(startDate: string, day: number): Date {
  const [year, month, date] = startDate.split("-").map(Number);
  return new Date(Date.UTC(year!, month! - 1, date! + day));
}

const dayFormat = new Intl.DateTimeFormat("de-DE", { weekday: "short", day: "numeric", month: "numeric", timeZone: "UTC" });

/** The day as the plan names it: "Mo., 26.7.". */
export function dayLabel(startDate: string, day: number): string {
  return dayFormat.format(dayDate(startDate, day));
}

/** A planned recipe that could not be read: the service is out of reach and the offline copy lacks it. */
export interface UnavailablePlanned {
  recipeId: Id;
  /** From the copy of the recipe list where it is listed there, else the title kept in the plan. */
  title: string;
  image_path: string | null;
}

/** What `loadRecipes` found. */
export interface PlanLoad {
  /** The planned recipes that still exist, in no particular order. */
  recipes: RecipeWithRows[];
  /** The entries dropped because their recipe no longer exists. */
  removed: PlanEntry[];
  /** Without a connection: the planned recipes the offline copy does not hold; they stay planned. */
  unavailable: UnavailablePlanned[];
}

export interface PlanStore extends StoredPlan {
  /** Plans the recipe for these servings; a recipe planned already gets the new servings. */
  addRecipe(recipe: Pick<Recipe, "id" | "title">, servings: number): "added" | "updated";
  setServings(recipeId: Id, servings: number): void;
  /** Takes the recipe out of the plan and off every meal. */
  removeRecipe(recipeId: Id): void;

  /** Changes a group's name, count, factor or vegan count, each brought into range. */
  changeGroup(id: string, change: Partial<Omit<ParticipantGroup, "id">>): void;
  /** Adds an empty group with this name; returns its id. */
  addGroup(name: string): string;
  removeGroup(id: string): void;

  /** Takes a date as YYYY-MM-DD; anything else is ignored. */
  setStartDate(date: string): void;
  setDays(days: number): void;
  setSnacks(snacks: boolean): void;

  /** Puts a planned recipe on a meal, for everybody; once per meal. */
  placeRecipe(recipeId: Id, day: number, meal: MealKind): void;
  unplaceRecipe(recipeId: Id, day: number, meal: MealKind): void;
  /** Makes the recipe the meal's vegan alternative, or a dish for everybody again. */
  setVeganAlternative(recipeId: Id, day: number, meal: MealKind, vegan: boolean): void;
  /** Sets how many of a group eat at the meal; null for the whole group again. */
  setEaters(day: number, meal: MealKind, groupId: string, change: EaterChange | null): void;

  /** Marks a day for shopping or unmarks it; the first day stays marked. Its ticks and own items go with an unmarked day. */
  setShoppingDay(day: number, shopping: boolean): void;
  addOwnItem(day: number, name: string): void;
  removeOwnItem(id: string): void;

  /** Ticks the line off, or back on. */
  toggleTick(key: string): void;
  /** Clears every tick, or those of one shopping day. */
  resetTicks(day?: number): void;
  /** Drops the ticks of lines that are no longer on the lists. */
  keepTicks(keys: readonly string[]): void;
  /**
   * Reads the planned recipes with all their rows in one request, drops the
   * entries whose recipe no longer exists and brings the kept titles up to
   * date; the recipes read are kept in the offline copy. Without a
   * connection they come from that copy, and the plan is left as it is.
   * Raises the service's error and then changes nothing.
   */
  loadRecipes(): Promise<PlanLoad>;
}

export type PlanStoreHook = UseBoundStore<StoreApi<PlanStore>>;

/** Servings as the plan keeps them: a whole number of at least 1. */
export function planServings(servings: number): number {
  return Number.isFinite(servings) ? Math.max(1, Math.trunc(servings)) : 1;
}

/** A whole number from `min` to `max`; anything else gives `min`. */
function wholeIn(value: unknown, min: number, max: number): number {
  return typeof value === "number" && Number.isFinite(value) ? Math.min(max, Math.max(min, Math.trunc(value))) : min;
}

/** A portion factor: at least 0, at most 10, in hundredths. */
export function portionFactor(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) ? Math.min(10, Math.max(0, Math.round(value * 100) / 100)) : 1;
}

const DATE = /^(\d{4})-(\d{2})-(\d{2})$/;

/** Whether the text is a real calendar date as YYYY-MM-DD. */
export function isPlanDate(text: unknown): text is string {
  if (typeof text !== "string") return false;
  const match = DATE.exec(text);
  if (!match) return false;
  const date = new Date(Date.UTC(Number(match[1]), Number(match[2]) - 1, Number(match[3])));
  return date.toISOString().slice(0, 10) === text;
}

/** Today on this device's calendar, as YYYY-MM-DD. */
function today(): string {
  const now = new Date();
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}

/** An empty plan starting today. */
export function emptyPlan(startDate: string = today()): StoredPlan {
  return {
    entries: [],
    groups: STARTING_GROUPS.map((group) => ({ ...group })),
    startDate,
    days: 1,
    snacks: false,
    meals: [],
    shoppingDays: [0],
    ticked: [],
    ownItems: [],
  };
}

function readEntries(entries: unknown): PlanEntry[] {
  const read: PlanEntry[] = [];
  if (!Array.isArray(entries)) return read;
  for (const entry of entries as unknown[]) {
    if (!isObject(entry)) continue;
    const { recipeId, servings, title } = entry;
    if (typeof recipeId !== "string" || recipeId === "" || read.some((e) => e.recipeId === recipeId)) continue;
    read.push({
      recipeId,
      servings: planServings(typeof servings === "number" ? servings : 1),
      title: typeof title === "string" ? title : "",
    });
  }
  return read;
}

function readTicks(ticked: unknown): string[] {
  return Array.isArray(ticked) ? [...new Set((ticked as unknown[]).filter((key): key is string => typeof key === "string"))] : [];
}

function readGroup(group: unknown): ParticipantGroup | null {
  if (!isObject(group) || typeof group.id !== "string" || group.id === "") return null;
  const count = wholeIn(group.count, 0, 100_000);
  return {
    id: group.id,
    name: typeof group.name === "string" ? group.name : "",
    count,
    factor: portionFactor(group.factor),
    vegan: wholeIn(group.vegan, 0, count),
  };
}

function readChange(change: unknown): EaterChange | null {
  if (!isObject(change)) return null;
  if (typeof change.count === "number") return { count: wholeIn(change.count, 0, 100_000) };
  if (typeof change.away === "number") return { away: wholeIn(change.away, 0, 100_000) };
  return null;
}

function readMeal(meal: unknown, planned: ReadonlySet<string>, groups: ReadonlySet<string>): PlannedMeal | null {
  if (!isObject(meal) || !MEALS.includes(meal.meal as MealKind)) return null;
  if (typeof meal.day !== "number" || !Number.isInteger(meal.day) || meal.day < 0 || meal.day >= MAX_DAYS) return null;
  const dishes: PlacedDish[] = [];
  for (const dish of Array.isArray(meal.dishes) ? (meal.dishes as unknown[]) : []) {
    if (!isObject(dish) || typeof dish.recipeId !== "string" || !planned.has(dish.recipeId)) continue;
    if (dishes.some((d) => d.recipeId === dish.recipeId)) continue;
    dishes.push({ recipeId: dish.recipeId, vegan: dish.vegan === true });
  }
  const eaters: Record<string, EaterChange> = {};
  if (isObject(meal.eaters)) {
    for (const [groupId, change] of Object.entries(meal.eaters)) {
      const read = readChange(change);
      if (read && groups.has(groupId)) eaters[groupId] = read;
    }
  }
  return { day: meal.day, meal: meal.meal as MealKind, dishes, eaters };
}

/**
 * The plan from what local storage held in its present form, each part as
 * far as it is usable: entries without a recipe id and duplicates left out,
 * numbers brought into range, meals only of planned recipes and known
 * groups, the first day always a shopping day. Anything else gives an empty
 * plan.
 */
export function readStoredPlan(stored: unknown): StoredPlan {
  const plan = emptyPlan();
  if (!isObject(stored)) return plan;
  plan.entries = readEntries(stored.entries);
  plan.ticked = readTicks(stored.ticked);
  if (Array.isArray(stored.groups)) {
    const groups: ParticipantGroup[] = [];
    for (const group of stored.groups as unknown[]) {
      const read = readGroup(group);
      if (read && !groups.some((g) => g.id === read.id)) groups.push(read);
    }
    plan.groups = groups;
  }
  if (isPlanDate(stored.startDate)) plan.startDate = stored.startDate;
  plan.days = wholeIn(stored.days, 1, MAX_DAYS);
  plan.snacks = stored.snacks === true;
  const planned = new Set(plan.entries.map((entry) => entry.recipeId));
  const groupIds = new Set(plan.groups.map((group) => group.id));
  for (const meal of Array.isArray(stored.meals) ? (stored.meals as unknown[]) : []) {
    const read = readMeal(meal, planned, groupIds);
    if (read && !plan.meals.some((m) => m.day === read.day && m.meal === read.meal)) plan.meals.push(read);
  }
  const days = new Set([0]);
  for (const day of Array.isArray(stored.shoppingDays) ? (stored.shoppingDays as unknown[]) : []) {
    if (typeof day === "number" && Number.isInteger(day) && day > 0 && day < MAX_DAYS) days.add(day);
  }
  plan.shoppingDays = [...days].sort((a, b) => a - b);
  for (const item of Array.isArray(stored.ownItems) ? (stored.ownItems as unknown[]) : []) {
    if (!isObject(item) || typeof item.id !== "string" || typeof item.name !== "string" || item.name.trim() === "") continue;
    if (typeof item.day !== "number" || !days.has(item.day) || plan.ownItems.some((i) => i.id === item.id)) continue;
    plan.ownItems.push({ id: item.id, day: item.day, name: item.name.trim() });
  }
  return plan;
}

/**
 * A plan stored by the first form, which had only the planned recipes with
 * their servings and the ticked lines of its one list: the recipes keep
 * their servings on no day, the ticks belong to the first shopping day.
 */
export function readFirstFormPlan(stored: unknown, startDate?: string): StoredPlan {
  const plan = emptyPlan(startDate);
  if (!isObject(stored)) return plan;
  plan.entries = readEntries(stored.entries);
  plan.ticked = readTicks(stored.ticked).map((key) => tickKey(0, key));
  return plan;
}

/** The version of the stored form that `readStoredPlan` reads. */
export const PLAN_VERSION = 2;

/** What an older stored form becomes in the present one. */
export function migrateStoredPlan(stored: unknown, version: number): StoredPlan {
  return version < PLAN_VERSION ? readFirstFormPlan(stored) : readStoredPlan(stored);
}

/** A new id beside the given ones. */
function freshId(prefix: string, taken: readonly { id: string }[]): string {
  for (let n = taken.length + 1; ; n++) {
    const id = `${prefix}${n}`;
    if (!taken.some((item) => item.id === id)) return id;
  }
}

/**
 * The planned recipes as the offline copy holds them; the ones it lacks are
 * named from its recipe list where they are listed there.
 */
async function loadFromCopy(copy: OfflineCopy, requested: readonly PlanEntry[]): Promise<PlanLoad> {
  const recipes: RecipeWithRows[] = [];
  const missing: PlanEntry[] = [];
  for (const entry of requested) {
    const row = await copy.recipe(entry.recipeId);
    if (row) recipes.push(withRowsInOrder(row));
    else missing.push(entry);
  }
  const listed = missing.length > 0 ? ((await copy.recipeList()) ?? []) : [];
  const unavailable = missing.map((entry): UnavailablePlanned => {
    const row = listed.find((r) => r.id === entry.recipeId);
    return { recipeId: entry.recipeId, title: row?.title ?? entry.title, image_path: row?.image_path ?? null };
  });
  return { recipes, removed: [], unavailable };
}

/** With `offline`, the planned recipes read are kept in the offline copy and read from it while the service is out of reach. */
export function createPlanStore(client: StoreClient, storage: () => StateStorage, offline?: OfflineSupport): PlanStoreHook {
  return create<PlanStore>()(
    persist(
      (set, get) => {
        /** Changes one meal, made when missing and dropped when nothing is left on it. */
        const changeMeal = (day: number, meal: MealKind, change: (current: PlannedMeal) => PlannedMeal) => {
          if (!Number.isInteger(day) || day < 0 || day >= MAX_DAYS) return;
          const meals = get().meals;
          const found = meals.find((m) => m.day === day && m.meal === meal);
          const changed = change(found ?? { day, meal, dishes: [], eaters: {} });
          const empty = changed.dishes.length === 0 && Object.keys(changed.eaters).length === 0;
          const others = meals.filter((m) => m !== found);
          set({ meals: empty ? others : found ? meals.map((m) => (m === found ? changed : m)) : [...meals, changed] });
        };

        return {
          ...emptyPlan(),

          addRecipe(recipe, servings) {
            const amount = planServings(servings);
            const entries = get().entries;
            if (entries.some((entry) => entry.recipeId === recipe.id)) {
              set({
                entries: entries.map((entry) =>
                  entry.recipeId === recipe.id ? { ...entry, servings: amount, title: recipe.title } : entry,
                ),
              });
              return "updated";
            }
            set({ entries: [...entries, { recipeId: recipe.id, servings: amount, title: recipe.title }] });
            return "added";
          },

          setServings(recipeId, servings) {
            const amount = planServings(servings);
            set({ entries: get().entries.map((entry) => (entry.recipeId === recipeId ? { ...entry, servings: amount } : entry)) });
          },

          removeRecipe(recipeId) {
            const { entries, meals } = get();
            set({
              entries: entries.filter((entry) => entry.recipeId !== recipeId),
              meals: meals.flatMap((meal) => {
                if (!meal.dishes.some((dish) => dish.recipeId === recipeId)) return [meal];
                const kept = { ...meal, dishes: meal.dishes.filter((dish) => dish.recipeId !== recipeId) };
                return kept.dishes.length === 0 && Object.keys(kept.eaters).length === 0 ? [] : [kept];
              }),
            });
          },

          changeGroup(id, change) {
            set({
              groups: get().groups.map((group) => {
                if (group.id !== id) return group;
                const count = change.count === undefined ? group.count : wholeIn(change.count, 0, 100_000);
                return {
                  id,
                  name: change.name ?? group.name,
                  count,
                  factor: change.factor === undefined ? group.factor : portionFactor(change.factor),
                  vegan: wholeIn(change.vegan ?? group.vegan, 0, count),
                };
              }),
            });
          },

          addGroup(name) {
            const groups = get().groups;
            const id = freshId("group", groups);
            set({ groups: [...groups, { id, name, count: 0, factor: 1, vegan: 0 }] });
            return id;
          },

          removeGroup(id) {
            set({
              groups: get().groups.filter((group) => group.id !== id),
              meals: get().meals.flatMap((meal) => {
                if (!(id in meal.eaters)) return [meal];
                const eaters = Object.fromEntries(Object.entries(meal.eaters).filter(([groupId]) => groupId !== id));
                return meal.dishes.length === 0 && Object.keys(eaters).length === 0 ? [] : [{ ...meal, eaters }];
              }),
            });
          },

          setStartDate(date) {
            if (isPlanDate(date)) set({ startDate: date });
          },

          setDays(days) {
            // Meals and shopping days beyond the last day are kept, so that a
            // camp made shorter by mistake is whole again when made longer.
            set({ days: wholeIn(days, 1, MAX_DAYS) });
          },

          setSnacks(snacks) {
            set({ snacks });
          },

          placeRecipe(recipeId, day, meal) {
            if (!get().entries.some((entry) => entry.recipeId === recipeId)) return;
            changeMeal(day, meal, (current) =>
              current.dishes.some((dish) => dish.recipeId === recipeId)
                ? current
                : { ...current, dishes: [...current.dishes, { recipeId, vegan: false }] },
            );
          },

          unplaceRecipe(recipeId, day, meal) {
            changeMeal(day, meal, (current) => ({ ...current, dishes: current.dishes.filter((dish) => dish.recipeId !== recipeId) }));
          },

          setVeganAlternative(recipeId, day, meal, vegan) {
            changeMeal(day, meal, (current) => ({
              ...current,
              dishes: current.dishes.map((dish) => (dish.recipeId === recipeId ? { ...dish, vegan } : dish)),
            }));
          },

          setEaters(day, meal, groupId, change) {
            if (!get().groups.some((group) => group.id === groupId)) return;
            changeMeal(day, meal, (current) => {
              const eaters = { ...current.eaters };
              const read = change && readChange(change);
              if (read) eaters[groupId] = read;
              else delete eaters[groupId];
              return { ...current, eaters };
            });
          },

          setShoppingDay(day, shopping) {
            if (!Number.isInteger(day) || day <= 0 || day >= MAX_DAYS) return;
            const { shoppingDays, ticked, ownItems } = get();
            if (shopping) {
              if (!shoppingDays.includes(day)) set({ shoppingDays: [...shoppingDays, day].sort((a, b) => a - b) });
              return;
            }
            set({
              shoppingDays: shoppingDays.filter((d) => d !== day),
              ticked: ticked.filter((key) => !key.startsWith(tickKey(day, ""))),
              ownItems: ownItems.filter((item) => item.day !== day),
            });
          },

          addOwnItem(day, name) {
            const trimmed = name.trim();
            if (trimmed === "" || !get().shoppingDays.includes(day)) return;
            const ownItems = get().ownItems;
            set({ ownItems: [...ownItems, { id: freshId("item", ownItems), day, name: trimmed }] });
          },

          removeOwnItem(id) {
            set({ ownItems: get().ownItems.filter((item) => item.id !== id) });
          },

          toggleTick(key) {
            const ticked = get().ticked;
            set({ ticked: ticked.includes(key) ? ticked.filter((k) => k !== key) : [...ticked, key] });
          },

          resetTicks(day) {
            set({ ticked: day === undefined ? [] : get().ticked.filter((key) => !key.startsWith(tickKey(day, ""))) });
          },

          keepTicks(keys) {
            const ticked = get().ticked;
            const kept = ticked.filter((key) => keys.includes(key));
            if (kept.length !== ticked.length) set({ ticked: kept });
          },

          async loadRecipes() {
            const requested = get().entries;
            if (requested.length === 0) return { recipes: [], removed: [], unavailable: [] };
            const { data, error } = await attempt(offline, () =>
              client
                .from("recipes")
                .select(RecipeDetailSelect)
                .in(
                  "id",
                  requested.map((entry) => entry.recipeId),
                ),
            );
            if (error) {
              // Where the device keeps no copy, a read without an answer fails as any other.
              if (offline?.copy && isUnanswered(error)) return loadFromCopy(offline.copy, requested);
              throw error;
            }
            const rows: RecipeDetailRow[] = data ?? [];
            for (const row of rows) void offline?.copy?.keepRecipe(row);
            const recipes = rows.map(withRowsInOrder);
            const titles = new Map(recipes.map((recipe) => [recipe.id, recipe.title]));
            // Recipes are readable by everybody, so one that did not come back is gone.
            const removed = requested.filter((entry) => !titles.has(entry.recipeId));
            for (const entry of removed) get().removeRecipe(entry.recipeId);
            set({
              entries: get().entries.map((entry) => {
                const title = titles.get(entry.recipeId);
                return title !== undefined && title !== entry.title ? { ...entry, title } : entry;
              }),
            });
            return { recipes, removed, unavailable: [] };
          },
        };
      },
      {
        name: PLAN_STORAGE_KEY,
        version: PLAN_VERSION,
        storage: createJSONStorage(storage),
        partialize: (state): StoredPlan => ({
          entries: state.entries,
          groups: state.groups,
          startDate: state.startDate,
          days: state.days,
          snacks: state.snacks,
          meals: state.meals,
          shoppingDays: state.shoppingDays,
          ticked: state.ticked,
          ownItems: state.ownItems,
        }),
        migrate: (stored, version) => migrateStoredPlan(stored, version),
        merge: (stored, current) => ({ ...current, ...readStoredPlan(stored) }),
      },
    ),
  );
}

/** The application-wide cooking plan, in the web view's local storage; the header's count follows it. */
export const usePlanStore: PlanStoreHook = createPlanStore(backend, () => window.localStorage, appOffline);
followPlanEntries(usePlanStore);
