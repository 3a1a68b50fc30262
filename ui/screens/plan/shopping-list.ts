// The cooking plan's shopping list: every ingredient of every planned recipe,
// scaled to the planned servings as the recipe detail scales it, then summed
// by name and unit. Names match after trimming and Unicode lower-casing;
// amounts are added when their units are the same or convertible (g with kg;
// ml, l and the spoons TL and EL), and the sum is written as a shopper buys
// it: pieces and packs rounded up to whole ones, volumes from 100 ml on in
// ml or l, smaller ones in the spoons they were given in. The exact amounts
// stay on the recipe's own page.
import type { Ingredient } from "@ui/backend/records";
import { formatAmount, readableUnit, scaleAmount } from "@ui/recipe/amounts";

/** One planned recipe as the list needs it. */
export interface PlannedIngredients {
  title: string;
  /** The servings the recipe is written for. */
  recipeServings: number;
  /** The servings it is planned for. */
  servings: number;
  /** In display order. */
  ingredients: readonly Pick<Ingredient, "amount" | "unit" | "name">[];
}

/** One line of the list. */
export interface ShoppingLine {
  /** Stays the same while the line's name and kind of unit do; ticks are kept under it. */
  key: string;
  /** German number form, or null for ingredients without an amount. */
  amount: string | null;
  unit: string | null;
  name: string;
  /** Titles of the recipes the line comes from, in plan order. */
  sources: string[];
}

/** The lines of one ingredient name, shown together. */
export interface ShoppingGroup {
  name: string;
  lines: ShoppingLine[];
}

/**
 * Units that are added together, by the unit they are summed in and how many
 * of it one of them holds. Every other unit is summed only with itself,
 * letter case included ("EL" and "el" stay apart, as the detail's tables
 * keep "g" and "G" apart).
 */
const SUMMED_IN: Readonly<Record<string, { unit: string; factor: number }>> = {
  g: { unit: "g", factor: 1 },
  kg: { unit: "g", factor: 1000 },
  ml: { unit: "ml", factor: 1 },
  l: { unit: "ml", factor: 1000 },
  TL: { unit: "ml", factor: 5 },
  EL: { unit: "ml", factor: 15 },
};

/** The spoons among the volumes, by their size in ml. */
const SPOONS: Readonly<Record<string, number>> = { TL: SUMMED_IN.TL!.factor, EL: SUMMED_IN.EL!.factor };

/** From this many ml on, a volume is bought by ml or l rather than by spoons. */
const BY_VOLUME_FROM = 100;

/**
 * Units of things bought whole, pieces and packs: their sums are rounded up
 * to whole numbers, as are the sums of amounts without a unit.
 */
const COUNTED: ReadonlySet<string> = new Set([
  "Stk", "Stück", "Bund", "Packung", "Pck.", "Päckchen", "Dose", "Dosen", "Zehe", "Zehen", "Becher", "Glas", "Gläser",
  "Scheibe", "Scheiben", "Kopf", "Köpfe", "Knolle", "Knollen", "Stange", "Stangen", "Beutel", "Tüte", "Tüten", "Flasche",
  "Flaschen", "Tafel", "Tafeln", "Rolle", "Rollen", "Netz",
]);

/** The name lines are matched by. */
export function nameKey(name: string): string {
  return name.trim().toLowerCase();
}

/**
 * Removes the noise of binary fractions from a sum (0.1 + 0.2), so that an
 * exact 1000 g reaches the kilogram row of the conversion table.
 */
function tidy(sum: number): number {
  return Number(sum.toPrecision(12));
}

interface Tally {
  key: string;
  group: string;
  name: string;
  /** The unit summed in, or the unit as stored. */
  unit: string | null;
  /** Null for a line without amount. */
  sum: number | null;
  /** For volumes: the units the amounts were given in. */
  given: Set<string>;
  sources: string[];
}

const collator = new Intl.Collator("de");

/**
 * A sum as it is bought: whole pieces and packs; a volume from 100 ml on in
 * whole ml, or l from 1000 ml; a smaller one in the spoon it was given in,
 * in EL when both spoons were, in ml when ml or l were among them.
 */
function bought(sum: number, unit: string | null, given: ReadonlySet<string>): { amount: number; unit: string | null } {
  if (unit === null || COUNTED.has(unit)) return { amount: Math.ceil(sum), unit };
  if (unit !== "ml") return readableUnit(sum, unit);
  if (sum >= BY_VOLUME_FROM || [...given].some((u) => !Object.hasOwn(SPOONS, u))) return readableUnit(Math.ceil(sum), "ml");
  const spoon = given.size === 1 ? [...given][0]! : "EL";
  return { amount: tidy(sum / SPOONS[spoon]!), unit: spoon };
}

/** The shopping list of the planned recipes, grouped by ingredient name in alphabetical order. */
export function shoppingList(planned: readonly PlannedIngredients[]): ShoppingGroup[] {
  const tallies = new Map<string, Tally>();
  for (const recipe of planned) {
    for (const ingredient of recipe.ingredients) {
      const group = nameKey(ingredient.name);
      if (group === "") continue;
      const scaled = scaleAmount(ingredient.amount, ingredient.unit, recipe.recipeServings, recipe.servings);
      let unit = scaled.unit;
      let amount = scaled.amount;
      let kind: string;
      if (amount === null) {
        kind = "none";
      } else if (unit !== null && Object.hasOwn(SUMMED_IN, unit)) {
        const base = SUMMED_IN[unit]!;
        amount *= base.factor;
        unit = base.unit;
        kind = "summed";
      } else {
        kind = "plain";
      }
      const key = JSON.stringify([group, kind, unit]);
      let tally = tallies.get(key);
      if (!tally) {
        tally = { key, group, name: ingredient.name.trim(), unit, sum: amount === null ? null : 0, given: new Set(), sources: [] };
        tallies.set(key, tally);
      }
      if (tally.sum !== null && amount !== null) tally.sum += amount;
      if (scaled.unit !== null) tally.given.add(scaled.unit);
      if (!tally.sources.includes(recipe.title)) tally.sources.push(recipe.title);
    }
  }

  const groups = new Map<string, ShoppingGroup>();
  for (const tally of tallies.values()) {
    let line: ShoppingLine;
    if (tally.sum === null) {
      line = { key: tally.key, amount: null, unit: tally.unit, name: tally.name, sources: tally.sources };
    } else {
      const shown = bought(tidy(tally.sum), tally.unit, tally.given);
      line = { key: tally.key, amount: formatAmount(shown.amount), unit: shown.unit, name: tally.name, sources: tally.sources };
    }
    const group = groups.get(tally.group);
    if (group) group.lines.push(line);
    else groups.set(tally.group, { name: tally.name, lines: [line] });
  }
  return [...groups.values()].sort((a, b) => collator.compare(a.name, b.name));
}

/** One line as text: amount, unit and name, as far as there are any. */
export function lineText(line: Pick<ShoppingLine, "amount" | "unit" | "name">): string {
  return [line.amount, line.unit, line.name].filter((part) => part !== null && part !== "").join(" ");
}

/** The list as plain text: one line per item, in the order shown. */
export function shoppingListText(groups: readonly ShoppingGroup[]): string {
  return groups.flatMap((group) => group.lines.map(lineText)).join("\n");
}
