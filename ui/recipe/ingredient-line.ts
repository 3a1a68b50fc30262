// Splitting a German ingredient line ("4 TL Puderzucker", "Salz, 1 Prise",
// "2–3 Zehen Knoblauch (gepresst)") into the editor's amount, unit and name.
// Whatever cannot be placed in the amount or the unit stays in the name, so
// no word of the line is ever lost.
import { amountAt } from "./amount-text";

/** An ingredient as the editor's rows hold it: amount as decimal text with a point, unit code or empty, name. */
export interface IngredientLine {
  amount: string;
  unit: string;
  name: string;
}

/**
 * The spellings of each unit the editor offers, lower case, with the code it
 * stores. A trailing "(n)" or "(en)" as in "Zehe(n)" is allowed on every
 * spelling.
 */
const UNIT_SPELLINGS: Readonly<Record<string, readonly string[]>> = {
  g: ["g", "gr", "gr.", "gramm"],
  kg: ["kg", "kilo", "kilogramm"],
  ml: ["ml", "milliliter"],
  l: ["l", "liter", "ltr", "ltr."],
  EL: ["el", "el.", "essl.", "esslöffel", "eßlöffel"],
  TL: ["tl", "tl.", "teel.", "teelöffel"],
  Stk: ["stk", "stk.", "st.", "stück", "stücke"],
  Prise: ["prise", "prisen", "pr."],
  Bund: ["bund", "bd.", "bündel"],
  Packung: ["packung", "packungen", "päckchen", "pck.", "pck", "pkg.", "pckg.", "pack", "pk."],
  Dose: ["dose", "dosen", "ds."],
  Becher: ["becher"],
  Scheibe: ["scheibe", "scheiben", "sch."],
};

/**
 * Measures the editor has no unit for. They are recognised, so that an
 * amount behind the name ("Knoblauch, 2 Zehen") is found, but stay the first
 * word of the name ("2 Zehen Knoblauch": amount 2, name "Zehen Knoblauch").
 */
const NAME_MEASURES: readonly string[] = [
  "zehe", "zehen", "stiel", "stiele", "stängel", "zweig", "zweige", "tasse", "tassen",
  "msp.", "msp", "messerspitze", "messerspitzen", "glas", "gläser", "handvoll", "hand voll",
  "blatt", "blätter", "tropfen", "spritzer", "schuss", "würfel", "kopf", "köpfe",
  "stange", "stangen", "knolle", "knollen", "beutel", "tüte", "tüten", "flasche", "flaschen",
  "tafel", "tafeln", "rolle", "rollen", "cl", "dl", "schale", "schalen", "kugel", "kugeln",
];

const UNIT_CODES = new Map<string, string>(
  Object.entries(UNIT_SPELLINGS).flatMap(([code, spellings]) => spellings.map((spelling) => [spelling, code] as const)),
);

/** Words that qualify an amount ("ca. 200 g"); they move into the name's note. */
const APPROXIMATELY = /^(ca\.?|circa|zirka|etwa|ungefähr|rund|knapp|gut)\s+/iu;
/** A list mark before the line: "-", "–", "•", "*", "·", "▪", or "1." / "1)" is not one (that is an amount). */
const LIST_MARK = /^[-–—•*·▪◦‣]\s+/u;
/**
 * A point between groups of three digits before grams or millilitres is a
 * thousands separator in German ("1.000 g"); before other units it is left to
 * the amount reader ("1.5 kg").
 */
const THOUSANDS = /^(\d{1,3}(?:\.\d{3})+)(?=\s*(?:g|gr\.?|gramm|ml|milliliter)(?=$|[\s,;:)]))/iu;
/** Between the two amounts of a range: a dash, optionally spaced, or the word "bis". */
const RANGE_JOIN = /^\s*(?:[-–—]|bis)\s*/iu;
/** A parenthesised note right behind the amount: "1 (400 g) Dose". */
const LEADING_NOTE = /^\s*(\([^()]*\))/u;

/** The spellings of both kinds, longest first, as one pattern at the start of a text. */
const MEASURE_AT_START = new RegExp(
  `^\\s*(${[...UNIT_CODES.keys(), ...NAME_MEASURES]
    .sort((a, b) => b.length - a.length)
    .map((word) => word.replace(/[.]/g, "\\."))
    .join("|")})(?:\\((?:e?n)\\))?(?=$|[\\s,;:)])`,
  "iu",
);

interface Measure {
  /** The code of an editor unit, or empty for a measure that stays in the name. */
  code: string;
  /** The measure as written, "(n)" ending included. */
  written: string;
  length: number;
}

function measureAt(text: string): Measure | null {
  const match = MEASURE_AT_START.exec(text);
  if (match === null) return null;
  const word = match[1]!.toLowerCase();
  return { code: UNIT_CODES.get(word) ?? "", written: match[0].trim(), length: match[0].length };
}

/** An amount, or a range of two, at the start of a text. */
interface AmountRead {
  value: number;
  /** The range as written ("2–3"), when it was one. */
  range: string | null;
  length: number;
}

