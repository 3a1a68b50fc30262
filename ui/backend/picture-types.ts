// The media types the picture buckets take. A file of its own without
// imports, so that the pure picture rules can name the list without loading
// the backend client.
export const IMAGE_TYPES: readonly string[] = ["image/jpeg", "image/png", "image/webp", "image/gif"];
