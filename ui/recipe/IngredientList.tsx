import { useMemo, type ReactNode } from "react";
import { NumberStepper } from "@ui/elements";
import type { Ingredient } from "@ui/backend/records";
import { t } from "@ui/texts";
import "@ui/texts/detail";
import { ingredientLines } from "./amounts";

export type IngredientListProps = {
  /** In display order. */
  ingredients: readonly Ingredient[];
  /** The servings the amounts are written for. */
  recipeServings: number;
  servings: number;
  /** Lets the reader choose the servings with a stepper; without it they are only shown. */
  onServingsChange?: (servings: number) => void;
  /** Controls shown beside the servings. */
  children?: ReactNode;
};

/** The ingredients with their amounts for the chosen number of servings. */
export function IngredientList({ ingredients, recipeServings, servings, onServingsChange, children }: IngredientListProps) {
  const lines = useMemo(() => ingredientLines(ingredients, recipeServings, servings), [ingredients, recipeServings, servings]);
  const servingsLabel = t("recipe.detail.servingsLabel");
  return (
    <section className="flex flex-col gap-4">
      <div className="flex flex-wrap items-center justify-between gap-2">
        <h2 className="text-lg font-semibold">{t("recipe.detail.ingredientsTitle")}</h2>
        <div className="flex flex-wrap items-center gap-2">
          <span className="text-sm text-muted-foreground">{servingsLabel}:</span>
          {onServingsChange && (
            <NumberStepper value={servings} onChange={onServingsChange} min={1} label={servingsLabel} className="print:hidden" />
          )}
          {/* On paper the stepper gives way to the plain number. */}
          <span data-testid="servings-shown" className={onServingsChange ? "hidden font-semibold print:inline" : "font-semibold"}>
            {servings}
          </span>
          {children}
        </div>
      </div>
      {/* One grid for all lines, so a long unit ("Packung") widens the unit column for every line. */}
      <ul className="grid grid-cols-[4rem_minmax(3rem,max-content)_1fr] gap-x-2 gap-y-2">
        {lines.map((line, index) => (
          <li
            key={ingredients[index]?.id ?? index}
            data-testid="ingredient-line"
            className="col-span-3 grid grid-cols-subgrid items-baseline"
          >
            <span data-testid="ingredient-amount" className="text-right font-semibold tabular-nums">
              {line.amount ?? ""}
            </span>
            <span data-testid="ingredient-unit">{line.unit ?? ""}</span>
            <span data-testid="ingredient-name">{line.name}</span>
          </li>
        ))}
      </ul>
    </section>
  );
}
