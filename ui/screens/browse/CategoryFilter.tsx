import { memo } from "react";
import type { Category, Id } from "@ui/backend/records";
import { Chip } from "@ui/elements";
import { t } from "@ui/texts";

export type CategoryFilterProps = {
  categories: readonly Category[];
  /** The chosen category, or null for all. */
  value: Id | null;
  onChange: (categoryId: Id | null) => void;
};

/**
 * "Alle" and one pill per category. Pressing the chosen pill again keeps it
 * chosen; only "Alle" clears the choice.
 */
export const CategoryFilter = memo(function CategoryFilter({ categories, value, onChange }: CategoryFilterProps) {
  const pills = [
    { id: null, name: t("components.categoryFilter.all") },
    ...categories.map((category) => ({ id: category.id, name: category.name })),
  ];
  return (
    <div role="group" aria-label={t("components.categoryFilter.ariaLabel")} className="flex flex-wrap gap-2">
      {pills.map((pill) => {
        const chosen = pill.id === value;
        return (
          <Chip key={pill.id ?? ""} asChild variant={chosen ? "default" : "outline"}>
            <button type="button" aria-pressed={chosen} onClick={() => onChange(pill.id)} className="cursor-pointer">
              {pill.name}
            </button>
          </Chip>
        );
      })}
    </div>
  );
});
