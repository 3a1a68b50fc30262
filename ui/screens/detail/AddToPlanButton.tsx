import { ListPlusIcon } from "lucide-react";
import { toast } from "sonner";
import type { Recipe } from "@ui/backend/records";
import { Button } from "@ui/elements";
import { usePlanStore } from "@ui/state/plan";
import { t } from "@ui/texts";
import "@ui/texts/plan";
import { PlaceOnMealsMenu } from "./PlaceOnMealsMenu";

/** The servings a recipe is planned at, or null when it is not in the plan. */
export function plannedServings(recipeId: Recipe["id"]): number | null {
  return usePlanStore.getState().entries.find((entry) => entry.recipeId === recipeId)?.servings ?? null;
}

/**
 * Plans the recipe at the servings chosen beside it; a recipe planned already
 * gets these servings. Beside it stand the servings it is planned at and the
 * menu that puts it on the camp's meals.
 */
export function AddToPlanButton({ recipe, servings }: { recipe: Pick<Recipe, "id" | "title">; servings: number }) {
  const planned = usePlanStore((s) => s.entries.find((entry) => entry.recipeId === recipe.id)?.servings ?? null);
  const add = () => {
    const result = usePlanStore.getState().addRecipe(recipe, servings);
    toast.success(t(result === "added" ? "plan.added" : "plan.updated"));
  };
  return (
    <>
      <Button variant="outline" size="small" data-testid="add-to-plan" className="print:hidden" onClick={add}>
        <ListPlusIcon />
        {t("plan.addButton")}
      </Button>
      {planned !== null && (
        <span data-testid="planned-servings" className="text-sm text-muted-foreground print:hidden">
          {planned === 1 ? t("plan.inPlanSingular") : t("plan.inPlanPlural", { count: planned })}
        </span>
      )}
      {planned !== null && <PlaceOnMealsMenu recipeId={recipe.id} />}
    </>
  );
}
