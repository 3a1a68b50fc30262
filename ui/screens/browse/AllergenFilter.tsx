import { memo, useState } from "react";
import { Chip } from "@ui/elements";
import { ALLERGENS, allergenName, allergenNames, inAllergenOrder, type AllergenKey } from "@ui/recipe/allergens";
import { t } from "@ui/texts";
import type { MarkFilter } from "./filter-recipes";

export type AllergenFilterProps = {
  value: MarkFilter;
  onChange: (marks: MarkFilter) => void;
};

/**
 * "Nur vegan" and "Ohne …": the latter opens a pill per allergen, any number
 * of which can be chosen, and then reads "Ohne Milch, Eier". While an
 * allergen is left out, a line says that recipes without marks are shown.
 */
export const AllergenFilter = memo(function AllergenFilter({ value, onChange }: AllergenFilterProps) {
  const [open, setOpen] = useState(false);
  const { without, veganOnly } = value;
  const toggle = (key: AllergenKey) =>
    onChange({
      ...value,
      without: without.includes(key) ? without.filter((other) => other !== key) : inAllergenOrder([...without, key]),
    });

  return (
    <div className="flex flex-col gap-2">
      <div className="flex flex-wrap gap-2">
        <Chip asChild variant={veganOnly ? "default" : "outline"}>
          <button
            type="button"
            aria-pressed={veganOnly}
            onClick={() => onChange({ ...value, veganOnly: !veganOnly })}
            className="cursor-pointer"
          >
            {t("allergenMarks.filterVeganOnly")}
          </button>
        </Chip>
        <Chip asChild variant={without.length > 0 ? "default" : "outline"}>
          <button
            type="button"
            data-testid="allergen-filter-toggle"
            aria-expanded={open}
            aria-controls={open ? "allergen-filter" : undefined}
            onClick={() => setOpen(!open)}
            className="cursor-pointer"
          >
            {without.length > 0
              ? t("allergenMarks.filterWithoutChosen", { allergens: allergenNames(without) })
              : t("allergenMarks.filterWithout")}
          </button>
        </Chip>
      </div>
      {open && (
        <div id="allergen-filter" role="group" aria-label={t("allergenMarks.filterWithoutGroup")} className="flex flex-wrap gap-2">
          {ALLERGENS.map((key) => {
            const chosen = without.includes(key);
            return (
              <Chip key={key} asChild variant={chosen ? "default" : "outline"}>
                <button type="button" aria-pressed={chosen} onClick={() => toggle(key)} className="cursor-pointer">
                  {allergenName(key)}
                </button>
              </Chip>
            );
          })}
        </div>
      )}
      {without.length > 0 && (
        <p data-testid="allergen-filter-hint" className="text-xs text-muted-foreground">
          {t("allergenMarks.filterHint")}
        </p>
      )}
    </div>
  );
});
