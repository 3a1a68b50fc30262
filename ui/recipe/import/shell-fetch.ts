// Asking the desktop shell for an outside page or photo. The web view may
// not fetch foreign pages itself; the shell's script world takes a request
// event and the shell answers with an event carrying the outcome, both as
// JSON text.

/** The DOM events between the page and the shell's script world. */
export const FETCH_REQUEST_EVENT = "kellenglanz:fetch-page";
export const FETCH_ANSWER_EVENT = "kellenglanz:page-fetched";

/** Longer than the shell's own 15 s limit: only an answer that never comes runs into it. */
const ANSWER_WAIT_MS = 20_000;

export type FetchKind = "page" | "image";

/** Why the shell gave nothing back. */
const ERRORS = [
  "address",
  "no-host",
  "unreachable",
  "timeout",
  "redirect",
  "status",
  "too-large",
  "not-html",
  "not-image",
  "busy",
  "failed",
] as const;
export type FetchError = (typeof ERRORS)[number];

export type FetchAnswer =
  | { ok: true; status: number; url: string; contentType: string; body: string }
  | { ok: false; error: FetchError; status: number };

export type Fetcher = (url: string, kind: FetchKind) => Promise<FetchAnswer>;

let lastRequest = 0;

/** The shell's answer for one id, read defensively: anything unexpected counts as a failure. */
function readAnswer(value: unknown): FetchAnswer {
  if (typeof value !== "object" || value === null) return { ok: false, error: "failed", status: 0 };
  const answer = value as Record<string, unknown>;
  const status = typeof answer.status === "number" ? answer.status : 0;
  if (answer.ok === true && typeof answer.body === "string" && typeof answer.url === "string")
    return { ok: true, status, url: answer.url, contentType: String(answer.contentType ?? ""), body: answer.body };
  const error = ERRORS.find((name) => name === answer.error) ?? "failed";
  return { ok: false, error, status };
}

/** Fetches `url` through the shell; resolves with its answer, never rejects. */
export const fetchThroughShell: Fetcher = (url, kind) =>
  new Promise((resolve) => {
    lastRequest += 1;
    const id = `f${Date.now().toString(36)}-${lastRequest}`;
    const finish = (answer: FetchAnswer) => {
      window.removeEventListener(FETCH_ANSWER_EVENT, onAnswer);
      window.clearTimeout(timer);
      resolve(answer);
    };
    const onAnswer = (event: Event) => {
      const detail = (event as CustomEvent<unknown>).detail;
      if (typeof detail !== "string") return;
      let parsed: unknown;
      try {
        parsed = JSON.parse(detail);
      } catch {
        return;
      }
      if (typeof parsed === "object" && parsed !== null && (parsed as { id?: unknown }).id === id) finish(readAnswer(parsed));
    };
    const timer = window.setTimeout(() => finish({ ok: false, error: "timeout", status: 0 }), ANSWER_WAIT_MS);
    window.addEventListener(FETCH_ANSWER_EVENT, onAnswer);
    window.dispatchEvent(new CustomEvent(FETCH_REQUEST_EVENT, { detail: JSON.stringify({ id, url, kind }) }));
  });
