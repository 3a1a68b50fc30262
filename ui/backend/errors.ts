// BackendError: what a backend call yields instead of an answer. Calls never
// throw for a refusal or a network failure; they hand one of these back.

export interface BackendErrorFields {
  message: string;
  code?: string;
  details?: string | null;
  hint?: string | null;
  /** The HTTP status; 0 when no answer arrived. */
  status: number;
}

export class BackendError extends Error {
  override name = "BackendError";
  /** The service's error code ("PGRST116", "session_not_found", ...); empty when there is none. */
  readonly code: string;
  readonly details: string | null;
  readonly hint: string | null;
  /** The HTTP status; 0 when no answer arrived. */
  readonly status: number;

  constructor(fields: BackendErrorFields) {
    super(fields.message);
    this.code = fields.code ?? "";
    this.details = fields.details ?? null;
    this.hint = fields.hint ?? null;
    this.status = fields.status;
  }

  toJSON(): BackendErrorFields {
    return { message: this.message, code: this.code, details: this.details, hint: this.hint, status: this.status };
  }
}

/** A request that got no answer: "<name>: <description>", status 0, no code. */
export function networkError(failure: unknown): BackendError {
  const name = failure instanceof Error ? failure.name : "Error";
  const description = failure instanceof Error ? failure.message : String(failure);
  return new BackendError({ message: `${name}: ${description}`, code: "", status: 0 });
}

/** A successful answer whose body should be JSON and is not. */
export function notJsonError(status: number, text: string): BackendError {
  return new BackendError({ message: `Answer is not JSON: ${text.slice(0, 200)}`, status });
}

/** Failures worth another refresh attempt: no answer at all, or a gateway status. */
export function isRetryable(error: BackendError): boolean {
  return error.status === 0 || error.status === 502 || error.status === 503 || error.status === 504;
}

function parseObject(text: string): Record<string, unknown> | null {
  if (text.trim() === "") return null;
  try {
    const value: unknown = JSON.parse(text);
    return typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

function asText(value: unknown): string {
  return typeof value === "string" ? value : JSON.stringify(value);
}

function optionalText(value: unknown): string | null {
  return value === undefined || value === null ? null : asText(value);
}

/** The first of the given members that is present (not absent, not null). */
function firstPresent(body: Record<string, unknown>, keys: readonly string[]): unknown {
  for (const key of keys) {
    if (body[key] !== undefined && body[key] !== null) return body[key];
  }
  return undefined;
}

function fallbackMessage(status: number, text: string): string {
  return text !== "" ? text : `HTTP ${status}`;
}

/** A refusal of the database interface: its JSON object, or the body text as message. */
export function databaseError(status: number, text: string): BackendError {
  const body = parseObject(text);
  if (!body) return new BackendError({ message: fallbackMessage(status, text), status });
  return new BackendError({
    message: body.message !== undefined && body.message !== null ? asText(body.message) : fallbackMessage(status, text),
    code: typeof body.code === "string" ? body.code : body.code == null ? "" : String(body.code),
    details: optionalText(body.details),
    hint: optionalText(body.hint),
    status,
  });
}

const MESSAGE_KEYS = ["msg", "message", "error_description", "error"] as const;

/** The message of an authentication or file-store refusal: the first message member, else the whole body as JSON. */
function refusalMessage(body: Record<string, unknown>): string {
  const found = firstPresent(body, MESSAGE_KEYS);
  return found === undefined ? JSON.stringify(body) : asText(found);
}

/** Answers carrying this header from this date on give their code in `code`; older ones in `error_code`. */
const CODE_IN_CODE_SINCE = Date.parse("2024-01-01T00:00:00Z");

function apiVersionDate(header: string | null): number {
  if (!header || !/^\d{4}-\d{2}-\d{2}$/.test(header.trim())) return Number.NaN;
  return Date.parse(`${header.trim()}T00:00:00Z`);
}

/** A refusal of the authentication service. */
export function authError(status: number, text: string, apiVersionHeader: string | null): BackendError {
  const body = parseObject(text);
  if (!body) return new BackendError({ message: fallbackMessage(status, text), status });
  const version = apiVersionDate(apiVersionHeader);
  let code: unknown;
  if (version >= CODE_IN_CODE_SINCE && typeof body.code === "string") code = body.code;
  else code = body.error_code;
  return new BackendError({ message: refusalMessage(body), code: typeof code === "string" ? code : "", status });
}

/** A refusal of the file store. */
export function storageError(status: number, text: string): BackendError {
  const body = parseObject(text);
  if (!body) return new BackendError({ message: fallbackMessage(status, text), status });
  return new BackendError({ message: refusalMessage(body), code: typeof body.code === "string" ? body.code : "", status });
}
