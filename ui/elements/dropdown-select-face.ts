import { fieldFocusClasses } from "./field-styles";

// What the drop-down's closed face and its full control share.

export type DropdownOption = {
  /** Never empty: a "nothing" entry carries a value of its own. */
  value: string;
  label: string;
};

export type DropdownSelectProps = {
  options: readonly DropdownOption[];
  /** The chosen value; null, undefined or "" shows the placeholder. */
  value: string | null | undefined;
  onValueChange: (value: string) => void;
  placeholder?: string;
  /**
   * Whether a chosen value missing from the list shows as it is (the
   * default) or leaves the face blank.
   */
  showUnlisted?: boolean;
  /** Width of the closed face as a CSS length; full width when not given. */
  width?: string;
  size?: "default" | "small";
  id?: string;
  name?: string;
  disabled?: boolean;
  "aria-label"?: string;
  "aria-invalid"?: boolean;
  className?: string;
};

export const dropdownFaceClasses = [
  "flex w-full items-center justify-between gap-2 rounded-md border border-input bg-transparent px-3 py-2 text-sm whitespace-nowrap shadow-xs transition-[color,box-shadow]",
  fieldFocusClasses,
  "disabled:cursor-not-allowed disabled:opacity-50 data-[placeholder]:text-muted-foreground",
  "dark:bg-input/30 dark:hover:bg-input/50",
  "data-[size=default]:h-9 data-[size=small]:h-8",
  "[&_svg]:pointer-events-none [&_svg]:shrink-0 [&_svg:not([class*='size-'])]:size-4",
  "*:data-[slot=dropdown-select-value]:line-clamp-1 *:data-[slot=dropdown-select-value]:flex *:data-[slot=dropdown-select-value]:items-center",
].join(" ");

/**
 * The face's text for the chosen value: undefined for the placeholder. A
 * stored value missing from the list is never hidden behind the
 * placeholder: it is shown as it is, or as a blank face.
 */
export function dropdownFaceLabel(options: readonly DropdownOption[], chosen: string, showUnlisted: boolean): string | undefined {
  if (chosen === "") return undefined;
  return options.find((o) => o.value === chosen)?.label ?? (showUnlisted ? chosen : "");
}

/**
 * Type-ahead on the closed face: the next entry after the chosen one (round
 * the end) whose label begins with the typed character.
 */
export function dropdownTypeAhead(options: readonly DropdownOption[], chosen: string, key: string): DropdownOption | undefined {
  const start = options.findIndex((o) => o.value === chosen);
  const wrapped = [...options.slice(start + 1), ...options.slice(0, Math.max(start, 0))];
  return wrapped.find((o) => o.label.toLowerCase().startsWith(key.toLowerCase()));
}
