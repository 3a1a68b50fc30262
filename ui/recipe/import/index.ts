// Recipes from outside the app: from a web page's structured data or from
// pasted text, in one form that fills the editor.
export { readRecipePage } from "./page";
export { readPastedRecipe } from "./pasted";
export type { ImportedRecipe } from "./values";
export { importFromAddress, refusalText, webAddressOf, type AddressImport, type ImportRefusal } from "./from-address";
export { fetchThroughShell, type FetchAnswer, type Fetcher } from "./shell-fetch";
