// The editor's rows as the recipe functions take them: ingredient rows with
// their amounts read from what members type ("2,5", "3/4", "1 ½") and their
// units (none for the no-unit entry), step rows numbered in their order.
import type { IngredientInput, StepInput } from "@ui/backend/records";
import type { IngredientRow, StepRow } from "./forms";
import { parseAmount } from "./amount-text";
import { NO_UNIT } from "./units";

export { parseAmount };

export function toIngredientInputs(rows: readonly IngredientRow[]): IngredientInput[] {
  return rows.map((row, index) => ({
    amount: parseAmount(row.amount),
    unit: row.unit === "" || row.unit === NO_UNIT ? null : row.unit,
    name: row.name,
    sort_order: index,
  }));
}

export function toStepInputs(rows: readonly StepRow[]): StepInput[] {
  return rows.map((row, index) => ({ instruction: row.instruction, sort_order: index }));
}
