// The transport: every request to the service goes through `send`, which
// never raises (a request without an answer becomes a BackendError with
// status 0) and tells the reachability listener after each request whether
// an answer came. Every request carries the publishable key, a bearer token
// (the current access token, or the key itself without a session) and the
// client info. Auth requests add the API version and JSON, and read a
// refusal as an auth error, an answer that is not JSON as such; a token
// request's answer must be a session with its user.
import { BackendError, authError, networkError, notJsonError } from "./errors";
import type { HttpAnswer, HttpRequest } from "./query";
import type { Session } from "./records";
import { isSessionAnswer, sessionFromAnswer } from "./stored-session";

export const AUTH_API_VERSION = "2024-01-01";

export const SESSION_OR_USER_MISSING = "Auth session or user missing";

export type FetchFunction = (input: string, init: RequestInit) => Promise<Response>;

export type Logger = Pick<Console, "error" | "warn">;

export interface SessionResult {
  session: Session | null;
  error: BackendError | null;
}

export interface AuthCall {
  method: "POST" | "PUT";
  path: string;
  body?: unknown;
  accessToken?: string;
  /** False when the answer's body is not used. */
  readBody?: boolean;
}

export interface AuthResult {
  answer: unknown;
  error: BackendError | null;
  receivedAt: number;
}

export interface TransportOptions {
  fetch: FetchFunction;
  publishableKey: string;
  clientInfo: string;
  /** The auth endpoint the paths of auth calls are joined to. */
  authUrl: string;
  now: () => number;
  log: Logger;
  onReachability?: ((answered: boolean) => void) | undefined;
  /** The current session, for the access token of database and storage requests. */
  currentSession: () => Promise<{ data: { session: Session | null } }>;
}

export interface Transport {
  send(request: HttpRequest): Promise<HttpAnswer | BackendError>;
  /** Database and storage requests: the client headers with the current access token. */
  sendDecorated(request: HttpRequest): Promise<HttpAnswer | BackendError>;
  authRequest(call: AuthCall): Promise<AuthResult>;
  /** One token request; the answer must be a session with its user. */
  tokenRequest(grant: "password" | "refresh_token", body: unknown): Promise<SessionResult>;
}

export function createTransport(options: TransportOptions): Transport {
  const key = options.publishableKey;

  async function send(request: HttpRequest): Promise<HttpAnswer | BackendError> {
    let answer: HttpAnswer | BackendError;
    try {
      const init: RequestInit = { method: request.method, headers: request.headers };
      if (request.body !== undefined) init.body = request.body;
      const response = await options.fetch(request.url, init);
      const text = await response.text();
      answer = { status: response.status, text, headers: response.headers };
    } catch (failure) {
      answer = networkError(failure);
    }
    tellReachability(!(answer instanceof BackendError));
    return answer;
  }

  function tellReachability(answered: boolean): void {
    try {
      options.onReachability?.(answered);
    } catch (failure) {
      options.log.error("Reporting the connection failed:", failure);
    }
  }

  /** What every request carries: the key, a bearer token (the key itself without a session), the client info. */
  function clientHeaders(token: string): Record<string, string> {
    return { apikey: key, Authorization: `Bearer ${token}`, "X-Client-Info": options.clientInfo };
  }

  async function sendDecorated(request: HttpRequest): Promise<HttpAnswer | BackendError> {
    const { data } = await options.currentSession();
    return send({ ...request, headers: { ...clientHeaders(data.session?.access_token ?? key), ...request.headers } });
  }

  async function authRequest(call: AuthCall): Promise<AuthResult> {
    const headers = {
      ...clientHeaders(call.accessToken ?? key),
      "X-Supabase-Api-Version": AUTH_API_VERSION,
      "Content-Type": "application/json;charset=UTF-8",
    };
    const request: HttpRequest = { method: call.method, url: `${options.authUrl}${call.path}`, headers };
    if (call.body !== undefined) request.body = JSON.stringify(call.body);
    const answer = await send(request);
    const receivedAt = options.now();
    if (answer instanceof BackendError) return { answer: null, error: answer, receivedAt };
    if (answer.status < 200 || answer.status > 299) {
      return { answer: null, error: authError(answer.status, answer.text, answer.headers.get("X-Supabase-Api-Version")), receivedAt };
    }
    if (call.readBody === false || answer.text === "") return { answer: null, error: null, receivedAt };
    try {
      return { answer: JSON.parse(answer.text) as unknown, error: null, receivedAt };
    } catch {
      return { answer: null, error: notJsonError(answer.status, answer.text), receivedAt };
    }
  }

  async function tokenRequest(grant: "password" | "refresh_token", body: unknown): Promise<SessionResult> {
    const { answer, error, receivedAt } = await authRequest({ method: "POST", path: `/token?grant_type=${grant}`, body });
    if (error) return { session: null, error };
    if (!isSessionAnswer(answer)) {
      return { session: null, error: new BackendError({ message: SESSION_OR_USER_MISSING, status: 200 }) };
    }
    return { session: sessionFromAnswer(answer, receivedAt), error: null };
  }

  return { send, sendDecorated, authRequest, tokenRequest };
}
