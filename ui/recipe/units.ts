import type { DropdownOption } from "@ui/elements";
import { t, type TextKey } from "@ui/texts";

/** The editor's value for "no unit". */
export const NO_UNIT = "__none__";

/** A unit of the ingredient rows: the code that is stored and the key of its label. */
export interface UnitOption {
  /** Stored as is; the no-unit entry carries the picker's own value. */
  value: string;
  label: TextKey;
}

/** The units offered for an ingredient, in the order shown. */
export const UNIT_OPTIONS: readonly UnitOption[] = [
  { value: "g", label: "units.g" },
  { value: "kg", label: "units.kg" },
  { value: "ml", label: "units.ml" },
  { value: "l", label: "units.l" },
  { value: "EL", label: "units.EL" },
  { value: "TL", label: "units.TL" },
  { value: "Stk", label: "units.Stk" },
  { value: "Prise", label: "units.Prise" },
  { value: "Bund", label: "units.Bund" },
  { value: "Packung", label: "units.Packung" },
  { value: "Dose", label: "units.Dose" },
  { value: "Becher", label: "units.Becher" },
  { value: "Scheibe", label: "units.Scheibe" },
  // A list entry cannot have an empty value; the store sends this one as no unit.
  { value: NO_UNIT, label: "units.none" },
];

/** The unit list as the drop-down shows it. */
export function unitChoices(): DropdownOption[] {
  return UNIT_OPTIONS.map((unit) => ({ value: unit.value, label: t(unit.label) }));
}
