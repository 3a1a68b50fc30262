import { memo } from "react";
import { DropdownSelect } from "@ui/elements";
import { t } from "@ui/texts";
import type { RecipeSort } from "./filter-recipes";

const SORTS: readonly { value: RecipeSort; label: string }[] = [
  { value: "newest", label: t("components.sortPicker.newest") },
  { value: "most_popular", label: t("components.sortPicker.mostPopular") },
];

const isSort = (value: string): value is RecipeSort => SORTS.some((sort) => sort.value === value);

/** Newest or most popular first. */
export const SortPicker = memo(function SortPicker({ value, onChange }: { value: RecipeSort; onChange: (sort: RecipeSort) => void }) {
  return (
    <DropdownSelect
      options={SORTS}
      value={value}
      onValueChange={(chosen) => {
        if (isSort(chosen)) onChange(chosen);
      }}
      aria-label={t("components.sortPicker.ariaLabel")}
      width="10rem"
      className="shrink-0"
    />
  );
});
