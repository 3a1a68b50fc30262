// Reading a recipe out of pasted text: the first line is the title; the
// ingredient and step blocks are found by their headings ("Zutaten",
// "Zubereitung", "Anleitung", …) or, without headings, by their shape: short
// lines that start with an amount are ingredients, numbered lines and
// sentences are steps.
import { amountAt } from "../amount-text";
import { parseIngredientLine } from "../ingredient-line";
import { withoutNumber } from "./page";
import { servingsOf, type ImportedRecipe } from "./values";

const INGREDIENTS_HEADING = /^(?:zutaten|einkaufsliste|das brauchst du|du brauchst)\b[^.!?]*:?$/iu;
const STEPS_HEADING = /^(?:zubereitung|anleitung|zubereitungsschritte|so geht(?:'|’)?s|arbeitsschritte|schritte)\b[^.!?]*:?$/iu;
const SERVINGS_LINE = /^(?:(?:für|ergibt|reicht für)\s+)?\d+\s*(?:portionen|personen|stück|port\.)\b[^.]*$|^(?:portionen|personen)\s*:?\s*\d+\s*$/iu;
const TIME_LINE = /^(?:(?:gesamt|zubereitungs|arbeits|koch|back)?zeit|dauer)\s*:?\s*(?:ca\.?\s*)?(\d+)\s*(min|minuten|std|stunden|h)\b\.?(?:\s*(\d+)\s*(?:min|minuten)\.?)?\s*$/iu;
const NUMBERED = /^(?:schritt\s*)?\d{1,2}\s*[.):]\s+\S/iu;

function minutesOf(line: string): number | null {
  const match = TIME_LINE.exec(line);
  if (match === null) return null;
  const first = Number(match[1]);
  const hours = /^(?:std|stunden|h)$/iu.test(match[2]!);
  return hours ? first * 60 + Number(match[3] ?? 0) : first;
}

/** A line that looks like an ingredient: it starts with an amount, or it is short and no sentence. */
function looksLikeIngredient(line: string): boolean {
  if (NUMBERED.test(line)) return false;
  const words = line.split(" ").length;
  if (amountAt(line) !== null) return words <= 8;
  return words <= 4 && !/[.!?]$/u.test(line);
}

/** Step texts of a block: numbered lines start a step and take the unnumbered lines below them; else each line is one. */
function stepsOf(lines: readonly string[]): string[] {
  if (!lines.some((line) => NUMBERED.test(line))) return lines.map(withoutNumber).filter((line) => line !== "");
  const steps: string[] = [];
  for (const line of lines) {
    if (NUMBERED.test(line) || steps.length === 0) steps.push(withoutNumber(line));
    else steps[steps.length - 1] = `${steps[steps.length - 1]} ${line}`;
  }
  return steps.filter((step) => step !== "");
}

/** The recipe of a pasted text, or null when it has no title or neither ingredients nor steps. */
export function readPastedRecipe(text: string): ImportedRecipe | null {
  const lines = text
    .split(/\r?\n|\r/u)
    .map((line) => line.replace(/[\s\u00a0\u202f]+/gu, " ").trim())
    .filter((line) => line !== "");
  const [title, ...rest] = lines;
  if (title === undefined) return null;
  const description: string[] = [];
  const ingredientLines: string[] = [];
  const stepLines: string[] = [];
  let servings: number | null = null;
  let minutes: number | null = null;
  let block: "start" | "ingredients" | "steps" = "start";
  let headed = false;
  for (const line of rest) {
    if (INGREDIENTS_HEADING.test(line)) {
      servings = servings ?? (/\d/u.test(line) ? servingsOf(line) : null);
      block = "ingredients";
      headed = true;
      continue;
    }
    if (STEPS_HEADING.test(line)) {
      block = "steps";
      headed = true;
      continue;
    }
    if (block !== "steps" && servings === null && SERVINGS_LINE.test(line)) {
      servings = servingsOf(line);
      continue;
    }
    const time: number | null = block !== "steps" && minutes === null ? minutesOf(line) : null;
    if (time !== null) {
      minutes = time;
      continue;
    }
    if (block === "ingredients") {
      // Without a steps heading, the first line that is no ingredient begins the steps.
      if (!looksLikeIngredient(line) && !rest.some((other) => STEPS_HEADING.test(other))) {
        block = "steps";
        stepLines.push(line);
      } else ingredientLines.push(line);
    } else if (block === "steps") stepLines.push(line);
    else if (!headed && looksLikeIngredient(line) && amountAt(line) !== null) {
      block = "ingredients";
      ingredientLines.push(line);
    } else if (!headed && NUMBERED.test(line)) {
      block = "steps";
      stepLines.push(line);
    } else description.push(line);
  }
  const ingredients = ingredientLines.map(parseIngredientLine);
  const steps = stepsOf(stepLines);
  if (ingredients.length === 0 && steps.length === 0) return null;
  return {
    title,
    description: description.join("\n"),
    servings,
    minutes,
    categories: [],
    tags: [],
    utensils: [],
    ingredients,
    steps,
    imageUrl: null,
  };
}
