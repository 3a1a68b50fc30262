// Picture helpers used by the stores: public addresses of the two buckets and
// the upload of an image file.
import { settings } from "@ui/settings";
import type { BackendClient } from "./client";
import { endpointsFor, publicObjectUrl } from "./endpoints";
import { backend } from "./instance";
import { IMAGE_TYPES } from "./picture-types";

export const RECIPE_IMAGES_BUCKET = "recipe-images";
export const AVATARS_BUCKET = "avatars";

const storageEndpoint = endpointsFor(settings.projectUrl).storage;

/** Public URL of an object (its `image_path`) in the bucket "recipe-images". */
export function publicRecipeImageUrl(path: string): string {
  return publicObjectUrl(storageEndpoint, RECIPE_IMAGES_BUCKET, path);
}

/**
 * Public URL of an object (its `avatar_path`) in the bucket "avatars". A
 * member's new picture of the same type overwrites the old object under the
 * same path, which the web view may still hold in its cache; `version` (the
 * profile's `updated_at`) goes into the query so that a changed profile
 * fetches its picture anew. The file store ignores the query.
 */
export function publicAvatarUrl(path: string, version?: string | null): string {
  const url = publicObjectUrl(storageEndpoint, AVATARS_BUCKET, path);
  return version ? `${url}?v=${encodeURIComponent(version)}` : url;
}

/** The extension of a file name, lower-cased; "jpg" when there is none. */
export function imageExtension(fileName: string): string {
  const dot = fileName.lastIndexOf(".");
  if (dot < 0 || dot === fileName.length - 1) return "jpg";
  return fileName.slice(dot + 1).toLowerCase();
}

/**
 * Uploads an image (JPEG, PNG, WebP or GIF) to `<basePath>.<extension>` in
 * the bucket and returns that object path. Throws for another media type
 * ("Unsupported file type: <type>") and with the service's BackendError when
 * the upload is refused.
 */
export async function uploadImageFile(
  file: File,
  bucket: string,
  basePath: string,
  upsert = false,
  client: Pick<BackendClient, "storage"> = backend,
): Promise<string> {
  if (!IMAGE_TYPES.includes(file.type)) throw new Error(`Unsupported file type: ${file.type}`);
  const path = `${basePath}.${imageExtension(file.name)}`;
  const { error } = await client.storage.from(bucket).upload(path, file, { upsert, contentType: file.type });
  if (error) throw error;
  return path;
}
