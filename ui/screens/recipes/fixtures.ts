// Test-only: list entries as the recipe list read delivers them.
import type { RecipeSummary } from "@ui/state/recipes";

export function listEntry(id: string, fields: Partial<RecipeSummary> = {}): RecipeSummary {
  return {
    id,
    title: `Rezept ${id}`,
    description: null,
    image_path: null,
    prep_time_minutes: null,
    servings: 2,
    created_at: "2025-01-01T00:00:00Z",
    category: null,
    tags: [],
    ingredients: [],
    author: null,
    recipe_favorite_counts: [],
    favorites_count: 0,
    ...fields,
  };
}

/** `count` entries "r1", "r2", ... titled "Rezept 1", ...; newest first as the store holds them. */
export function listOf(count: number, fields: (n: number) => Partial<RecipeSummary> = () => ({})): RecipeSummary[] {
  return Array.from({ length: count }, (_, i) => listEntry(`r${i + 1}`, { title: `Rezept ${i + 1}`, ...fields(i + 1) }));
}
