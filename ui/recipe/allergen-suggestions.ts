// Which allergens a recipe's ingredient names suggest, from a table of German
// keywords. A suggestion is only offered to the author, who decides; it is
// never taken over without the author.
//
// Names and keywords are compared folded: lower case, accents and umlauts
// dropped ("Käse", "Kaese" and "kase" are alike, "Crème fraîche" is "creme
// fraiche"), ß as ss. A name is split into words at everything that is not a
// letter. A keyword matches a word
//   - "part": anywhere in it, so plurals and compounds count ("Eier",
//     "Bergkäse", "Weizenmehl", "Weichweizengrieß", "Räuchertofu");
//   - "start": at its beginning only ("Nüsse", "Nussmischung", but not
//     "Muskatnuss" or "Kokosnuss");
//   - "word": as the whole word only ("Ei", but not "Eisbergsalat").
// A word that begins with one of an allergen's exceptions suggests nothing
// for that allergen: plant drinks and the like ("Kokosmilch", "Hafermilch",
// "Sojajoghurt", "Erdnussbutter", "Kakaobutter"), flours and noodles without
// gluten ("Reismehl", "Reisnudeln", "Buchweizen", "Glasnudeln"), and false
// friends ("mehligkochend", "Johannisbrot", "Weintrauben", "Schwein",
// "Butternut", "Eierschwammerl", "Austernpilze", "Muschelnudeln";
// "Tintenfisch" is a mollusc, not a fish). A
// name with a word beginning with "vegan" or "pflanzlich" ("vegane Butter",
// "Käse (vegan)") suggests neither milk nor eggs.
//
// Decisions worth knowing:
//   - Nutmeg ("Muskatnuss") and coconut are not among the tree nuts the
//     regulation lists, and peanuts ("Erdnuss") are an allergen of their
//     own: only the named tree nuts, and "Nuss"/"Nüsse" as a word of its
//     own or at a word's start, suggest Schalenfrüchte.
//   - Oat drinks and oat milk ("Hafermilch", "Haferdrink") suggest gluten,
//     not milk.
//   - Sulphites: wine in any form ("Wein", "Weißweinessig"), balsamic
//     vinegar and dried fruit that is usually sulphured (raisins, sultanas,
//     currants); plain vinegar does not.
//   - Stock ("Brühe", "Brühwürfel", "Suppengrün") suggests celery, which
//     ready-made stock nearly always contains.
import { ALLERGENS, type AllergenKey } from "./allergens";

type Where = "part" | "start" | "word";

interface Keyword {
  readonly word: string;
  readonly where: Where;
  readonly allergens: readonly AllergenKey[];
}

/** [keyword, where it may stand in a word, allergens], keywords written as a cook would. */
const KEYWORDS: readonly (readonly [string, Where, readonly AllergenKey[]])[] = [
  // Glutenhaltiges Getreide
  ...(
    [
      "Mehl", "Weizen", "Dinkel", "Roggen", "Gerste", "Graupen", "Hafer", "Grünkern", "Bulgur", "Couscous",
      "Seitan", "Grieß", "Nudel", "Spätzle", "Spaghetti", "Makkaroni", "Penne", "Lasagne", "Cannelloni",
      "Tortellini", "Ravioli", "Tagliatelle", "Fusilli", "Farfalle", "Pasta", "Teigwaren", "Teig", "Brot",
      "Semmel", "Brösel", "Zwieback", "Keks",
    ] as const
  ).map((word) => [word, "part", ["gluten"]] as const),
  ["Biskuit", "part", ["gluten", "eggs"]],
  // Krebstiere
  ...(["Garnele", "Krabbe", "Shrimp", "Scampi", "Hummer", "Languste", "Krebs"] as const).map(
    (word) => [word, "part", ["crustaceans"]] as const,
  ),
  // Eier
  ["Ei", "word", ["eggs"]],
  ...(["Eier", "Eigelb", "Eiweiß", "Eiklar", "Eidotter", "Hühnerei", "Rührei", "Spiegelei", "Mayo"] as const).map(
    (word) => [word, "part", ["eggs"]] as const,
  ),
  ["Eischnee", "start", ["eggs"]],
  // Fisch
  ...(["Fisch", "Lachs", "Sardelle", "Sardine", "Anchovis", "Forelle", "Kabeljau", "Worcester"] as const).map(
    (word) => [word, "part", ["fish"]] as const,
  ),
  // Erdnüsse
  ["Erdnuss", "part", ["peanuts"]],
  // Soja
  ...(["Soja", "Tofu", "Tempeh", "Edamame", "Miso", "Tamari"] as const).map((word) => [word, "part", ["soy"]] as const),
  // Milch
  ...(
    [
      "Milch", "Sahne", "Rahm", "Butter", "Käse", "Quark", "Joghurt", "Jogurt", "Schmand", "fraîche", "Mascarpone",
      "Mozzarella", "Parmesan", "Ricotta", "Feta", "Gouda", "Emmentaler", "Kefir", "Molke", "Ghee",
    ] as const
  ).map((word) => [word, "part", ["milk"]] as const),
  // Schalenfrüchte
  ...(
    ["Haselnuss", "Walnuss", "Pekannuss", "Paranuss", "Macadamia", "Cashew", "Pistazie", "Mandel", "Nougat", "Marzipan"] as const
  ).map((word) => [word, "part", ["nuts"]] as const),
  ["Nuss", "start", ["nuts"]],
  // Sellerie
  ...(["Sellerie", "Brühe", "Brühwürfel", "Suppengrün"] as const).map((word) => [word, "part", ["celery"]] as const),
  // Senf
  ["Senf", "part", ["mustard"]],
  // Sesamsamen
  ...(["Sesam", "Tahin", "Gomasio"] as const).map((word) => [word, "part", ["sesame"]] as const),
  // Schwefeldioxid und Sulphite
  ...(["Wein", "Balsamico", "Rosine", "Sultanine", "Korinthe", "Trockenobst", "Trockenfrucht", "Dörrobst"] as const).map(
    (word) => [word, "part", ["sulphites"]] as const,
  ),
  // Lupinen
  ["Lupine", "part", ["lupin"]],
  // Weichtiere
  ...(["Muschel", "Tintenfisch", "Kalmar", "Calamari", "Oktopus", "Krake", "Auster"] as const).map(
    (word) => [word, "part", ["molluscs"]] as const,
  ),
];

