// The comment store with a scripted backend client, and the relative age of
// a comment at its boundaries.
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { CommentWithAuthor, User } from "@ui/backend/records";
import { CommentSelect } from "@ui/backend/selects";
import { createCommentStore, formatRelativeTime, type CommentStoreHook } from "./comments";
import { createFakeClient, deferred, member, refusal, type FakeClient } from "./testing";

vi.mock("@ui/backend/instance", () => ({ backend: {} }));

const ANNA = member("u-anna");
let user: User | null;
let fake: FakeClient;
let store: CommentStoreHook;

beforeEach(() => {
  user = ANNA;
  fake = createFakeClient();
  store = createCommentStore(fake.client, () => user);
});

function comment(id: string, recipeId = "A"): CommentWithAuthor {
  return { id, recipe_id: recipeId, author_id: "u-anna", content: `Kommentar ${id}`, created_at: "2025-01-01T00:00:00Z", author: null };
}

describe("formatRelativeTime", () => {
  const NOW = Date.parse("2025-06-01T12:00:00.000Z");
  const MIN = 60;
  const HOUR = 3_600;
  const DAY = 86_400;
  it.each([
    { ago: -5, text: "gerade eben" },
    { ago: 0, text: "gerade eben" },
    { ago: 59, text: "gerade eben" },
    { ago: 59.999, text: "gerade eben" },
    { ago: 60, text: "vor 1 Minute" },
    { ago: 119, text: "vor 1 Minute" },
    { ago: 120, text: "vor 2 Minuten" },
    { ago: 59 * MIN + 59, text: "vor 59 Minuten" },
    { ago: HOUR, text: "vor 1 Stunde" },
    { ago: 2 * HOUR, text: "vor 2 Stunden" },
    { ago: DAY - 1, text: "vor 23 Stunden" },
    { ago: DAY, text: "vor 1 Tag" },
    { ago: 6 * DAY + 23 * HOUR, text: "vor 6 Tagen" },
    { ago: 7 * DAY, text: "vor 1 Woche" },
    { ago: 14 * DAY, text: "vor 2 Wochen" },
    { ago: 29 * DAY, text: "vor 4 Wochen" },
    { ago: 30 * DAY, text: "vor 1 Monat" },
    { ago: 60 * DAY, text: "vor 2 Monaten" },
    { ago: 364 * DAY, text: "vor 12 Monaten" },
    { ago: 365 * DAY, text: "vor 1 Jahr" },
    { ago: 730 * DAY, text: "vor 2 Jahren" },
  ])("$ago s ago reads $text", ({ ago, text }) => {
    expect(formatRelativeTime(new Date(NOW - ago * 1000).toISOString(), NOW)).toBe(text);
  });

  it("reads the service's timestamps with microseconds and offset", () => {
    expect(formatRelativeTime("2025-06-01T11:57:59.123456+00:00", NOW)).toBe("vor 2 Minuten");
    expect(formatRelativeTime("2025-06-01T13:57:00+02:00", NOW)).toBe("vor 3 Minuten");
  });

  it("uses the clock when no time is given", () => {
    expect(formatRelativeTime(new Date(Date.now() - 3 * DAY * 1000).toISOString())).toBe("vor 3 Tagen");
  });
});

describe("fetchComments", () => {
  it("loads the recipe's comments oldest first and marks the recipe current", async () => {
    store.setState({ comments: [comment("old", "X")] });
    const answer = deferred();
    fake.on({ kind: "select" }, () => answer.promise);
    const loading = store.getState().fetchComments("A");
    expect(store.getState()).toMatchObject({ isLoading: true, currentRecipeId: "A", comments: [{ id: "old" }] });
    answer.resolve({ data: [comment("1"), comment("2")], error: null });
    await loading;
    expect(fake.calls[0]).toMatchObject({ target: "comments", columns: CommentSelect, filters: { recipe_id: "A" }, order: ["created_at.asc"] });
    expect(store.getState()).toMatchObject({ isLoading: false, comments: [{ id: "1" }, { id: "2" }] });
  });

  it("takes no rows as an empty list", async () => {
    store.setState({ comments: [comment("old")] });
    fake.on({ kind: "select" }, { data: null, error: null });
    await store.getState().fetchComments("A");
    expect(store.getState().comments).toEqual([]);
  });

  it("raises a failure and keeps the comments", async () => {
    store.setState({ comments: [comment("old")] });
    const error = refusal("offline", 0);
    fake.on({ kind: "select" }, { data: null, error });
    await expect(store.getState().fetchComments("A")).rejects.toBe(error);
    expect(store.getState()).toMatchObject({ isLoading: false, comments: [{ id: "old" }] });
  });

  it("keeps B's comments when the answers for A and then B arrive as B, A", async () => {
    const answers = { A: deferred(), B: deferred() };
    fake.on({ kind: "select" }, (call) => answers[call.filters.recipe_id as "A" | "B"].promise);
    const a = store.getState().fetchComments("A");
    const b = store.getState().fetchComments("B");
    answers.B.resolve({ data: [comment("b1", "B")], error: null });
    await b;
    answers.A.resolve({ data: [comment("a1", "A")], error: null });
    await a;
    expect(store.getState()).toMatchObject({ currentRecipeId: "B", isLoading: false, comments: [{ id: "b1" }] });
  });

  it("does not clear the loading flag of a newer load when an older one ends", async () => {
    const answers = { A: deferred(), B: deferred() };
    fake.on({ kind: "select" }, (call) => answers[call.filters.recipe_id as "A" | "B"].promise);
    const a = store.getState().fetchComments("A");
    const b = store.getState().fetchComments("B");
    answers.A.resolve({ data: null, error: refusal("offline", 0) });
    await expect(a).rejects.toThrow("offline");
    expect(store.getState().isLoading).toBe(true);
    answers.B.resolve({ data: [], error: null });
    await b;
    expect(store.getState().isLoading).toBe(false);
  });
});

