// CommentStore: the comments of the one recipe that is open, oldest first,
// with adding and deleting; and the relative age shown beside each comment.
import { create, type StoreApi, type UseBoundStore } from "zustand";
import { backend } from "@ui/backend/instance";
import type { CommentWithAuthor, Id, Timestamp, User } from "@ui/backend/records";
import { CommentSelect } from "@ui/backend/selects";
import { t, type TextKey } from "@ui/texts";
import "@ui/texts/detail";
import { failureOf, type StoreClient } from "./client";
import { appOffline, attempt, isUnanswered, refuseOffline, type OfflineSupport } from "./offline";
import { useSessionStore } from "./session";

export interface CommentStore {
  /** The recipe whose comments were asked for last. */
  currentRecipeId: Id | null;
  /** Oldest first. */
  comments: CommentWithAuthor[];
  /** True while the comments of `currentRecipeId` are loading. */
  isLoading: boolean;

  /**
   * Loads the recipe's comments; an answer for a recipe that is no longer
   * current is dropped. Raises the service's error. Without a connection
   * they come from the offline copy of the signed-in member. A quiet read
   * leaves `isLoading` alone.
   */
  fetchComments(recipeId: Id, options?: { quiet?: boolean }): Promise<void>;
  /** Stores the comment and appends it. Raises when nobody is signed in, or the service's error. */
  addComment(recipeId: Id, content: string): Promise<void>;
  /** Takes the comment out at once; puts the list back as it was when the service refuses. */
  deleteComment(commentId: Id): Promise<void>;
}

export type CommentStoreHook = UseBoundStore<StoreApi<CommentStore>>;

/**
 * The store over a client. With `offline`, the comments a member reads are
 * kept in that member's offline copy and read from it while the service is
 * out of reach, and writes are refused then.
 */
export function createCommentStore(client: StoreClient, currentUser: () => User | null, offline?: OfflineSupport): CommentStoreHook {
  const copy = offline?.copy ?? null;
  return create<CommentStore>()((set, get) => ({
    currentRecipeId: null,
    comments: [],
    isLoading: false,

    async fetchComments(recipeId, options = {}) {
      set(options.quiet ? { currentRecipeId: recipeId } : { isLoading: true, currentRecipeId: recipeId });
      const reader = currentUser()?.id ?? null;
      try {
        let { data, error } = await attempt(offline, () =>
          client.from("comments").select(CommentSelect).eq("recipe_id", recipeId).order("created_at", { ascending: true }),
        );
        if (isUnanswered(error) && reader !== null) {
          const kept = await copy?.comments(reader, recipeId);
          if (kept) {
            data = kept;
            error = null;
          }
        } else if (!error && reader !== null && currentUser()?.id === reader) {
          void copy?.keepComments(reader, recipeId, data ?? []);
        }
        if (error) throw error;
        if (get().currentRecipeId === recipeId) set({ comments: data ?? [] });
      } finally {
        if (get().currentRecipeId === recipeId) set({ isLoading: false });
      }
    },

    async addComment(recipeId, content) {
      const user = currentUser();
      if (!user) throw new Error(t("common.notAuthenticated"));
      refuseOffline(offline);
      const { data, error } = await client
        .from("comments")
        .insert({ recipe_id: recipeId, author_id: user.id, content })
        .select(CommentSelect)
        .single();
      if (error) throw error;
      if (!data) return;
      // A comment belongs under its own recipe only: when another recipe has
      // been opened meanwhile, it shows up with that recipe's next load.
      const current = get().currentRecipeId;
      if (current === null || current === recipeId) set({ comments: [...get().comments, data] });
    },

    async deleteComment(commentId) {
      refuseOffline(offline);
      const snapshot = get().comments;
      set({ comments: snapshot.filter((comment) => comment.id !== commentId) });
      const failure = await failureOf(() => client.from("comments").delete().eq("id", commentId));
      if (failure) {
        set({ comments: snapshot });
        throw failure;
      }
    },
  }));
}

/** The application-wide comment store. */
export const useCommentStore: CommentStoreHook = createCommentStore(backend, () => useSessionStore.getState().user, appOffline);

// ---- Relative time -----------------------------------------------------------------------

const MINUTE = 60;
const HOUR = 3_600;
const DAY = 86_400;
const WEEK = 604_800;
const MONTH = 2_592_000;
const YEAR = 31_536_000;

/** Ages below `below` seconds are told in whole `unit`s; the last step takes the rest. */
const AGE_STEPS: readonly { below: number; unit: number; one: TextKey; many: TextKey }[] = [
  { below: HOUR, unit: MINUTE, one: "time.minutesSingular", many: "time.minutesPlural" },
  { below: DAY, unit: HOUR, one: "time.hoursSingular", many: "time.hoursPlural" },
  { below: WEEK, unit: DAY, one: "time.daysSingular", many: "time.daysPlural" },
  { below: MONTH, unit: WEEK, one: "time.weeksSingular", many: "time.weeksPlural" },
  { below: YEAR, unit: MONTH, one: "time.monthsSingular", many: "time.monthsPlural" },
  { below: Infinity, unit: YEAR, one: "time.yearsSingular", many: "time.yearsPlural" },
];

/**
 * How long ago the timestamp was, as a short German phrase: "gerade eben"
 * under a minute (also for a time slightly ahead of the clock), then whole
 * minutes, hours, days, weeks, months of 30 days and years of 365 days.
 */
export function formatRelativeTime(timestamp: Timestamp, now: number = Date.now()): string {
  const s = Math.floor((now - new Date(timestamp).getTime()) / 1000);
  if (s < MINUTE) return t("time.justNow");
  // An unreadable timestamp (NaN) is below no step and falls to the last.
  const step = AGE_STEPS.find((entry) => s < entry.below) ?? AGE_STEPS[AGE_STEPS.length - 1]!;
  const n = Math.floor(s / step.unit);
  return n === 1 ? t(step.one) : t(step.many, { count: n });
}
