// A recipe from a web page: the page and the photo it names fetched by the
// shell, the page read, every refusal named.
import { t } from "@ui/texts";
import "@ui/texts/editor";
import { readRecipePage } from "./page";
import { fetchThroughShell, type FetchError, type Fetcher } from "./shell-fetch";
import type { ImportedRecipe } from "./values";

export interface AddressImport {
  recipe: ImportedRecipe;
  /** The page's final address, after redirects. */
  source: string;
  host: string;
  /** The recipe's photo as a chosen file would be, or null when there is none or it could not be fetched. */
  photo: File | null;
}

export type ImportFailure = FetchError | "no-recipe";

export interface ImportRefusal {
  failure: ImportFailure;
  status: number;
  host: string;
}

/** What the author typed as an http or https address; "www.example.org/x" is taken as https. */
export function webAddressOf(typed: string): URL | null {
  const text = typed.trim();
  if (text === "") return null;
  const withScheme = /^[a-z][a-z0-9+.-]*:/iu.test(text) ? text : `https://${text}`;
  try {
    const url = new URL(withScheme);
    return (url.protocol === "http:" || url.protocol === "https:") && url.hostname !== "" ? url : null;
  } catch {
    return null;
  }
}

/** The last part of an address's path, decoded where it can be. */
function lastSegment(address: string): string {
  const segment = new URL(address).pathname.split("/").pop() ?? "";
  try {
    return decodeURIComponent(segment);
  } catch {
    return segment;
  }
}

function photoFile(base64: string, contentType: string, address: string): File | null {
  let bytes: Uint8Array;
  try {
    const binary = atob(base64);
    bytes = Uint8Array.from(binary, (character) => character.charCodeAt(0));
  } catch {
    return null;
  }
  const extension = { "image/jpeg": "jpg", "image/png": "png", "image/webp": "webp", "image/gif": "gif" }[contentType];
  if (extension === undefined || bytes.length === 0) return null;
  const last = lastSegment(address).replace(/[^\p{L}\p{N}._-]+/gu, "");
  const name = last === "" ? `foto.${extension}` : /\.[a-z0-9]+$/iu.test(last) ? last : `${last}.${extension}`;
  return new File([bytes as BlobPart], name, { type: contentType });
}

/** Fetches the page at `typed`, reads its recipe and fetches its photo; a refusal names its cause. */
export async function importFromAddress(typed: string, fetcher: Fetcher = fetchThroughShell): Promise<AddressImport | ImportRefusal> {
  const url = webAddressOf(typed);
  if (url === null) return { failure: "address", status: 0, host: "" };
  const page = await fetcher(url.href, "page");
  if (!page.ok) return { failure: page.error, status: page.status, host: url.host };
  const source = page.url;
  const host = new URL(source).host;
  const recipe = readRecipePage(page.body, source);
  if (recipe === null) return { failure: "no-recipe", status: page.status, host };
  let photo: File | null = null;
  if (recipe.imageUrl !== null) {
    // Without its photo the recipe is still worth having; the author can choose one.
    const image = await fetcher(recipe.imageUrl, "image");
    if (image.ok) photo = photoFile(image.body, image.contentType, image.url);
  }
  return { recipe, source, host, photo };
}

/** The one notification for a refused import. */
export function refusalText(refusal: ImportRefusal): string {
  const values = { host: refusal.host, status: refusal.status };
  switch (refusal.failure) {
    case "address":
      return t("importing.errorAddress");
    case "no-host":
      return t("importing.errorNoHost", values);
    case "unreachable":
      return t("importing.errorUnreachable", values);
    case "timeout":
      return t("importing.errorTimeout", values);
    case "redirect":
      return t("importing.errorRedirect", values);
    case "status":
      if (refusal.status === 403) return t("importing.errorForbidden", values);
      if (refusal.status === 404) return t("importing.errorNotFound", values);
      return t("importing.errorStatus", values);
    case "too-large":
      return t("importing.errorTooLarge", values);
    case "not-html":
    case "not-image":
      return t("importing.errorNotHtml");
    case "no-recipe":
      return t("importing.errorNoRecipe", values);
    case "busy":
      return t("importing.errorBusy");
    case "failed":
      return t("importing.errorFailed", values);
  }
}
