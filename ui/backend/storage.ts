// Picture helpers used by the stores: public addresses of the two buckets.
import { settings } from "@ui/settings";
import { endpointsFor, publicObjectUrl } from "./endpoints";

export const RECIPE_IMAGES_BUCKET = "recipe-images";
export const AVATARS_BUCKET = "avatars";

const storageEndpoint = endpointsFor(settings.projectUrl).storage;

/** Public URL of an object (its `image_path`) in the bucket "recipe-images". */
export function publicRecipeImageUrl(path: string): string {
  return publicObjectUrl(storageEndpoint, RECIPE_IMAGES_BUCKET, path);
}

/** Public URL of an object (its `avatar_path`) in the bucket "avatars". */
export function publicAvatarUrl(path: string): string {
  return publicObjectUrl(storageEndpoint, AVATARS_BUCKET, path);
}
