import { useMemo, useState } from "react";
import { Command } from "cmdk";
import { Popover } from "radix-ui";
import { CheckIcon, ChevronDownIcon } from "lucide-react";
import { Button } from "@ui/elements";
import { cn } from "@ui/theme/cn";
import { t } from "@ui/texts";
import "@ui/texts/account";

export type PickerOption = {
  value: string;
  label: string;
};

/** At most this many matches are listed; the rest are counted below the list. */
export const MAX_LISTED = 50;

/**
 * The options whose label contains the search text, both lower-cased, in
 * their given order; all of them for an empty search. The search text is
 * taken as typed (blanks included).
 */
export function matchOptions(options: readonly PickerOption[], search: string): readonly PickerOption[] {
  if (search === "") return options;
  const needle = search.toLowerCase();
  return options.filter((option) => option.label.toLowerCase().includes(needle));
}

export type MorventFamilyPickerProps = {
  options: readonly PickerOption[];
  /** The chosen value, or null for none. */
  value: string | null;
  /** Gets the newly chosen value, or null when the choice was cleared. */
  onChange: (value: string | null) => void;
  placeholder?: string;
  className?: string;
  /** Id of the button, for a label that names it. */
  id?: string;
};

/**
 * A searchable single choice among many options (the Morvent families):
 * a button that opens a pop-up with a search field over the matching options.
 * Choosing the chosen option again clears the choice. Closing without a
 * choice keeps the search text for the next opening.
 */
export function MorventFamilyPicker({ options, value, onChange, placeholder, className, id }: MorventFamilyPickerProps) {
  const [open, setOpen] = useState(false);
  const [search, setSearch] = useState("");

  const chosen = useMemo(() => (value === null ? undefined : options.find((o) => o.value === value)), [options, value]);
  const matches = useMemo(() => matchOptions(options, search), [options, search]);
  const listed = matches.slice(0, MAX_LISTED);
  const more = matches.length - listed.length;

  const choose = (picked: string) => {
    onChange(picked === value ? null : picked);
    setSearch("");
    setOpen(false);
  };

  return (
    <Popover.Root open={open} onOpenChange={setOpen}>
      <Popover.Trigger asChild>
        <Button
          id={id}
          variant="outline"
          role="combobox"
          aria-expanded={open}
          data-slot="family-picker"
          className={cn("w-full justify-between font-normal", !chosen && "text-muted-foreground", className)}
        >
          <span className="truncate">
            {chosen?.label ?? placeholder ?? t("components.combobox.defaultPlaceholder")}
          </span>
          <ChevronDownIcon className="size-4 opacity-50" />
        </Button>
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Content
          align="start"
          sideOffset={4}
          data-slot="family-picker-content"
          className={cn(
            "z-50 w-(--radix-popover-trigger-width) rounded-md border bg-popover p-0 text-popover-foreground shadow-md outline-hidden",
            "data-[state=closed]:animate-out data-[state=closed]:fade-out-0 data-[state=closed]:zoom-out-95 data-[state=open]:animate-in data-[state=open]:fade-in-0 data-[state=open]:zoom-in-95",
          )}
        >
          {/* The list shows exactly the matches worked out above; cmdk only adds the keyboard. */}
          <Command shouldFilter={false} className="flex flex-col">
            <div className="border-b">
              <Command.Input
                value={search}
                onValueChange={setSearch}
                placeholder={t("components.combobox.searchPlaceholder")}
                className="flex h-10 w-full bg-transparent px-3 text-sm outline-hidden placeholder:text-muted-foreground"
              />
            </div>
            <Command.List className="max-h-60 overflow-x-hidden overflow-y-auto p-1">
              {listed.length === 0 ? (
                <div data-slot="family-picker-empty" className="py-6 text-center text-sm">
                  {t("components.combobox.noResults")}
                </div>
              ) : (
                listed.map((option) => (
                  <Command.Item
                    key={option.value}
                    value={option.value}
                    onSelect={() => choose(option.value)}
                    className="relative flex cursor-default items-center gap-2 rounded-sm px-2 py-1.5 text-sm outline-hidden select-none data-[selected=true]:bg-accent data-[selected=true]:text-accent-foreground"
                  >
                    <CheckIcon className={cn("size-4 shrink-0", option.value === value ? "opacity-100" : "opacity-0")} />
                    {option.label}
                  </Command.Item>
                ))
              )}
            </Command.List>
            {more > 0 && (
              <div data-slot="family-picker-more" className="py-2 text-center text-xs text-muted-foreground">
                {t("components.combobox.moreResults", { count: more })}
              </div>
            )}
          </Command>
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}
