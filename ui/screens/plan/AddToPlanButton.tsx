import { ListPlusIcon } from "lucide-react";
import { toast } from "sonner";
import type { Recipe } from "@ui/backend/records";
import { Button } from "@ui/elements";
import { usePlanStore } from "@ui/state";
import { t } from "@ui/texts";

/** Plans the recipe at the servings chosen beside it; a recipe planned already gets these servings. */
export function AddToPlanButton({ recipe, servings }: { recipe: Pick<Recipe, "id" | "title">; servings: number }) {
  const add = () => {
    const result = usePlanStore.getState().addRecipe(recipe, servings);
    toast.success(t(result === "added" ? "plan.added" : "plan.updated"));
  };
  return (
    <Button variant="outline" size="small" data-testid="add-to-plan" className="print:hidden" onClick={add}>
      <ListPlusIcon />
      {t("plan.addButton")}
    </Button>
  );
}
