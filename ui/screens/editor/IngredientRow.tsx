import { DropdownSelect, TextField } from "@ui/elements";
import type { IngredientRow as IngredientRowValues } from "@ui/state";
import { t } from "@ui/texts";
import "@ui/texts/editor";
import { RemoveRowButton } from "./RemoveRowButton";
import { unitChoices } from "@ui/recipe/units";

export type IngredientRowProps = {
  row: IngredientRowValues;
  onChange: (row: IngredientRowValues) => void;
  onRemove: () => void;
  /** False while it is the only row. */
  canRemove: boolean;
  /** Puts the cursor into the amount as the row appears. */
  autoFocus?: boolean;
};

/** Amount (free text), unit and name of one ingredient, and its trash button. */
export function IngredientRow({ row, onChange, onRemove, canRemove, autoFocus }: IngredientRowProps) {
  return (
    <div data-slot="ingredient-row" className="flex items-center gap-2">
      <TextField
        className="w-20 shrink-0"
        value={row.amount}
        autoFocus={autoFocus}
        placeholder={t("components.ingredientRow.amountPlaceholder")}
        aria-label={t("components.ingredientRow.amountPlaceholder")}
        onChange={(e) => onChange({ ...row, amount: e.target.value })}
      />
      <DropdownSelect
        className="shrink-0"
        width="7rem"
        options={unitChoices()}
        value={row.unit}
        // A stored unit that is not in the list stays in the row, unnamed.
        showUnlisted={false}
        placeholder={t("components.ingredientRow.unitLabel")}
        aria-label={t("components.ingredientRow.unitLabel")}
        onValueChange={(unit) => onChange({ ...row, unit })}
      />
      <TextField
        className="flex-1"
        value={row.name}
        placeholder={t("components.ingredientRow.namePlaceholder")}
        aria-label={t("components.ingredientRow.namePlaceholder")}
        onChange={(e) => onChange({ ...row, name: e.target.value })}
      />
      <RemoveRowButton label={t("components.ingredientRow.removeLabel")} canRemove={canRemove} onRemove={onRemove} />
    </div>
  );
}
