// Reading a recipe out of a web page: the schema.org `Recipe` in JSON-LD (a
// single object, an array, an `@graph`, nested as a page's `mainEntity`),
// else the same vocabulary in microdata. The page is parsed by an inert
// document: none of its scripts run and none of its images load.
import { parseIngredientLine } from "../ingredient-line";
import {
  durationMinutes,
  linesOf,
  plainText,
  servingsOf,
  textOfNamed,
  webAddress,
  wordList,
  type ImportedRecipe,
} from "./values";

type Node = Record<string, unknown>;

function isRecipeType(type: unknown): boolean {
  const types = Array.isArray(type) ? type : [type];
  return types.some((entry) => typeof entry === "string" && /(?:^|[/:#])Recipe$/u.test(entry.trim()));
}

/** The first `Recipe` node anywhere in a JSON-LD value, depth first. */
function findRecipe(value: unknown, depth = 0): Node | null {
  if (depth > 8 || typeof value !== "object" || value === null) return null;
  if (Array.isArray(value)) {
    for (const entry of value) {
      const found = findRecipe(entry, depth + 1);
      if (found !== null) return found;
    }
    return null;
  }
  const node = value as Node;
  if (isRecipeType(node["@type"])) return node;
  for (const key of ["@graph", "mainEntity", "mainEntityOfPage", "about", "hasPart", "itemListElement", "item"]) {
    const found = findRecipe(node[key], depth + 1);
    if (found !== null) return found;
  }
  return null;
}

function jsonLdRecipe(document: Document): Node | null {
  for (const script of document.querySelectorAll('script[type="application/ld+json" i]')) {
    const text = (script.textContent ?? "").replace(/^\s*<!--|-->\s*$/gu, "").trim();
    if (text === "") continue;
    let value: unknown;
    try {
      value = JSON.parse(text);
    } catch {
      continue;
    }
    const recipe = findRecipe(value);
    if (recipe !== null) return recipe;
  }
  return null;
}

function text(value: unknown): string {
  if (typeof value === "string") return plainText(value);
  if (typeof value === "number") return String(value);
  if (Array.isArray(value)) return value.length > 0 ? text(value[0]) : "";
  return "";
}

/** The steps of `recipeInstructions`: a text, a list of texts, `HowToStep`s, `HowToSection`s with their names. */
function instructions(value: unknown, depth = 0): string[] {
  if (depth > 4) return [];
  if (typeof value === "string") return linesOf(value).map(withoutNumber);
  if (Array.isArray(value)) return value.flatMap((entry) => instructions(entry, depth + 1));
  if (typeof value !== "object" || value === null) return [];
  const node = value as Node;
  const items = node.itemListElement;
  if (items !== undefined) {
    const steps = instructions(items, depth + 1);
    const name = typeof node.name === "string" ? plainText(node.name) : "";
    if (name !== "" && steps.length > 0) steps[0] = `${name}: ${steps[0]}`;
    return steps;
  }
  const step = typeof node.text === "string" ? node.text : textOfNamed(node);
  return step === null ? [] : [plainText(step)].filter((line) => line !== "");
}

/** "1. Zwiebeln schneiden" and "Schritt 2: …" without their numbers. */
export function withoutNumber(step: string): string {
  return step.replace(/^(?:schritt\s*)?\d{1,2}\s*[.):]\s*/iu, "").trim();
}

function imageOf(value: unknown, base: string): string | null {
  if (Array.isArray(value)) {
    for (const entry of value) {
      const image = imageOf(entry, base);
      if (image !== null) return image;
    }
    return null;
  }
  if (typeof value === "string") return webAddress(value, base);
  if (typeof value === "object" && value !== null) {
    const node = value as Node;
    const address = typeof node.url === "string" ? node.url : typeof node.contentUrl === "string" ? node.contentUrl : null;
    return address === null ? null : webAddress(address, base);
  }
  return null;
}

function fromJsonLd(node: Node, base: string): ImportedRecipe {
  const total = durationMinutes(text(node.totalTime));
  const parts = [durationMinutes(text(node.prepTime)), durationMinutes(text(node.cookTime))];
  const sum = parts.every((part) => part === null) ? null : parts.reduce<number>((all, part) => all + (part ?? 0), 0);
  const ingredients = node.recipeIngredient ?? node.ingredients;
  return {
    title: text(node.name) || text(node.headline),
    description: text(node.description),
    servings: servingsOf(node.recipeYield ?? node.yield),
    minutes: total !== null && total > 0 ? total : sum,
    categories: wordList(node.recipeCategory),
    tags: wordList(node.keywords),
    utensils: wordList(node.tool),
    ingredients: (Array.isArray(ingredients) ? ingredients : typeof ingredients === "string" ? [ingredients] : [])
      .filter((line): line is string => typeof line === "string")
      .map(plainText)
      .filter((line) => line !== "")
      .map(parseIngredientLine),
    steps: instructions(node.recipeInstructions).filter((step) => step !== ""),
    imageUrl: imageOf(node.image, base) ?? imageOf(node.thumbnailUrl, base),
  };
}

// ---- Microdata --------------------------------------------------------------------

/** The elements carrying property `name` that belong to `scope` itself, not to an item nested in it. */
function properties(scope: Element, name: string): Element[] {
  return [...scope.querySelectorAll("[itemprop]")].filter(
    (element) =>
      (element.getAttribute("itemprop") ?? "").split(/\s+/u).includes(name) &&
      element.parentElement?.closest("[itemscope]") === scope,
  );
}

/** A microdata property's value as the vocabulary defines it for the element. */
function propertyValue(element: Element, base: string): string {
  const tag = element.tagName.toLowerCase();
  if (tag === "meta") return element.getAttribute("content") ?? "";
  if (["img", "audio", "video", "source", "iframe"].includes(tag)) return webAddress(element.getAttribute("src") ?? "", base) ?? "";
  if (["a", "link", "area"].includes(tag)) return webAddress(element.getAttribute("href") ?? "", base) ?? "";
  if (tag === "time") return element.getAttribute("datetime") ?? element.textContent ?? "";
  if (tag === "data" || tag === "meter") return element.getAttribute("value") ?? "";
  if (element.hasAttribute("content")) return element.getAttribute("content") ?? "";
  return element.innerHTML;
}

function first(scope: Element, name: string, base: string): string {
  const [element] = properties(scope, name);
  return element === undefined ? "" : propertyValue(element, base);
}

/** The steps of one `recipeInstructions` element: a `HowToSection` of `HowToStep`s, one step, or a list or text of steps. */
function microdataSteps(element: Element, base: string): string[] {
  if (element.hasAttribute("itemscope")) {
    const children = properties(element, "itemListElement");
    if (children.length > 0) {
      const steps = children.flatMap((child) => microdataSteps(child, base)).filter((step) => step !== "");
      const name = plainText(first(element, "name", base));
      if (name !== "" && steps.length > 0) steps[0] = `${name}: ${steps[0]}`;
      return steps;
    }
    const step = first(element, "text", base);
    return [plainText(step !== "" ? step : element.innerHTML)];
  }
  const items = element.querySelectorAll("li");
  if (items.length > 0) return [...items].map((item) => withoutNumber(plainText(item.innerHTML)));
  return linesOf(propertyValue(element, base)).map(withoutNumber);
}

function fromMicrodata(scope: Element, base: string): ImportedRecipe {
  const total = durationMinutes(plainText(first(scope, "totalTime", base)));
  const prep = durationMinutes(plainText(first(scope, "prepTime", base)));
  const cook = durationMinutes(plainText(first(scope, "cookTime", base)));
  const image = first(scope, "image", base);
  const all = (name: string) => properties(scope, name).map((element) => plainText(propertyValue(element, base)));
  return {
    title: plainText(first(scope, "name", base)),
    description: plainText(first(scope, "description", base)),
    servings: servingsOf(plainText(first(scope, "recipeYield", base))),
    minutes: total ?? (prep === null && cook === null ? null : (prep ?? 0) + (cook ?? 0)),
    categories: wordList(all("recipeCategory")),
    tags: wordList(all("keywords")),
    utensils: wordList(all("tool")),
    ingredients: [...all("recipeIngredient"), ...all("ingredients")].filter((line) => line !== "").map(parseIngredientLine),
    steps: properties(scope, "recipeInstructions")
      .flatMap((element) => microdataSteps(element, base))
      .filter((step) => step !== ""),
    imageUrl: image === "" ? null : webAddress(image, base),
  };
}

function microdataRecipe(document: Document): Element | null {
  return [...document.querySelectorAll("[itemscope][itemtype]")].find((element) => isRecipeType((element.getAttribute("itemtype") ?? "").split(/\s+/u))) ?? null;
}

/**
 * The recipe of a page, from its structured data, or null when the page has
 * none with a title and at least an ingredient or a step. `pageUrl` is the
 * page's final address, against which the photo's address is resolved.
 */
export function readRecipePage(html: string, pageUrl: string): ImportedRecipe | null {
  const document = new DOMParser().parseFromString(html, "text/html");
  const node = jsonLdRecipe(document);
  const fromData = node === null ? null : fromJsonLd(node, pageUrl);
  const usable = (recipe: ImportedRecipe | null) =>
    recipe !== null && recipe.title !== "" && (recipe.ingredients.length > 0 || recipe.steps.length > 0);
  if (usable(fromData)) return fromData;
  const scope = microdataRecipe(document);
  const fromItems = scope === null ? null : fromMicrodata(scope, pageUrl);
  return usable(fromItems) ? fromItems : null;
}