describe("addComment", () => {
  it("stores the comment with its author and appends the row that comes back", async () => {
    store.setState({ currentRecipeId: "A", comments: [comment("1")] });
    fake.on({ kind: "insert" }, { data: { ...comment("2"), author: { display_name: "Anna", avatar_path: null } }, error: null });
    await store.getState().addComment("A", "Lecker!");
    expect(fake.calls[0]).toMatchObject({
      kind: "insert",
      target: "comments",
      values: { recipe_id: "A", author_id: "u-anna", content: "Lecker!" },
      columns: CommentSelect,
      rows: "one",
    });
    expect(store.getState().comments.map((c) => c.id)).toEqual(["1", "2"]);
    expect(store.getState().comments[1]!.author).toEqual({ display_name: "Anna", avatar_path: null });
  });

  it("refuses without a signed-in member", async () => {
    user = null;
    await expect(store.getState().addComment("A", "x")).rejects.toThrow("Nicht angemeldet");
    expect(fake.calls).toHaveLength(0);
  });

  it("raises a refusal and keeps the list", async () => {
    store.setState({ currentRecipeId: "A", comments: [comment("1")] });
    const error = refusal("too long", 400);
    fake.on({ kind: "insert" }, { data: null, error });
    await expect(store.getState().addComment("A", "x")).rejects.toBe(error);
    expect(store.getState().comments.map((c) => c.id)).toEqual(["1"]);
  });

  it("does not show a comment under another recipe opened meanwhile", async () => {
    store.setState({ currentRecipeId: "A", comments: [] });
    const answer = deferred();
    fake.on({ kind: "insert" }, () => answer.promise);
    const adding = store.getState().addComment("A", "x");
    store.setState({ currentRecipeId: "B", comments: [comment("b1", "B")] });
    answer.resolve({ data: comment("a1", "A"), error: null });
    await adding;
    expect(store.getState().comments.map((c) => c.id)).toEqual(["b1"]);
  });
});

describe("deleteComment", () => {
  beforeEach(() => store.setState({ currentRecipeId: "A", comments: [comment("1"), comment("2"), comment("3")] }));

  it("takes the comment out at once and deletes its row", async () => {
    const answer = deferred();
    fake.on({ kind: "delete" }, () => answer.promise);
    const deleting = store.getState().deleteComment("2");
    expect(store.getState().comments.map((c) => c.id)).toEqual(["1", "3"]);
    answer.resolve({ data: null, error: null });
    await deleting;
    expect(fake.calls[0]).toMatchObject({ kind: "delete", target: "comments", filters: { id: "2" } });
    expect(store.getState().comments.map((c) => c.id)).toEqual(["1", "3"]);
  });

  it.each([
    { name: "a refusal", answer: () => ({ data: null, error: refusal("denied", 403) }), message: "denied" },
    { name: "a thrown failure", answer: () => Promise.reject(new Error("boom")), message: "boom" },
  ])("puts the comment back at its place after $name and raises it", async ({ answer, message }) => {
    fake.on({ kind: "delete" }, answer);
    await expect(store.getState().deleteComment("2")).rejects.toThrow(message);
    expect(store.getState().comments.map((c) => c.id)).toEqual(["1", "2", "3"]);
  });

  it("restores the snapshot, losing a comment added while the delete ran", async () => {
    const answer = deferred();
    fake.on({ kind: "delete" }, () => answer.promise);
    fake.on({ kind: "insert" }, { data: comment("4"), error: null });
    const deleting = store.getState().deleteComment("2");
    await store.getState().addComment("A", "neu");
    expect(store.getState().comments.map((c) => c.id)).toEqual(["1", "3", "4"]);
    answer.resolve({ data: null, error: refusal("denied", 403) });
    await expect(deleting).rejects.toThrow("denied");
    expect(store.getState().comments.map((c) => c.id)).toEqual(["1", "2", "3"]);
  });
});
