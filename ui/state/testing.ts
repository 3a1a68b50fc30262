// A scripted stand-in for the backend client in the stores' tests. It records
// every call the stores make (table reads and writes, remote functions,
// storage, session operations) and answers each from the routes a test sets
// up; a route may hand back a promise the test settles later, to play answers
// out of order. Beside it, records as the stores hold them. Not used by the
// program.
import { BackendError } from "@ui/backend/errors";
import type { AuthEventName, Ingredient, RecipeDetailRow, Session, User, UserMetadata } from "@ui/backend/records";
import type { StoreClient } from "./client";
import type { RecipeSummary } from "./recipes";

export type CallKind =
  | "select"
  | "insert"
  | "update"
  | "delete"
  | "rpc"
  | "upload"
  | "remove"
  | "getSession"
  | "signUp"
  | "signIn"
  | "signOut"
  | "updateUser"
  | "recover"
  | "verify";

export interface FakeCall {
  kind: CallKind;
  /** Table, remote function or bucket; empty for session operations. */
  target: string;
  /** Columns read, or asked back from a write. */
  columns?: string;
  /** Body of an insert or update, arguments of a remote function, credentials or attributes of a session operation. */
  values?: unknown;
  /** `eq` filters by column, `in` filters as arrays. */
  filters: Record<string, unknown>;
  order: string[];
  rows: "many" | "one" | "optional";
  /** Upload: the object path, the file and the options. */
  path?: string;
  file?: Blob;
  options?: unknown;
  /** Remove: the object paths. */
  paths?: readonly string[];
}

export type Pattern = Partial<Pick<FakeCall, "kind" | "target">> & { filters?: Record<string, unknown> };
export type Responder = (call: FakeCall) => unknown;

export interface FakeClient {
  client: StoreClient;
  calls: FakeCall[];
  /** Answers the calls that match (newest route first); a plain value is the answer itself. */
  on(pattern: Pattern | ((call: FakeCall) => boolean), answer: Responder | Record<string, unknown>): void;
  /** Sends a session event to every subscriber. */
  emit(event: AuthEventName, session: Session | null): void;
  subscribers(): number;
  /** The calls of one kind (and target). */
  callsOf(kind: CallKind, target?: string): FakeCall[];
}

function defaultAnswer(kind: CallKind): unknown {
  switch (kind) {
    case "getSession":
      return { data: { session: null }, error: null };
    case "signUp":
    case "signIn":
    case "verify":
      return { data: { user: null, session: null }, error: null };
    case "signOut":
    case "recover":
      return { error: null };
    case "updateUser":
      return { data: { user: null }, error: null };
    case "upload":
      return { data: { path: "" }, error: null };
    default:
      return { data: null, error: null };
  }
}

function matches(pattern: Pattern, call: FakeCall): boolean {
  if (pattern.kind !== undefined && pattern.kind !== call.kind) return false;
  if (pattern.target !== undefined && pattern.target !== call.target) return false;
  for (const [column, value] of Object.entries(pattern.filters ?? {})) {
    if (JSON.stringify(call.filters[column]) !== JSON.stringify(value)) return false;
  }
  return true;
}

