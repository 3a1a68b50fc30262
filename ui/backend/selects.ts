// Column lists shared by several reads. Each carries the row type its read
// yields, so `.select(RecipeListSelect)` gives `RecipeListRow[]` without a
// type argument. White space is removed before sending, so they may be
// written readably.
import type { CommentWithAuthor, ProfileWithFamily, RecipeDetailRow, RecipeListRow } from "./records";

declare const rowType: unique symbol;

/** A select list that remembers the row type it yields. */
export type SelectList<Row> = string & { readonly [rowType]?: Row };

export function selectList<Row>(columns: string): SelectList<Row> {
  return columns as SelectList<Row>;
}

export const ProfileSelect = selectList<ProfileWithFamily>(`
  *,
  morvent_family:morvent_families(*)
`);

export const RecipeListSelect = selectList<RecipeListRow>(`
  id, title, description, image_path, prep_time_minutes, servings, created_at, allergens, is_vegan,
  category:categories(id, name),
  tags:recipe_tags(tag),
  ingredients(name),
  author:profiles!author_id(display_name, avatar_path),
  recipe_favorite_counts(count)
`);

export const RecipeDetailSelect = selectList<RecipeDetailRow>(`
  *,
  category:categories(*),
  ingredients(*),
  steps(*),
  tags:recipe_tags(*),
  utensils:recipe_utensils(*),
  author:profiles!author_id(display_name, avatar_path),
  recipe_favorite_counts(count)
`);

export const CommentSelect = selectList<CommentWithAuthor>(`
  *,
  author:profiles!comments_author_profile_fk(display_name, avatar_path)
`);