function amountOrRangeAt(text: string): AmountRead | null {
  const first = amountAt(text);
  if (first === null || first.value < 0) return null;
  const rest = text.slice(first.length);
  const join = RANGE_JOIN.exec(rest);
  if (join !== null) {
    const second = amountAt(rest.slice(join[0].length));
    if (second !== null && second.value >= 0) {
      const length = first.length + join[0].length + second.length;
      return { value: Math.max(first.value, second.value), range: text.slice(0, length).trim(), length };
    }
  }
  return { value: first.value, range: null, length: first.length };
}

/** A number as the editor writes an amount: a point, at most three decimals. */
export function amountText(value: number): string {
  return String(Math.round(value * 1000) / 1000);
}

function tidy(text: string): string {
  return text.replace(/[\s\u00a0\u202f\u2009]+/gu, " ").trim();
}

function withNotes(name: string, notes: readonly string[]): string {
  const words = notes.filter((note) => note !== "");
  return words.length === 0 ? name : `${name} (${words.join(", ")})`;
}

function unbracket(note: string): string {
  return note.replace(/^\(|\)$/g, "").trim();
}

/** Amount, measure and name at the start of a line ("200 g Mehl"), or null when it does not start with an amount. */
function splitLeading(text: string, qualifier: string): IngredientLine | null {
  const line = text.replace(THOUSANDS, (digits) => digits.replaceAll(".", ""));
  const amount = amountOrRangeAt(line);
  if (amount === null) return null;
  let rest = line.slice(amount.length);
  // "250g" is an amount with its unit; "3Eier" is not an amount of anything known.
  if (/^\p{L}/u.test(rest) && measureAt(rest) === null) return null;
  const notes: string[] = [];
  const note = LEADING_NOTE.exec(rest);
  if (note !== null) {
    notes.push(unbracket(note[1]!));
    rest = rest.slice(note[0].length);
  }
  let unit = "";
  const measure = measureAt(rest);
  if (measure !== null && tidy(rest.slice(measure.length)) !== "") {
    rest = rest.slice(measure.length);
    const noteAfter = LEADING_NOTE.exec(rest);
    if (noteAfter !== null) {
      notes.push(unbracket(noteAfter[1]!));
      rest = rest.slice(noteAfter[0].length);
    }
    if (measure.code !== "") unit = measure.code;
    else rest = `${measure.written} ${rest}`;
  }
  rest = tidy(rest);
  if (rest === "") return null;
  notes.unshift(...[qualifier, amount.range ?? ""]);
  return { amount: amountText(amount.value), unit, name: withNotes(rest, notes) };
}

/** A name with the amount behind it: "Salz, 1 Prise", "Kokosmilch 400 ml", "Butter: 50 g". */
function splitTrailing(line: string): IngredientLine | null {
  // Try every place where an amount could begin, from the left: the first that reads to the end wins.
  for (let at = 1; at < line.length; at += 1) {
    if (!/[\d½⅓⅔¼¾⅕⅖⅗⅘⅙⅚⅐⅛⅜⅝⅞⅑⅒]/u.test(line[at]!) || /[\d,.]/u.test(line[at - 1]!)) continue;
    let before = line.slice(0, at);
    let qualifier = "";
    const approximately = /(?<=[\s,:;])(ca\.?|circa|etwa|ungefähr|rund|knapp)\s+$/iu.exec(before);
    if (approximately !== null) {
      qualifier = approximately[1]!;
      before = before.slice(0, approximately.index);
    }
    const separated = /[,:;]\s*$|\s[-–]\s*$/u.exec(before);
    if (separated === null && !/\s$/u.test(before)) continue;
    let rest = line.slice(at);
    const amount = amountOrRangeAt(rest);
    if (amount === null) continue;
    rest = rest.slice(amount.length);
    const measure = measureAt(rest);
    if (measure !== null) rest = rest.slice(measure.length);
    if (tidy(rest) !== "") continue;
    // Without a separator only a measure makes the number an amount ("Eier Größe 2" is a name).
    if (separated === null && measure === null) continue;
    let name = tidy(separated === null ? before : before.slice(0, separated.index));
    if (name === "") return null;
    if (measure !== null && measure.code === "") name = `${measure.written} ${name}`;
    return {
      amount: amountText(amount.value),
      unit: measure?.code ?? "",
      name: withNotes(name, [qualifier, amount.range ?? ""]),
    };
  }
  return null;
}

/**
 * One ingredient line read into amount, unit and name. An amount is read at
 * the start ("1 ½ TL Salz", "200-250 g Mehl": the larger of a range, the
 * range kept as a note in the name) or at the end behind a comma, a colon or
 * a unit ("Salz, 1 Prise"); a qualifier such as "ca." becomes a note too. A
 * unit the editor offers becomes its code; other measures ("Zehen",
 * "Msp.") and everything else stay in the name. A line without an amount,
 * or one that cannot be split, is all name.
 */
export function parseIngredientLine(text: string): IngredientLine {
  const line = tidy(text).replace(LIST_MARK, "");
  const approximately = APPROXIMATELY.exec(line);
  if (approximately !== null) {
    const split = splitLeading(line.slice(approximately[0].length), approximately[1]!);
    if (split !== null) return split;
  }
  return splitLeading(line, "") ?? splitTrailing(line) ?? { amount: "", unit: "", name: line };
}
