import type { ReactNode } from "react";
import { Separator } from "@ui/elements";
import type { RecipeWithRows } from "./forms";
import { t } from "@ui/texts";
import "@ui/texts/detail";
import { IngredientList } from "./IngredientList";
import { RecipeAllergens } from "./RecipeAllergens";
import { RecipeTitleBlock } from "./RecipeTitleBlock";

export type RecipeContentProps = {
  recipe: RecipeWithRows;
  servings: number;
  /** Lets the reader choose the servings; without it they are only shown. */
  onServingsChange?: (servings: number) => void;
  /** Controls shown beside the servings. */
  servingsActions?: ReactNode;
};

/**
 * What a recipe says, from its title to its last step, with the amounts for
 * the servings given: the detail's card and a recipe printed from the
 * cooking plan.
 */
export function RecipeContent({ recipe, servings, onServingsChange, servingsActions }: RecipeContentProps) {
  return (
    <>
      <RecipeTitleBlock recipe={recipe} />
      <RecipeAllergens recipe={recipe} />
      {recipe.description && <p className="whitespace-pre-line text-muted-foreground">{recipe.description}</p>}
      {recipe.utensils.length > 0 && (
        <>
          <Separator />
          <section className="flex flex-col gap-2">
            <h2 className="text-lg font-semibold">{t("recipe.detail.utensilsTitle")}</h2>
            <p data-testid="recipe-utensils">{recipe.utensils.map((utensil) => utensil.name).join(", ")}</p>
          </section>
        </>
      )}
      <Separator />
      <IngredientList
        ingredients={recipe.ingredients}
        recipeServings={recipe.servings}
        servings={servings}
        onServingsChange={onServingsChange}
      >
        {servingsActions}
      </IngredientList>
      <Separator />
      <section className="flex flex-col gap-4">
        <h2 className="text-lg font-semibold">{t("recipe.detail.stepsTitle")}</h2>
        <ol className="flex flex-col gap-3">
          {recipe.steps.map((step, index) => (
            <li key={step.id} data-testid="recipe-step" className="flex gap-3 break-inside-avoid">
              <span className="flex size-7 shrink-0 items-center justify-center rounded-full bg-primary text-sm font-semibold text-primary-foreground">
                {index + 1}
              </span>
              <p className="pt-0.5 whitespace-pre-line">{step.instruction}</p>
            </li>
          ))}
        </ol>
      </section>
    </>
  );
}
