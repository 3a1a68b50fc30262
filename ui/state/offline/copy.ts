// OfflineCopy: what was read from the service, kept on this device for
// reading without a network. The recipe list and the categories are public
// and stay; recipe details and photos stay while they are in use; the
// favourites, comments and profile read by a member belong to that member
// and go when the member signs out.
//
// Photos are kept for the favourites (their card variants, or the photo
// where a recipe has no card) and for every recipe opened in the last
// 30 days, at most 200 MB of them: the least recently used go first. A
// recipe opened more than 30 days ago, and its photo, go unless it is a
// favourite. Every failure of the storage is written to the console and
// counts as nothing kept; the copy never raises.
import type { Category, CommentWithAuthor, Id, ProfileWithFamily, RecipeDetailRow, RecipeListRow } from "@ui/backend/records";
import { cardPath } from "@ui/recipe/photo-paths";
import type { CopyStorage } from "./storage";

export const PHOTO_BYTES_LIMIT = 200 * 1024 * 1024;
export const KEEP_OPENED_MS = 30 * 24 * 60 * 60 * 1000;
/** Photos downloaded at the same time. */
export const PARALLEL_DOWNLOADS = 2;

export interface FavoritesCopy {
  ids: Id[];
  /** The favourite recipes, newest first, as the list read gave them. */
  recipes: RecipeListRow[];
}

export interface OfflineCopy {
  keepRecipeList(rows: readonly RecipeListRow[]): Promise<void>;
  recipeList(): Promise<RecipeListRow[] | undefined>;
  keepCategories(rows: readonly Category[]): Promise<void>;
  categories(): Promise<Category[] | undefined>;
  /** Keeps an opened recipe and its photo. */
  keepRecipe(row: RecipeDetailRow): Promise<void>;
  /** An opened recipe; reading it counts as opening it again. */
  recipe(id: Id): Promise<RecipeDetailRow | undefined>;
  /** Keeps a member's favourites and their photos. */
  keepFavorites(memberId: Id, ids: readonly Id[], recipes: readonly RecipeListRow[]): Promise<void>;
  favorites(memberId: Id): Promise<FavoritesCopy | undefined>;
  keepComments(memberId: Id, recipeId: Id, rows: readonly CommentWithAuthor[]): Promise<void>;
  comments(memberId: Id, recipeId: Id): Promise<CommentWithAuthor[] | undefined>;
  keepProfile(memberId: Id, profile: ProfileWithFamily): Promise<void>;
  profile(memberId: Id): Promise<ProfileWithFamily | undefined>;
  /** Removes everything read under the member: favourites, comments, profile. */
  forgetMember(memberId: Id): Promise<void>;
  /** A kept photo by its object path; showing it counts as using it. */
  photo(path: string): Promise<Blob | undefined>;
  /** Settles once the photos asked for so far are stored or given up. */
  idle(): Promise<void>;
}

export interface OfflineCopyOptions {
  /** The photo at an object path of "recipe-images"; rejects when it can't be had. */
  fetchPhoto(path: string): Promise<Blob>;
  now?: () => number;
  photoBytesLimit?: number;
  keepOpenedMs?: number;
  parallelDownloads?: number;
  console?: Pick<Console, "warn">;
}

interface StoredPhoto {
  type: string;
  bytes: ArrayBuffer;
}

/** When each kept recipe and photo was last used, and the photos' sizes. */
interface UseIndex {
  recipes: Record<Id, number>;
  photos: Record<string, { usedAt: number; bytes: number }>;
}

const INDEX = "index";
const RECIPE_LIST = "list:recipes";
const CATEGORIES = "list:categories";
const recipeKey = (id: Id) => `recipe:${id}`;
const photoKey = (path: string) => `photo:${path}`;
const memberPrefix = (memberId: Id) => `member:${memberId}:`;
const favoritesKey = (memberId: Id) => `${memberPrefix(memberId)}favorites`;
const commentsKey = (memberId: Id, recipeId: Id) => `${memberPrefix(memberId)}comments:${recipeId}`;
const profileKey = (memberId: Id) => `${memberPrefix(memberId)}profile`;

