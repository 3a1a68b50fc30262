// Where the service lives: the three endpoints below the project URL, the
// local-storage key of the session and the public address of a stored file.

export interface Endpoints {
  rest: string;
  auth: string;
  storage: string;
}

/** The project URL with exactly one trailing "/". */
function baseOf(projectUrl: string): string {
  return projectUrl.replace(/\/+$/, "") + "/";
}

export function endpointsFor(projectUrl: string): Endpoints {
  const base = baseOf(projectUrl);
  return { rest: `${base}rest/v1`, auth: `${base}auth/v1`, storage: `${base}storage/v1` };
}

/** `sb-<first label of the host>-auth-token`: the key the session is kept under. */
export function sessionStorageKeyFor(projectUrl: string): string {
  const host = new URL(projectUrl).hostname;
  return `sb-${host.split(".")[0]}-auth-token`;
}

/**
 * The public address of an object: `<storage>/object/public/<bucket>/<path>`,
 * leading "/" of the path dropped, encoded as a URI (reserved characters such
 * as "/" stay as they are). Computed locally, no request.
 */
export function publicObjectUrl(storageEndpoint: string, bucket: string, path: string): string {
  return encodeURI(`${storageEndpoint}/object/public/${bucket}/${path.replace(/^\/+/, "")}`);
}
