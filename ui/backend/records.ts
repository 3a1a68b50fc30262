// The records of the service as the program reads and writes them. Field
// names are the service's column and key names and travel unchanged; columns
// the service holds beyond these may arrive in answers and are carried along.

/** Identifiers are opaque text issued by the service, compared only for equality. */
export type Id = string;
/** ISO 8601 text; written by the program as YYYY-MM-DDTHH:MM:SS.sssZ. */
export type Timestamp = string;

// ---- Tables and views -------------------------------------------------------

export interface MorventFamily {
  id: Id;
  name: string;
}

export interface Profile {
  id: Id;
  display_name: string;
  morvent_family_id: Id | null;
  avatar_path: string | null;
  updated_at: Timestamp | null;
}

/** The own profile as it is read: all columns plus the embedded family. */
export interface ProfileWithFamily extends Profile {
  morvent_family: MorventFamily | null;
}

export interface InvitationCode {
  id: Id;
  code: string;
  is_active: boolean;
}

export interface Recipe {
  id: Id;
  title: string;
  description: string | null;
  image_path: string | null;
  prep_time_minutes: number | null;
  servings: number;
  category_id: Id | null;
  /** Null once the author's profile is gone; the recipe stays. */
  author_id: Id | null;
  created_at: Timestamp;
  updated_at: Timestamp | null;
  /**
   * The allergen keys the author marked ("gluten", "milk", ...; the 14 of
   * `ui/recipe/allergens.ts`), each once, in no particular order. Empty
   * means none marked, not free of allergens.
   */
  allergens: string[];
  /** The author marked the recipe vegan; never together with "milk" or "eggs". */
  is_vegan: boolean;
}

export interface Ingredient {
  id: Id;
  recipe_id: Id;
  amount: number | null;
  /** A unit code ("g", "kg", "ml", "l", "EL", "TL", "Stk", "Prise", "Bund", "Packung", "Dose", "Becher", "Scheibe") or null. */
  unit: string | null;
  name: string;
  sort_order: number;
}

export interface Step {
  id: Id;
  recipe_id: Id;
  instruction: string;
  sort_order: number;
}

export interface RecipeTag {
  id: Id;
  recipe_id: Id;
  tag: string;
}

export interface RecipeUtensil {
  id: Id;
  recipe_id: Id;
  name: string;
}

export interface RecipeFavoriteCount {
  recipe_id: Id;
  count: number;
}

export interface Category {
  id: Id;
  name: string;
  sort_order: number;
}

export interface Favorite {
  id: Id;
  user_id: Id;
  recipe_id: Id;
}

export interface Comment {
  id: Id;
  recipe_id: Id;
  /** Null once the author's profile is gone; the comment stays. */
  author_id: Id | null;
  content: string;
  created_at: Timestamp;
}

/** The two profile fields embedded wherever a recipe or comment names its author. */
export interface AuthorSummary {
  display_name: string;
  avatar_path: string | null;
}

/** A comment as read with its author (null when the author has no profile). */
export interface CommentWithAuthor extends Comment {
  author: AuthorSummary | null;
}

// ---- Raw rows of the recipe reads -------------------------------------------

/** One element of a recipe list read, before `favorites_count` is added. */
export interface RecipeListRow
  extends Pick<
    Recipe,
    "id" | "title" | "description" | "image_path" | "prep_time_minutes" | "servings" | "created_at" | "allergens" | "is_vegan"
  > {
  category: Pick<Category, "id" | "name"> | null;
  tags: Pick<RecipeTag, "tag">[];
  ingredients: Pick<Ingredient, "name">[];
  author: AuthorSummary | null;
  /** Zero or one element; absent in some answers. */
  recipe_favorite_counts?: Pick<RecipeFavoriteCount, "count">[] | null;
}

