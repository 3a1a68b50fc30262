// The database request builder. A query collects its parts in any call order
// and is sent when it is awaited; the request always lists its parameters as
// select, filters (in call order), order, offset, limit. Awaiting yields
// `{ data, error }` and never throws for a refusal or a network failure.
import { BackendError, databaseError, notJsonError } from "./errors";
import type { SelectList } from "./selects";

export type HttpMethod = "GET" | "POST" | "PATCH" | "PUT" | "DELETE";

export interface HttpRequest {
  method: HttpMethod;
  url: string;
  headers: Record<string, string>;
  body?: string | FormData;
}

export interface HttpAnswer {
  status: number;
  text: string;
  headers: Headers;
}

/** Sends a request with the client's decoration; a request that got no answer yields a BackendError. */
export type Send = (request: HttpRequest) => Promise<HttpAnswer | BackendError>;

export interface Result<Data> {
  data: Data | null;
  error: BackendError | null;
}

export type FilterValue = string | number | boolean | null;
type ColumnOf<Row> = Extract<keyof Row, string>;
type ElementOf<Data> = Data extends readonly (infer E)[] ? E : Data;

type RowCount = "many" | "one" | "optional";

interface QueryParts {
  method: "GET" | "POST" | "PATCH" | "DELETE";
  path: string;
  select: string | null;
  filters: readonly (readonly [string, string])[];
  order: readonly string[];
  offset: number | null;
  limit: number | null;
  body: unknown;
  returning: boolean;
  rows: RowCount;
}

const OBJECT_MEDIA_TYPE = "application/vnd.pgrst.object+json";

/** The parts of a new request: no select list, filters, order or range yet; every row; nothing asked back. */
function newParts(method: QueryParts["method"], path: string, body: unknown): QueryParts {
  return { method, path, select: null, filters: [], order: [], offset: null, limit: null, body, returning: false, rows: "many" };
}

/** Removes every white-space character that is not inside double quotes. */
export function compactSelect(columns: string): string {
  let out = "";
  let quoted = false;
  for (const ch of columns) {
    if (ch === '"') quoted = !quoted;
    else if (!quoted && /\s/.test(ch)) continue;
    out += ch;
  }
  return out;
}

function filterText(value: FilterValue): string {
  return value === null ? "null" : String(value);
}

/** `(a,b,...)` with duplicates dropped; values holding ",", "(" or ")" are quoted. */
export function inList(values: readonly FilterValue[]): string {
  const unique = [...new Set(values.map(filterText))];
  const items = unique.map((v) => (/[,()]/.test(v) ? `"${v.replace(/[\\"]/g, (c) => `\\${c}`)}"` : v));
  return `(${items.join(",")})`;
}

export class Query<Row, Data> implements PromiseLike<Result<Data>> {
  constructor(
    private readonly send: Send,
    private readonly restUrl: string,
    private readonly parts: QueryParts,
  ) {}

  private with<D = Data>(changes: Partial<QueryParts>): Query<Row, D> {
    return new Query<Row, D>(this.send, this.restUrl, { ...this.parts, ...changes });
  }

  /** Keeps rows whose column equals the value. */
  eq(column: ColumnOf<Row>, value: FilterValue): Query<Row, Data> {
    return this.with({ filters: [...this.parts.filters, [column, `eq.${filterText(value)}`]] });
  }

  /** Keeps rows whose column is one of the values. */
  in(column: ColumnOf<Row>, values: readonly FilterValue[]): Query<Row, Data> {
    return this.with({ filters: [...this.parts.filters, [column, `in.${inList(values)}`]] });
  }

  order(column: ColumnOf<Row>, options: { ascending?: boolean } = {}): Query<Row, Data> {
    const direction = options.ascending === false ? "desc" : "asc";
    return this.with({ order: [...this.parts.order, `${column}.${direction}`] });
  }

  /** Rows `from` to `to`, both counted from 0. */
  range(from: number, to: number): Query<Row, Data> {
    return this.with({ offset: from, limit: to - from + 1 });
  }

  /**
   * On a read: the columns to read. On a write: asks for the written rows
   * back (return=representation) with these columns.
   */
  select<R = Row>(columns: SelectList<R> | string = "*"): Query<Row, R[]> {
    return this.with<R[]>({ select: compactSelect(columns), returning: this.parts.method !== "GET" });
  }

  /** Exactly one row; none or several give the service's error (code "PGRST116"). */
  single(): Query<Row, ElementOf<Data>> {
    return this.with<ElementOf<Data>>({ rows: "one" });
  }