/** Word beginnings that suggest nothing for the allergen, written as a cook would. */
const EXCEPTIONS: Readonly<Partial<Record<AllergenKey, readonly string[]>>> = {
  gluten: [
    "Reis", "Maismehl", "Maisgrieß", "Mandel", "Kichererbsen", "Kokos", "Kartoffelmehl", "Buchweizen", "Soja", "Lupine",
    "Johannisbrot", "Hirse", "Quinoa", "Linsen", "Erbsen", "Amaranth", "Glasnudel", "Tapioka", "Maniok", "Nuss",
    "Kastanie", "Teff", "mehlig",
  ],
  eggs: ["Eierschwammerl"],
  fish: ["Tintenfisch"],
  milk: ["Kokos", "Hafer", "Soja", "Mandel", "Reis", "Cashew", "Erdnuss", "Kakao", "Shea", "Butternut", "Butterbohne", "Butterpilz", "Erbsen", "Leberkäse"],
  sulphites: ["Schwein", "Weintraube", "Weinstein"],
  molluscs: ["Austernpilz", "Muschelnudel"],
};

/** Words that mark a plant-based stand-in, whose name suggests neither milk nor eggs. */
const PLANT_BASED = ["vegan", "pflanzlich"];
const NOT_FROM_ANIMALS: readonly AllergenKey[] = ["milk", "eggs"];

/** Lower case, without accents and umlauts ("ä", "ae" → "a"), ß as ss. */
export function foldForMatching(text: string): string {
  return text
    .toLowerCase()
    .replace(/ß/g, "ss")
    .normalize("NFD")
    .replace(/\p{M}/gu, "")
    .replace(/([aou])e/g, "$1");
}

/** The folded words of a name; an empty one (at either end) matches no keyword. */
function wordsOf(name: string): string[] {
  return foldForMatching(name).split(/[^\p{L}]+/u);
}

const FOLDED_KEYWORDS: readonly Keyword[] = KEYWORDS.map(([word, where, allergens]) => ({
  word: foldForMatching(word),
  where,
  allergens,
}));
const FOLDED_EXCEPTIONS = new Map<AllergenKey, string[]>(
  Object.entries(EXCEPTIONS).map(([key, words]) => [key as AllergenKey, words.map(foldForMatching)]),
);
const FOLDED_PLANT_BASED = PLANT_BASED.map(foldForMatching);

function matches(keyword: Keyword, word: string): boolean {
  switch (keyword.where) {
    case "word":
      return word === keyword.word;
    case "start":
      return word.startsWith(keyword.word);
    case "part":
      return word.includes(keyword.word);
  }
}

/** The allergens one ingredient name suggests, in the regulation's order. */
export function allergensOfIngredient(name: string): AllergenKey[] {
  const words = wordsOf(name);
  const plantBased = words.some((word) => FOLDED_PLANT_BASED.some((start) => word.startsWith(start)));
  const found = new Set<AllergenKey>();
  for (const word of words) {
    for (const keyword of FOLDED_KEYWORDS) {
      if (!matches(keyword, word)) continue;
      for (const allergen of keyword.allergens) {
        if (plantBased && NOT_FROM_ANIMALS.includes(allergen)) continue;
        if (FOLDED_EXCEPTIONS.get(allergen)?.some((start) => word.startsWith(start))) continue;
        found.add(allergen);
      }
    }
  }
  return ALLERGENS.filter((key) => found.has(key));
}

/** One suggested allergen with the ingredient names that suggest it. */
export interface AllergenSuggestion {
  allergen: AllergenKey;
  /** Trimmed, each once, in the order given. */
  ingredients: string[];
}

/** What the ingredient names suggest, in the regulation's order; blank names suggest nothing. */
export function suggestAllergens(ingredientNames: Iterable<string>): AllergenSuggestion[] {
  const byAllergen = new Map<AllergenKey, string[]>();
  for (const raw of ingredientNames) {
    const name = raw.trim();
    for (const allergen of allergensOfIngredient(name)) {
      const names = byAllergen.get(allergen) ?? [];
      if (!names.includes(name)) names.push(name);
      byAllergen.set(allergen, names);
    }
  }
  return ALLERGENS.filter((key) => byAllergen.has(key)).map((allergen) => ({ allergen, ingredients: byAllergen.get(allergen)! }));
}