/** One recipe as the detail read delivers it, before the derived fields are added. */
export interface RecipeDetailRow extends Recipe {
  category: Category | null;
  ingredients: Ingredient[];
  steps: Step[];
  tags: RecipeTag[];
  utensils: RecipeUtensil[];
  author: AuthorSummary | null;
  recipe_favorite_counts?: Pick<RecipeFavoriteCount, "count">[] | null;
}

// ---- Parameters of the remote functions ------------------------------------

export interface IngredientInput {
  amount: number | null;
  unit: string | null;
  name: string;
  /** Position from 0, counted after empty rows were dropped. */
  sort_order: number;
}

export interface StepInput {
  instruction: string;
  sort_order: number;
}

export interface TagInput {
  tag: string;
}

export interface UtensilInput {
  name: string;
}

/** Optional members are left out of the request (absent, not null) when not given. */
export interface CreateRecipeArgs {
  p_title: string;
  p_description?: string;
  p_image_path?: string;
  p_prep_time_minutes?: number;
  p_servings: number;
  p_category_id?: Id;
  p_ingredients: IngredientInput[];
  p_steps: StepInput[];
  p_tags: TagInput[];
  p_utensils: UtensilInput[];
  /** Allergen keys; the service stores none when left out. */
  p_allergens?: string[];
  /** The service stores false when left out. */
  p_is_vegan?: boolean;
}

export interface UpdateRecipeRelatedArgs {
  p_recipe_id: Id;
  p_ingredients: IngredientInput[];
  p_steps: StepInput[];
  p_tags: TagInput[];
  p_utensils: UtensilInput[];
}

// ---- Authentication records -------------------------------------------------

export interface UserMetadata {
  display_name?: string;
  morvent_family_id?: Id | null;
  /** The invitation code the sign-up carried; the service refuses a sign-up without a valid one. */
  invitation_code?: string | null;
  [key: string]: unknown;
}

export interface User {
  id: Id;
  email?: string;
  user_metadata: UserMetadata;
  [key: string]: unknown;
}

export interface Session {
  access_token: string;
  token_type: string;
  expires_in: number;
  /** Unix time in seconds; null counts as never expiring. */
  expires_at: number | null;
  refresh_token: string;
  user: User;
  [key: string]: unknown;
}

export type AuthEventName = "INITIAL_SESSION" | "SIGNED_IN" | "TOKEN_REFRESHED" | "USER_UPDATED" | "SIGNED_OUT";

// ---- Table and function map used by the query builder -----------------------

interface TableDef<Row, Insert = Partial<Row>, Update = Partial<Row>> {
  Row: Row;
  Insert: Insert;
  Update: Update;
}

export interface Tables {
  profiles: TableDef<
    Profile,
    Pick<Profile, "id" | "display_name" | "morvent_family_id">,
    Partial<Omit<Profile, "id">>
  >;
  morvent_families: TableDef<MorventFamily>;
  invitation_codes: TableDef<InvitationCode>;
  recipes: TableDef<Recipe, Partial<Recipe>, Partial<Omit<Recipe, "id" | "author_id" | "created_at">>>;
  ingredients: TableDef<Ingredient>;
  steps: TableDef<Step>;
  recipe_tags: TableDef<RecipeTag>;
  recipe_utensils: TableDef<RecipeUtensil>;
  recipe_favorite_counts: TableDef<RecipeFavoriteCount>;
  categories: TableDef<Category>;
  favorites: TableDef<Favorite, Pick<Favorite, "user_id" | "recipe_id">>;
  comments: TableDef<Comment, Pick<Comment, "recipe_id" | "author_id" | "content">>;
}

export type TableName = keyof Tables;

export interface Functions {
  /** Returns the new recipe's identifier. */
  create_recipe_with_related: { Args: CreateRecipeArgs; Returns: Id };
  update_recipe_related: { Args: UpdateRecipeRelatedArgs; Returns: unknown };
  delete_account: { Args: Record<string, never>; Returns: unknown };
  /** Whether the exact code is an active invitation code. */
  is_invitation_code_valid: { Args: { p_code: string }; Returns: boolean };
}

export type FunctionName = keyof Functions;
