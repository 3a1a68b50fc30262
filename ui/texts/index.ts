// Text lookup: `t("recipe.editor.titleLabel")`, `t("comments.title", { count: 3 })`.
// The interface has one language, German; there is nothing to switch.
import { catalogue } from "./catalogue";

type Leaves<T, Prefix extends string = ""> = {
  [K in keyof T & string]: T[K] extends string ? `${Prefix}${K}` : Leaves<T[K], `${Prefix}${K}.`>;
}[keyof T & string];

/** Every key of the catalogue, as a type: a mistyped literal key does not compile. */
export type TextKey = Leaves<typeof catalogue>;

/** Values for the placeholders of a text, by placeholder name. */
export type TextValues = Readonly<Record<string, string | number>>;

interface Group {
  readonly [name: string]: string | Group;
}

const PLACEHOLDER = /\{\{\s*([A-Za-z0-9_]+)\s*\}\}/g;

/** Replaces each {{name}} (blanks inside the braces allowed) by the value given for it. */
export function fillPlaceholders(text: string, values: TextValues): string {
  return text.replace(PLACEHOLDER, (whole, name: string) => (Object.hasOwn(values, name) ? String(values[name]) : whole));
}

function find(key: string): string | undefined {
  let node: string | Group = catalogue;
  for (const name of key.split(".")) {
    if (typeof node === "string" || !Object.hasOwn(node, name)) return undefined;
    node = node[name] as string | Group;
  }
  return typeof node === "string" ? node : undefined;
}

function collectKeys(group: Group, prefix: string, into: string[]): string[] {
  for (const [name, value] of Object.entries(group)) {
    if (typeof value === "string") into.push(`${prefix}${name}`);
    else collectKeys(value, `${prefix}${name}.`, into);
  }
  return into;
}

export const TextCatalogue = {
  language: "de",
  fallbackLanguage: "de",

  /**
   * The text under the key with its placeholders filled in; the key itself
   * when there is no text under it. Values are inserted as they stand
   * (the interface shows texts as plain text, never as markup); a
   * placeholder without a value stays as it is.
   */
  lookup(key: string, values?: TextValues): string {
    const text = find(key);
    if (text === undefined) return key;
    return values ? fillPlaceholders(text, values) : text;
  },

  has(key: string): boolean {
    return find(key) !== undefined;
  },

  /** All keys, in catalogue order. */
  keys(): string[] {
    return collectKeys(catalogue, "", []);
  },
} as const;

/** Looks a text up by its key; see TextCatalogue.lookup. */
export function t(key: TextKey, values?: TextValues): string {
  return TextCatalogue.lookup(key, values);
}

export { catalogue };
