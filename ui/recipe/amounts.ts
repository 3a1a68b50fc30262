// Ingredient amounts on the recipe detail: scaled to the chosen number of
// servings, grams and millilitres turned into kilograms and litres (and back)
// where that reads better, and written as German numbers.
import type { Ingredient } from "@ui/backend/records";

export interface ScaledAmount {
  amount: number | null;
  unit: string | null;
}

interface UnitStep {
  from: string;
  to: string;
  applies: (amount: number) => boolean;
  convert: (amount: number) => number;
}

// Each table is searched in order; the first row whose unit matches exactly
// (letter case included) and whose condition holds converts, the rest is skipped.
const UPWARD: readonly UnitStep[] = [
  { from: "g", to: "kg", applies: (amount) => amount >= 1000, convert: (amount) => amount / 1000 },
  { from: "ml", to: "l", applies: (amount) => amount >= 1000, convert: (amount) => amount / 1000 },
];
const DOWNWARD: readonly UnitStep[] = [
  { from: "kg", to: "g", applies: (amount) => amount < 1, convert: (amount) => amount * 1000 },
  { from: "l", to: "ml", applies: (amount) => amount < 1, convert: (amount) => amount * 1000 },
];

function convert(amount: number, unit: string | null, table: readonly UnitStep[]): { amount: number; unit: string | null } {
  const step = table.find((row) => row.from === unit && row.applies(amount));
  return step ? { amount: step.convert(amount), unit: step.to } : { amount, unit };
}

/** The amount in the unit that reads best: the upward table first, then the downward one on what it left. */
export function readableUnit(amount: number, unit: string | null): { amount: number; unit: string | null } {
  const up = convert(amount, unit, UPWARD);
  return convert(up.amount, up.unit, DOWNWARD);
}

/**
 * The amount for `chosenServings` when the recipe is written for
 * `recipeServings`, with g/ml from 1000 shown as kg/l and kg/l below 1 as
 * g/ml. The conversion applies at the recipe's own servings too. A recipe
 * for 0 servings keeps amount and unit as stored; no amount stays none.
 */
export function scaleAmount(
  amount: number | null,
  unit: string | null,
  recipeServings: number,
  chosenServings: number,
): ScaledAmount {
  if (amount === null) return { amount: null, unit };
  if (recipeServings === 0) return { amount, unit };
  return readableUnit((amount * chosenServings) / recipeServings, unit);
}

/** Groups the digits of a whole number in threes with points: 1234567 → "1.234.567". */
function groupThousands(digits: string): string {
  return digits.replace(/\B(?=(\d{3})+$)/g, ".");
}

/**
 * The amount in German number form, rounded to two decimals (halves up):
 * decimal comma, points between groups of three digits, no trailing zeros.
 * 1.5 → "1,5", 2 → "2", 0.333 → "0,33", 1234.5 → "1.234,5". No amount gives null.
 */
export function formatAmount(amount: number | null): string | null {
  if (amount === null || !Number.isFinite(amount)) return null;
  // Whole hundredths: Math.round takes halves up, as the rounding asks.
  const hundredths = Math.round(amount * 100);
  if (hundredths === 0) return "0";
  const sign = hundredths < 0 ? "-" : "";
  const magnitude = BigInt(Math.abs(hundredths));
  const whole = groupThousands((magnitude / 100n).toString());
  const fraction = (magnitude % 100n).toString().padStart(2, "0").replace(/0+$/, "");
  return `${sign}${whole}${fraction ? `,${fraction}` : ""}`;
}

/** One ingredient as the detail lists it. */
export interface IngredientLine {
  amount: string | null;
  unit: string | null;
  name: string;
}

/** The ingredients in the order given, each scaled to `chosenServings` and formatted. */
export function ingredientLines(
  ingredients: readonly Pick<Ingredient, "amount" | "unit" | "name">[],
  recipeServings: number,
  chosenServings: number,
): IngredientLine[] {
  return ingredients.map((ingredient) => {
    const scaled = scaleAmount(ingredient.amount, ingredient.unit, recipeServings, chosenServings);
    return { amount: formatAmount(scaled.amount), unit: scaled.unit, name: ingredient.name };
  });
}
