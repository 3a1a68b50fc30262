import { recipeAllergens, allergenNames } from "./allergens";
import type { RecipeWithRows } from "./forms";
import { t } from "@ui/texts";

/**
 * The line with the allergens the author marked, in the regulation's order,
 * or that none are marked (which need not mean there are none).
 */
export function RecipeAllergens({ recipe }: { recipe: Pick<RecipeWithRows, "allergens"> }) {
  const allergens = recipeAllergens(recipe);
  return (
    <p data-testid="recipe-allergens" className="text-sm">
      {allergens.length > 0 ? (
        t("allergenMarks.contains", { allergens: allergenNames(allergens) })
      ) : (
        <span className="text-muted-foreground">{t("allergenMarks.noneMarked")}</span>
      )}
    </p>
  );
}
