// Text lookup: `t("recipe.editor.titleLabel")`, `t("comments.title", { count: 3 })`.
// The interface has one language, German; there is nothing to switch.
//
// The catalogue starts with the texts of the entry script (./catalogue.ts).
// The texts of the screens loaded later come in modules of their own that
// add them when loaded (`addTexts`): a module that shows such a text imports
// the module holding it (`import "@ui/texts/plan";`) beside `t`.
import { catalogue as entryTexts } from "./catalogue";
import type { accountTexts } from "./account";
import type { detailTexts } from "./detail";
import type { editorTexts } from "./editor";
import type { infoTexts } from "./info";
import type { planTexts } from "./plan";

type Leaves<T, Prefix extends string = ""> = {
  [K in keyof T & string]: T[K] extends string ? `${Prefix}${K}` : Leaves<T[K], `${Prefix}${K}.`>;
}[keyof T & string];

/** The whole catalogue, with the texts of every module loaded. */
export type Catalogue = typeof entryTexts & typeof accountTexts & typeof detailTexts & typeof editorTexts & typeof infoTexts & typeof planTexts;

/** Every key of the catalogue, as a type: a mistyped literal key does not compile. */
export type TextKey = Leaves<Catalogue>;

/** Values for the placeholders of a text, by placeholder name. */
export type TextValues = Readonly<Record<string, string | number>>;

interface Group {
  readonly [name: string]: string | Group;
}

interface Tree {
  [name: string]: string | Tree;
}

const tree: Tree = {};

function mergeInto(into: Tree, group: Group): void {
  for (const [name, value] of Object.entries(group)) {
    if (typeof value === "string") {
      into[name] = value;
    } else {
      const held = into[name];
      mergeInto(typeof held === "object" ? held : (into[name] = {}), value);
    }
  }
}

/**
 * Adds texts to the catalogue: their groups join the groups of the same
 * name, new groups come after the others. Adding the same texts again
 * changes nothing.
 */
export function addTexts(group: Group): void {
  mergeInto(tree, group);
}

addTexts(entryTexts);

const PLACEHOLDER = /\{\{\s*([A-Za-z0-9_]+)\s*\}\}/g;

/** Replaces each {{name}} (blanks inside the braces allowed) by the value given for it. */
export function fillPlaceholders(text: string, values: TextValues): string {
  return text.replace(PLACEHOLDER, (whole, name: string) => (Object.hasOwn(values, name) ? String(values[name]) : whole));
}

function find(key: string): string | undefined {
  let node: string | Group = tree;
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
   * when there is no text under it (also for a text whose module is not
   * loaded yet, which the imports of the modules showing it rule out). Values are inserted as they stand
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

  /** All keys of the texts added so far, in catalogue order. */
  keys(): string[] {
    return collectKeys(tree, "", []);
  },
} as const;

/** Looks a text up by its key; see TextCatalogue.lookup. */
export function t(key: TextKey, values?: TextValues): string {
  return TextCatalogue.lookup(key, values);
}

/**
 * The catalogue as a tree of groups; the groups of a module loaded later
 * are there (or complete) once that module is loaded.
 */
export const catalogue = tree as unknown as Catalogue;