export function createFakeClient(): FakeClient {
  const calls: FakeCall[] = [];
  const routes: { test: (call: FakeCall) => boolean; answer: unknown }[] = [];
  const callbacks = new Set<(event: AuthEventName, session: Session | null) => unknown>();

  async function answer(call: FakeCall): Promise<unknown> {
    calls.push(call);
    const route = routes.find((r) => r.test(call));
    if (!route) return defaultAnswer(call.kind);
    const value = typeof route.answer === "function" ? (route.answer as Responder)(call) : route.answer;
    return value;
  }

  function call(kind: CallKind, target: string, extra: Partial<FakeCall> = {}): FakeCall {
    return { kind, target, filters: {}, order: [], rows: "many", ...extra };
  }

  class FakeQuery implements PromiseLike<unknown> {
    constructor(private readonly parts: FakeCall) {}
    private with(changes: Partial<FakeCall>): FakeQuery {
      return new FakeQuery({ ...this.parts, ...changes });
    }
    eq(column: string, value: unknown) {
      return this.with({ filters: { ...this.parts.filters, [column]: value } });
    }
    in(column: string, values: readonly unknown[]) {
      return this.with({ filters: { ...this.parts.filters, [column]: [...values] } });
    }
    order(column: string, options: { ascending?: boolean } = {}) {
      return this.with({ order: [...this.parts.order, `${column}.${options.ascending === false ? "desc" : "asc"}`] });
    }
    range(from: number, to: number) {
      return this.with({ options: { offset: from, limit: to - from + 1 } });
    }
    select(columns = "*") {
      return this.with({ columns });
    }
    single() {
      return this.with({ rows: "one" });
    }
    maybeSingle() {
      return this.with({ rows: "optional" });
    }
    then<R1, R2>(onfulfilled?: ((value: unknown) => R1 | PromiseLike<R1>) | null, onrejected?: ((reason: unknown) => R2 | PromiseLike<R2>) | null) {
      return answer(this.parts).then(onfulfilled, onrejected);
    }
  }

  const client = {
    from(table: string) {
      return {
        select: (columns = "*") => new FakeQuery(call("select", table, { columns })),
        insert: (values: unknown) => new FakeQuery(call("insert", table, { values })),
        update: (values: unknown) => new FakeQuery(call("update", table, { values })),
        delete: () => new FakeQuery(call("delete", table)),
      };
    },
    rpc(name: string, args: unknown = {}) {
      return new FakeQuery(call("rpc", name, { values: args }));
    },
    auth: {
      getSession: () => answer(call("getSession", "")),
      storedSession: () => null,
      onAuthStateChange(callback: (event: AuthEventName, session: Session | null) => unknown) {
        callbacks.add(callback);
        return () => void callbacks.delete(callback);
      },
      signUp: (credentials: unknown) => answer(call("signUp", "", { values: credentials })),
      signInWithPassword: (credentials: unknown) => answer(call("signIn", "", { values: credentials })),
      signOut: (options?: unknown) => answer(call("signOut", "", { values: options })),
      updateUser: (attributes: unknown) => answer(call("updateUser", "", { values: attributes })),
      resetPasswordForEmail: (email: unknown) => answer(call("recover", "", { values: email })),
      verifyOtp: (params: unknown) => answer(call("verify", "", { values: params })),
    },
    storage: {
      from(bucket: string) {
        return {
          upload: (path: string, file: Blob, options?: unknown) => answer(call("upload", bucket, { path, file, options })),
          remove: (paths: readonly string[]) => answer(call("remove", bucket, { paths: [...paths] })),
          getPublicUrl: (path: string) => `https://files.test/${bucket}/${path}`,
        };
      },
    },
  };

  return {
    client: client as unknown as StoreClient,
    calls,
    on(pattern, answerValue) {
      routes.unshift({ test: typeof pattern === "function" ? pattern : (c) => matches(pattern, c), answer: answerValue });
    },
    emit(event, session) {
      for (const callback of [...callbacks]) void callback(event, session);
    },
    subscribers: () => callbacks.size,
    callsOf: (kind, target) => calls.filter((c) => c.kind === kind && (target === undefined || c.target === target)),
  };
}

/** A promise the test settles by hand. */
export interface Deferred<T> {
  promise: Promise<T>;
  resolve(value: T): void;
  reject(reason: unknown): void;
}

export function deferred<T = unknown>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

/** Lets pending promise reactions run (works under fake timers too). */
export async function settle(): Promise<void> {
  for (let i = 0; i < 50; i++) await Promise.resolve();
}

export function refusal(message = "refused", status = 400, code = ""): BackendError {
  return new BackendError({ message, status, code });
}

export const NO_ROW = (): BackendError =>
  new BackendError({ message: "JSON object requested, multiple (or no) rows returned", code: "PGRST116", status: 406 });

export function member(id = "u-1", metadata: UserMetadata = { display_name: "Anna", morvent_family_id: null }, email = "anna@example.test"): User {
  return { id, email, user_metadata: metadata };
}

export function sessionOf(user: User): Session {
  return { access_token: `token-${user.id}`, token_type: "bearer", expires_in: 3600, expires_at: 2_000_000_000, refresh_token: "r", user };
}

/** A recipe list entry titled "Rezept <id>", without category, tags, ingredients, author or favourites; `fields` override. */
export function listEntry(id: string, fields: Partial<RecipeSummary> = {}): RecipeSummary {
  return {
    id,
    title: `Rezept ${id}`,
    description: null,
    image_path: null,
    prep_time_minutes: null,
    servings: 2,
    created_at: "2025-01-01T00:00:00Z",
    allergens: [],
    is_vegan: false,
    category: null,
    tags: [],
    ingredients: [],
    author: null,
    recipe_favorite_counts: [],
    favorites_count: 0,
    ...fields,
  };
}

/** An ingredient as [amount, unit, name]. */
export type IngredientFixture = [amount: number | null, unit: string | null, name: string];

/**
 * A recipe as the detail read delivers it, for 4 servings, with one step and
 * nothing optional; `ingredients` are given in display order, `changes`
 * replace any field.
 */
export function detailRow(
  id: string,
  title: string,
  ingredients: readonly IngredientFixture[] = [],
  changes: Partial<RecipeDetailRow> = {},
): RecipeDetailRow {
  return {
    id,
    title,
    description: null,
    image_path: null,
    prep_time_minutes: null,
    servings: 4,
    category_id: null,
    author_id: "u-ben",
    created_at: "2025-01-01T00:00:00Z",
    updated_at: null,
    allergens: [],
    is_vegan: false,
    category: null,
    ingredients: ingredients.map(([amount, unit, name], sort_order): Ingredient => ({
      id: `${id}-i${sort_order}`,
      recipe_id: id,
      amount,
      unit,
      name,
      sort_order,
    })),
    steps: [{ id: `${id}-s`, recipe_id: id, instruction: `${title} kochen.`, sort_order: 0 }],
    tags: [],
    utensils: [],
    author: null,
    recipe_favorite_counts: [],
    ...changes,
  };
}