export function createOfflineCopy(storage: CopyStorage, options: OfflineCopyOptions): OfflineCopy {
  const now = options.now ?? (() => Date.now());
  const limit = options.photoBytesLimit ?? PHOTO_BYTES_LIMIT;
  const keepOpenedMs = options.keepOpenedMs ?? KEEP_OPENED_MS;
  const parallel = options.parallelDownloads ?? PARALLEL_DOWNLOADS;
  const log = options.console ?? console;

  async function quietly<T>(what: string, work: () => Promise<T>, fallback: T): Promise<T> {
    try {
      return await work();
    } catch (failure) {
      log.warn(`Offline copy: ${what} failed:`, failure);
      return fallback;
    }
  }

  // Changes are made one at a time, in the order asked for, so that a
  // member's copy removed at sign-out is not written again by a keep that was
  // asked for before it. The index is read once and then kept in memory too.
  let turns: Promise<unknown> = Promise.resolve();
  let index: UseIndex | null = null;

  function inTurn(what: string, work: () => Promise<void>): Promise<void> {
    const turn = turns.then(() => quietly(what, work, undefined));
    turns = turn;
    return turn;
  }

  function withIndex(what: string, change: (index: UseIndex) => Promise<void>): Promise<void> {
    return inTurn(what, async () => {
      index ??= ((await storage.get(INDEX)) as UseIndex | undefined) ?? { recipes: {}, photos: {} };
      try {
        await change(index);
      } catch (failure) {
        // What is stored may now differ from the index in memory: read it again next time.
        index = null;
        throw failure;
      }
    });
  }

  const read = <T>(key: string) => quietly(`reading ${key}`, async () => (await storage.get(key)) as T | undefined, undefined);
  const write = (key: string, value: unknown) => inTurn(`keeping ${key}`, () => storage.put(key, value));

  /** Ids and photo paths of every member's favourites: kept beyond 30 days. */
  async function favouritesInUse(): Promise<{ ids: Set<Id>; paths: Set<string> }> {
    const ids = new Set<Id>();
    const paths = new Set<string>();
    const keys = (await storage.keys("member:")).filter((key) => key.endsWith(":favorites"));
    for (const key of keys) {
      const favorites = (await storage.get(key)) as FavoritesCopy | undefined;
      for (const id of favorites?.ids ?? []) ids.add(id);
      for (const recipe of favorites?.recipes ?? []) {
        if (!recipe.image_path) continue;
        paths.add(recipe.image_path);
        paths.add(cardPath(recipe.image_path));
      }
    }
    return { ids, paths };
  }

  /** Drops what was last used more than 30 days ago (favourites excepted), then the oldest photos beyond the limit. */
  async function prune(index: UseIndex): Promise<void> {
    const cutoff = now() - keepOpenedMs;
    const inUse = await favouritesInUse();
    const drop: string[] = [];
    for (const [id, usedAt] of Object.entries(index.recipes)) {
      if (usedAt < cutoff && !inUse.ids.has(id)) {
        delete index.recipes[id];
        drop.push(recipeKey(id));
      }
    }
    for (const [path, entry] of Object.entries(index.photos)) {
      if (entry.usedAt < cutoff && !inUse.paths.has(path)) {
        delete index.photos[path];
        drop.push(photoKey(path));
      }
    }
    const byUse = Object.entries(index.photos).sort((a, b) => a[1].usedAt - b[1].usedAt);
    let total = byUse.reduce((sum, [, entry]) => sum + entry.bytes, 0);
    for (const [path, entry] of byUse) {
      if (total <= limit) break;
      total -= entry.bytes;
      delete index.photos[path];
      drop.push(photoKey(path));
    }
    if (drop.length > 0) await storage.remove(drop);
  }

  // -- Photos: downloaded a few at a time, each path once --

  const wanted = new Set<string>();
  const queue: string[] = [];
  /** What to fetch instead when a path can't be had: a card variant's photo. */
  const instead = new Map<string, string>();
  /** Card variants found missing: their photos are kept instead from now on. */
  const noCard = new Set<string>();
  let active = 0;
  let whenIdle: { promise: Promise<void>; resolve: () => void } | null = null;

  function idleNow(): void {
    if (active === 0 && queue.length === 0 && whenIdle) {
      whenIdle.resolve();
      whenIdle = null;
    }
  }

  function pump(): void {
    while (active < parallel && queue.length > 0) {
      const path = queue.shift()!;
      active++;
      void download(path).finally(() => {
        active--;
        wanted.delete(path);
        pump();
        idleNow();
      });
    }
  }

  async function download(path: string): Promise<void> {
    let photo: StoredPhoto;
    try {
      const blob = await options.fetchPhoto(path);
      photo = { type: blob.type, bytes: await blob.arrayBuffer() };
    } catch {
      // A photo written without a card variant is kept itself; anything else
      // is not to be had now and is asked for again the next time it is read.
      const photoPath = instead.get(path);
      if (photoPath) {
        noCard.add(path);
        void usePhotos([photoPath]);
      }
      return;
    } finally {
      instead.delete(path);
    }
    if (photo.bytes.byteLength > limit) return;
    await withIndex(
      `keeping the photo ${path}`,
      async (index) => {
        await storage.put(photoKey(path), photo);
        index.photos[path] = { usedAt: now(), bytes: photo.bytes.byteLength };
        await prune(index);
        await storage.put(INDEX, index);
      },
    );
  }

  /** Photos are used: kept ones count as used now, missing ones are fetched. */
  function usePhotos(paths: readonly (string | null | undefined)[]): Promise<void> {
    const used = [...new Set(paths.filter((path): path is string => Boolean(path)))];
    if (used.length === 0) return Promise.resolve();
    return withIndex("using photos", async (index) => {
      let touched = false;
      for (const path of used) {
        const entry = index.photos[path];
        if (entry) {
          entry.usedAt = now();
          touched = true;
        } else if (!wanted.has(path)) {
          wanted.add(path);
          queue.push(path);
        }
      }
      if (touched) await storage.put(INDEX, index);
      pump();
    });
  }

  return {
    keepRecipeList: (rows) => write(RECIPE_LIST, rows),
    recipeList: () => read<RecipeListRow[]>(RECIPE_LIST),
    keepCategories: (rows) => write(CATEGORIES, rows),
    categories: () => read<Category[]>(CATEGORIES),

    async keepRecipe(row) {
      await withIndex(
        `keeping the recipe ${row.id}`,
        async (index) => {
          await storage.put(recipeKey(row.id), row);
          index.recipes[row.id] = now();
          await prune(index);
          await storage.put(INDEX, index);
        },
      );
      await usePhotos([row.image_path]);
    },

    async recipe(id) {
      const row = await read<RecipeDetailRow>(recipeKey(id));
      if (!row) return undefined;
      await withIndex(
        `using the recipe ${id}`,
        async (index) => {
          index.recipes[id] = now();
          await storage.put(INDEX, index);
        },
      );
      return row;
    },

    async keepFavorites(memberId, ids, recipes) {
      const favorites: FavoritesCopy = { ids: [...ids], recipes: [...recipes] };
      await write(favoritesKey(memberId), favorites);
      const paths: string[] = [];
      for (const { image_path: photo } of recipes) {
        if (!photo) continue;
        const card = cardPath(photo);
        if (noCard.has(card)) {
          paths.push(photo);
        } else {
          if (!wanted.has(card)) instead.set(card, photo);
          paths.push(card);
        }
      }
      await usePhotos(paths);
    },
    favorites: (memberId) => read<FavoritesCopy>(favoritesKey(memberId)),

    keepComments: (memberId, recipeId, rows) => write(commentsKey(memberId, recipeId), rows),
    comments: (memberId, recipeId) => read<CommentWithAuthor[]>(commentsKey(memberId, recipeId)),

    keepProfile: (memberId, profile) => write(profileKey(memberId), profile),
    profile: (memberId) => read<ProfileWithFamily>(profileKey(memberId)),

    forgetMember: (memberId) =>
      inTurn(`forgetting the member ${memberId}`, async () => storage.remove(await storage.keys(memberPrefix(memberId)))),

    async photo(path) {
      const stored = await read<StoredPhoto>(photoKey(path));
      if (!stored) return undefined;
      await usePhotos([path]);
      return new Blob([stored.bytes], { type: stored.type });
    },

    async idle() {
      await turns;
      if (active > 0 || queue.length > 0) {
        whenIdle ??= (() => {
          let resolve!: () => void;
          const promise = new Promise<void>((r) => (resolve = r));
          return { promise, resolve };
        })();
        await whenIdle.promise;
      }
      await turns;
    },
  };
}
