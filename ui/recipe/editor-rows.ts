// The editor's rows as the recipe functions take them: ingredient rows with
// their amounts read from what members type ("2,5", "3/4", "1 ½") and their
// units (none for the no-unit entry), step rows numbered in their order.
import type { IngredientInput, StepInput } from "@ui/backend/records";
import type { IngredientRow, StepRow } from "./forms";
import { NO_UNIT } from "./units";

/** The single characters that stand for a fraction, with their values. */
const FRACTION_CHARACTERS: Readonly<Record<string, number>> = {
  "½": 1 / 2,
  "⅓": 1 / 3,
  "⅔": 2 / 3,
  "¼": 1 / 4,
  "¾": 3 / 4,
  "⅕": 1 / 5,
  "⅖": 2 / 5,
  "⅗": 3 / 5,
  "⅘": 4 / 5,
  "⅙": 1 / 6,
  "⅚": 5 / 6,
  "⅐": 1 / 7,
  "⅛": 1 / 8,
  "⅜": 3 / 8,
  "⅝": 5 / 8,
  "⅞": 7 / 8,
  "⅑": 1 / 9,
  "⅒": 1 / 10,
};
const FRACTION_CHARACTER = `[${Object.keys(FRACTION_CHARACTERS).join("")}]`;
// A slash or the fraction slash between two whole numbers.
const SLASH = "[/\u2044]";

/**
 * The fraction forms at the start of a text, after white space and a sign:
 * a whole number and a fraction ("1 1/2", "1 ½", "1½"), a fraction ("3/4")
 * or a fraction character alone ("½").
 */
const FRACTION_AMOUNT = new RegExp(
  `^\\s*([+-]?)(?:(\\d+)(?:\\s+(\\d+)${SLASH}(\\d+)|\\s*(${FRACTION_CHARACTER}))|(\\d+)${SLASH}(\\d+)|(${FRACTION_CHARACTER}))`,
  "u",
);
/** A decimal number at the start of a text: sign, digits with at most one point or comma, exponent. */
const DECIMAL_AMOUNT = /^\s*[+-]?(?:\d+(?:[.,]\d*)?|[.,]\d+)(?:[eE][+-]?\d+)?/;

function fractionAt(text: string): number | null {
  const match = FRACTION_AMOUNT.exec(text);
  if (match === null) return null;
  const [, sign, whole, numerator, denominator, wholeCharacter, alone, aloneDenominator, character] = match;
  let value: number;
  if (whole !== undefined && numerator !== undefined && denominator !== undefined) {
    if (Number(denominator) === 0) return null;
    value = Number(whole) + Number(numerator) / Number(denominator);
  } else if (whole !== undefined && wholeCharacter !== undefined) {
    value = Number(whole) + FRACTION_CHARACTERS[wholeCharacter]!;
  } else if (alone !== undefined && aloneDenominator !== undefined) {
    if (Number(aloneDenominator) === 0) return null;
    value = Number(alone) / Number(aloneDenominator);
  } else {
    value = FRACTION_CHARACTERS[character!]!;
  }
  return sign === "-" ? -value : value;
}

/**
 * The number at the start of an amount text, or null. Leading white space is
 * skipped. Fractions are read first: "1/2", "½", and a whole number followed
 * by a fraction, "1 1/2", "1 ½" or "1½" (a zero denominator is no fraction).
 * Otherwise the longest decimal number there is read (sign, digits with at
 * most one decimal point or comma, exponent): "2,5" and "2.5" both read as
 * 2.5. Whatever follows is ignored: "2 Stück" reads as 2, "etwa 2" as null;
 * a result that is not finite is null.
 */
export function parseAmount(text: string): number | null {
  const fraction = fractionAt(text);
  if (fraction !== null) return Number.isFinite(fraction) ? fraction : null;
  const match = DECIMAL_AMOUNT.exec(text);
  if (match === null) return null;
  const value = Number(match[0].replace(",", "."));
  return Number.isFinite(value) ? value : null;
}

export function toIngredientInputs(rows: readonly IngredientRow[]): IngredientInput[] {
  return rows.map((row, index) => ({
    amount: parseAmount(row.amount),
    unit: row.unit === "" || row.unit === NO_UNIT ? null : row.unit,
    name: row.name,
    sort_order: index,
  }));
}

export function toStepInputs(rows: readonly StepRow[]): StepInput[] {
  return rows.map((row, index) => ({ instruction: row.instruction, sort_order: index }));
}
