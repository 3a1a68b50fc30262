import { SearchIcon } from "lucide-react";
import { TextField } from "@ui/elements";
import { t } from "@ui/texts";

export type SearchBarProps = {
  value: string;
  onChange: (value: string) => void;
  placeholder: string;
};

/** The browser's search field; Cmd/Ctrl+F finds it by `data-search-input`. Every change applies at once. */
export function SearchBar({ value, onChange, placeholder }: SearchBarProps) {
  return (
    <div className="relative min-w-0 flex-1">
      <SearchIcon aria-hidden className="pointer-events-none absolute top-1/2 left-3 size-4 -translate-y-1/2 text-muted-foreground" />
      <TextField
        data-search-input=""
        aria-label={t("components.searchBar.accessibilityLabel")}
        placeholder={placeholder}
        value={value}
        onChange={(event) => onChange(event.target.value)}
        className="pl-9"
      />
    </div>
  );
}
