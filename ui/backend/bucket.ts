// The file store's buckets: upload (multipart, the file's own type unless
// another is given, replacing only when asked), removal by paths, and the
// public address of an object. Requests go out with the current access
// token; a refusal comes back as `error`, never raised.
import { BackendError, storageError } from "./errors";
import { publicObjectUrl } from "./endpoints";
import type { HttpAnswer, HttpRequest } from "./query";

export interface UploadOptions {
  upsert?: boolean;
  /** Media type of the stored object; the file's own type when left out. */
  contentType?: string;
}

export interface BucketApi {
  upload(path: string, file: Blob, options?: UploadOptions): Promise<{ data: { path: string } | null; error: BackendError | null }>;
  remove(paths: readonly string[]): Promise<{ data: null; error: BackendError | null }>;
  getPublicUrl(path: string): string;
}

/** Encodes each segment of an object path for use in a request path. */
function encodeObjectPath(path: string): string {
  return path.split("/").map(encodeURIComponent).join("/");
}

/** Leading and trailing "/" removed, runs of "/" collapsed to one. */
export function normaliseObjectPath(path: string): string {
  return path.replace(/\/+/g, "/").replace(/^\/|\/$/g, "");
}

/** The buckets of the file store at `storageUrl`, reached through `send` (the transport's decorated requests). */
export function bucketsAt(storageUrl: string, send: (request: HttpRequest) => Promise<HttpAnswer | BackendError>): (name: string) => BucketApi {
  /** Sends a file-store request; its refusal, or null when it succeeded. */
  async function storageRequest(request: HttpRequest): Promise<BackendError | null> {
    const answer = await send(request);
    if (answer instanceof BackendError) return answer;
    return answer.status < 200 || answer.status > 299 ? storageError(answer.status, answer.text) : null;
  }

  function bucket(name: string): BucketApi {
    return {
      async upload(path, file, uploadOptions = {}) {
        const objectPath = normaliseObjectPath(path);
        const type = uploadOptions.contentType ?? file.type;
        const content = type === file.type ? file : new Blob([file], { type });
        const fileName = typeof File !== "undefined" && file instanceof File ? file.name : (objectPath.split("/").pop() ?? "");
        const form = new FormData();
        form.append("cacheControl", "3600");
        form.append("", content, fileName);
        const error = await storageRequest({
          method: "POST",
          url: `${storageUrl}/object/${encodeURIComponent(name)}/${encodeObjectPath(objectPath)}`,
          headers: { "x-upsert": uploadOptions.upsert ? "true" : "false" },
          body: form,
        });
        return error ? { data: null, error } : { data: { path: objectPath }, error: null };
      },
      async remove(paths) {
        const error = await storageRequest({
          method: "DELETE",
          url: `${storageUrl}/object/${encodeURIComponent(name)}`,
          headers: { "Content-Type": "application/json" },
          body: JSON.stringify({ prefixes: paths }),
        });
        return { data: null, error };
      },
      getPublicUrl(path) {
        return publicObjectUrl(storageUrl, name, path);
      },
    };
  }

  return bucket;
}
