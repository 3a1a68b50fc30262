// The small readers behind both imports: plain text out of HTML fragments,
// ISO 8601 durations, servings written in words, and the imported recipe's
// form.
import type { IngredientLine } from "../ingredient-line";

/** A recipe read from a page or from pasted text, before it fills the editor. */
export interface ImportedRecipe {
  title: string;
  description: string;
  /** Whole servings, or null when none were stated. */
  servings: number | null;
  /** Total minutes, or null when no time was stated. */
  minutes: number | null;
  /** The categories the source names, as written; the editor picks the first it knows. */
  categories: string[];
  tags: string[];
  utensils: string[];
  ingredients: IngredientLine[];
  steps: string[];
  /** The absolute address of the recipe's photo, http or https only. */
  imageUrl: string | null;
}

/** A text of an HTML fragment without its tags and entities, white space collapsed. */
export function plainText(fragment: string): string {
  return linesOf(fragment).join(" ");
}

/**
 * The lines of an HTML fragment without tags and entities: line breaks,
 * paragraphs and list items end a line. Parsed by an inert document, so
 * nothing of the fragment runs or loads.
 */
export function linesOf(fragment: string): string[] {
  let text = fragment;
  if (/[<&]/.test(text)) {
    const marked = text.replace(/<br\s*\/?>|<\/(?:p|li|div|h[1-6])>/giu, "\n$&");
    const document = new DOMParser().parseFromString(`<!doctype html><body>${marked}`, "text/html");
    text = document.body.textContent ?? "";
  }
  return text
    .split(/\r?\n|\r/u)
    .map((line) => line.replace(/[\s\u00a0\u202f]+/gu, " ").trim())
    .filter((line) => line !== "");
}

const DURATION = /^P(?:(\d+(?:[.,]\d+)?)D)?(?:T(?:(\d+(?:[.,]\d+)?)H)?(?:(\d+(?:[.,]\d+)?)M)?(?:(\d+(?:[.,]\d+)?)S)?)?$/iu;

/** The minutes of an ISO 8601 duration ("PT1H30M" is 90, "P1DT2H" 1560), or null. */
export function durationMinutes(value: unknown): number | null {
  if (typeof value !== "string") return null;
  const match = DURATION.exec(value.trim());
  if (match === null || match.slice(1).every((part) => part === undefined)) return null;
  const [days, hours, minutes, seconds] = match.slice(1).map((part) => Number((part ?? "0").replace(",", ".")));
  const total = days! * 1440 + hours! * 60 + minutes! + seconds! / 60;
  return Number.isFinite(total) ? Math.round(total) : null;
}

/** The servings of a yield: "4", "4 Portionen", "für 4 Personen", 4, or the first of a list that has a number. */
export function servingsOf(value: unknown): number | null {
  if (Array.isArray(value)) {
    for (const entry of value) {
      const servings = servingsOf(entry);
      if (servings !== null) return servings;
    }
    return null;
  }
  if (typeof value === "number") return Number.isFinite(value) && value >= 1 ? Math.round(value) : null;
  if (typeof value !== "string") return null;
  const number = /\d+/u.exec(plainText(value));
  if (number === null) return null;
  const servings = Number(number[0]);
  return servings >= 1 ? servings : null;
}

/** Words of a keyword text or list, each once, in order: "vegan, schnell" or ["vegan", "schnell"]. */
export function wordList(value: unknown): string[] {
  const entries = Array.isArray(value) ? value : [value];
  const words: string[] = [];
  for (const entry of entries) {
    const text = typeof entry === "string" ? entry : textOfNamed(entry);
    if (text === null) continue;
    for (const word of plainText(text).split(/[,;]/u)) {
      const trimmed = word.trim();
      if (trimmed !== "" && !words.includes(trimmed)) words.push(trimmed);
    }
  }
  return words;
}

/** The `name` (or `text`) of a structured-data node, or null. */
export function textOfNamed(value: unknown): string | null {
  if (typeof value !== "object" || value === null) return null;
  const node = value as Record<string, unknown>;
  const text = typeof node.name === "string" ? node.name : typeof node.text === "string" ? node.text : null;
  return text;
}

/** An address resolved against the page, kept only when it is http or https. */
export function webAddress(value: string, base: string): string | null {
  try {
    const url = new URL(value.trim(), base);
    return url.protocol === "http:" || url.protocol === "https:" ? url.href : null;
  } catch {
    return null;
  }
}