  /** Zero or one row: none gives no data and no error; several give a "PGRST116" error. */
  maybeSingle(): Query<Row, ElementOf<Data>> {
    return this.with<ElementOf<Data>>({ rows: "optional" });
  }

  /** The request this query sends. */
  toRequest(): HttpRequest {
    const p = this.parts;
    const params = new URLSearchParams();
    if (p.select !== null) params.append("select", p.select);
    for (const [column, condition] of p.filters) params.append(column, condition);
    if (p.order.length) params.append("order", p.order.join(","));
    if (p.offset !== null) params.append("offset", String(p.offset));
    if (p.limit !== null) params.append("limit", String(p.limit));
    const query = params.toString();

    const headers: Record<string, string> = {};
    if (p.method === "GET") {
      headers["Accept-Profile"] = "public";
    } else {
      headers["Content-Profile"] = "public";
      headers["Content-Type"] = "application/json";
    }
    if (p.rows === "one") headers["Accept"] = OBJECT_MEDIA_TYPE;
    if (p.returning) headers["Prefer"] = "return=representation";

    const request: HttpRequest = { method: p.method, url: `${this.restUrl}${p.path}${query ? `?${query}` : ""}`, headers };
    if (p.body !== undefined && (p.method === "POST" || p.method === "PATCH")) request.body = JSON.stringify(p.body);
    return request;
  }

  private async execute(): Promise<Result<Data>> {
    try {
      const answer = await this.send(this.toRequest());
      if (answer instanceof BackendError) return { data: null, error: answer };
      return this.interpret(answer);
    } catch (failure) {
      // Never reject: anything unexpected still arrives as an error value.
      return { data: null, error: failure instanceof BackendError ? failure : new BackendError({ message: String(failure), status: 0 }) };
    }
  }

  private interpret(answer: HttpAnswer): Result<Data> {
    const { status, text } = answer;
    if (status === 404 && text === "") return { data: null, error: null };
    if (status < 200 || status > 299) return { data: null, error: databaseError(status, text) };
    if (text === "") return { data: null, error: null };
    let data: unknown;
    try {
      data = JSON.parse(text);
    } catch {
      return { data: null, error: notJsonError(status, text) };
    }
    if (this.parts.rows === "optional") {
      const rows = Array.isArray(data) ? data : [data];
      if (rows.length === 0) return { data: null, error: null };
      if (rows.length > 1) {
        return {
          data: null,
          error: new BackendError({
            message: "JSON object requested, multiple (or no) rows returned",
            code: "PGRST116",
            details: `Results contain ${rows.length} rows, application/vnd.pgrst.object+json requires 1 row`,
            hint: null,
            status: 406,
          }),
        };
      }
      data = rows[0];
    }
    return { data: data as Data, error: null };
  }

  then<R1 = Result<Data>, R2 = never>(
    onfulfilled?: ((value: Result<Data>) => R1 | PromiseLike<R1>) | null,
    onrejected?: ((reason: unknown) => R2 | PromiseLike<R2>) | null,
  ): Promise<R1 | R2> {
    return this.execute().then(onfulfilled, onrejected);
  }
}

/** The entry point for one table or view: pick the kind of request. */
export class TableRef<Row, Insert, Update> {
  constructor(
    private readonly send: Send,
    private readonly restUrl: string,
    private readonly table: string,
  ) {}

  private start<Data>(method: QueryParts["method"], body?: unknown): Query<Row, Data> {
    return new Query<Row, Data>(this.send, this.restUrl, newParts(method, `/${this.table}`, body));
  }

  /** Reads rows; a typed select list (selects.ts) carries its row type. */
  select<R = Row>(columns: SelectList<R> | string = "*"): Query<Row, R[]> {
    return this.start<R[]>("GET").select<R>(columns);
  }

  /** Inserts one row or several; add `.select(...)` to get them back. */
  insert(values: Insert | readonly Insert[]): Query<Row, null> {
    return this.start<null>("POST", values);
  }

  /** Updates the rows matched by the filters that follow. */
  update(values: Update): Query<Row, null> {
    return this.start<null>("PATCH", values);
  }

  /** Deletes the rows matched by the filters that follow. */
  delete(): Query<Row, null> {
    return this.start<null>("DELETE");
  }
}

/** A remote function call: POST `<rest>/rpc/<name>` with the arguments as one JSON object. */
export function rpcQuery<Data>(send: Send, restUrl: string, name: string, args: object): Query<Record<string, unknown>, Data> {
  return new Query<Record<string, unknown>, Data>(send, restUrl, newParts("POST", `/rpc/${name}`, args));
}
