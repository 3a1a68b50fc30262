import { memo } from "react";
import { Link } from "react-router";
import { Trash2Icon } from "lucide-react";
import type { Id } from "@ui/backend/records";
import { Button, Card, NumberStepper } from "@ui/elements";
import { allergenNames, recipeAllergens } from "@ui/recipe/allergens";
import { useRecipePhoto, type RecipeWithRows } from "@ui/state";
import { usePlanStore, type PlanEntry, type UnavailablePlanned } from "@ui/state/plan";
import { t } from "@ui/texts";
import "@ui/texts/detail";
import "@ui/texts/plan";

/** "Enthält: Milch, Eier", or that none are marked. */
export function allergensText(recipe: { allergens?: readonly string[] | null }): string {
  const marked = recipeAllergens(recipe);
  return marked.length === 0 ? t("allergenMarks.noneMarked") : t("allergenMarks.contains", { allergens: allergenNames(marked) });
}

/**
 * The planned recipes in the order they were added, each with its
 * allergens, on how many meals it is, the servings it has while on none,
 * and removing it from the plan.
 */
export const PlannedRecipeList = memo(function PlannedRecipeList({
  entries,
  recipes,
  unavailable,
  mealCounts,
}: {
  entries: readonly PlanEntry[];
  recipes: ReadonlyMap<Id, RecipeWithRows>;
  unavailable: ReadonlyMap<Id, UnavailablePlanned>;
  /** On how many of the camp's meals each recipe is. */
  mealCounts: ReadonlyMap<Id, number>;
}) {
  return (
    <Card className="gap-4 print:hidden">
      <h2 className="px-6 text-lg font-semibold">{t("plan.recipesTitle")}</h2>
      <ul className="flex flex-col divide-y px-6">
        {entries.map((entry) => (
          <PlannedRecipe
            key={entry.recipeId}
            entry={entry}
            recipe={recipes.get(entry.recipeId) ?? unavailable.get(entry.recipeId)}
            unavailable={!recipes.has(entry.recipeId) && unavailable.has(entry.recipeId)}
            meals={mealCounts.get(entry.recipeId) ?? 0}
          />
        ))}
      </ul>
    </Card>
  );
});

/**
 * One planned recipe: thumbnail and title linking to it, its allergens, its
 * servings, and removing it from the plan. An `unavailable` one (offline,
 * not in the offline copy) says so under its title. Drawn again only when
 * one of these changes, not with every change of the camp's portions.
 */
const PlannedRecipe = memo(function PlannedRecipe({
  entry,
  recipe,
  unavailable,
  meals,
}: {
  entry: PlanEntry;
  recipe: (Pick<RecipeWithRows, "title" | "image_path"> & { allergens?: readonly string[] | null }) | undefined;
  unavailable: boolean;
  meals: number;
}) {
  const title = recipe?.title ?? entry.title;
  const servingsLabel = t("recipe.detail.servingsLabel");
  const photo = useRecipePhoto(recipe?.image_path ?? null, undefined, "card");
  return (
    <li
      data-testid="planned-recipe"
      data-recipe-id={entry.recipeId}
      data-unavailable={unavailable || undefined}
      className="flex flex-wrap items-center gap-x-4 gap-y-2 py-3"
    >
      <Link to={`/recipes/${entry.recipeId}`} className="flex min-w-0 flex-1 items-center gap-3 rounded-md hover:underline">
        {photo.src ? (
          <img
            data-testid="planned-photo"
            src={photo.src}
            alt=""
            className="aspect-video w-20 shrink-0 rounded-md object-cover"
            onError={photo.broken}
          />
        ) : (
          <span aria-hidden className="aspect-video w-20 shrink-0 rounded-md bg-muted" />
        )}
        <span className="flex min-w-0 flex-col">
          <span data-testid="planned-title" className="truncate font-medium">
            {title}
          </span>
          {unavailable ? (
            <span data-testid="planned-unavailable" className="text-sm text-muted-foreground">
              {t("plan.unavailableOffline")}
            </span>
          ) : (
            recipe && (
              <span data-testid="planned-allergens" className="text-sm text-muted-foreground">
                {allergensText(recipe)}
              </span>
            )
          )}
          <span data-testid="planned-meals" className="text-xs text-muted-foreground">
            {meals === 0 ? t("camp.onNoMeal") : meals === 1 ? t("camp.onMealsSingular") : t("camp.onMealsPlural", { count: meals })}
          </span>
        </span>
      </Link>
      <div className="flex items-center gap-2">
        <span className="text-sm text-muted-foreground">{servingsLabel}:</span>
        <NumberStepper
          value={entry.servings}
          onChange={(servings) => usePlanStore.getState().setServings(entry.recipeId, servings)}
          min={1}
          label={t("plan.servingsFor", { title })}
        />
        <Button
          variant="ghost"
          size="icon"
          data-testid="remove-planned"
          className="text-destructive hover:bg-destructive/10 hover:text-destructive"
          aria-label={t("plan.remove", { title })}
          onClick={() => usePlanStore.getState().removeRecipe(entry.recipeId)}
        >
          <Trash2Icon />
        </Button>
      </div>
    </li>
  );
});
