import { Select } from "radix-ui";
import { CheckIcon, ChevronDownIcon, ChevronUpIcon } from "lucide-react";
import { cn } from "@ui/theme/cn";
import { useTakeFocus } from "./deferred";
import { dropdownFaceClasses, dropdownFaceLabel, type DropdownSelectProps } from "./dropdown-select-face";

/**
 * The drop-down with its list (Radix Select). `defaultOpen` opens the list as
 * it is drawn; `autoFocus` gives its face the focus (it replaces a face that
 * had it).
 */
export type DropdownSelectControlProps = DropdownSelectProps & { defaultOpen?: boolean; autoFocus?: boolean };

/** Single choice from a short fixed list. */
export function DropdownSelectControl({
  options,
  value,
  onValueChange,
  placeholder,
  showUnlisted = true,
  width,
  size = "default",
  id,
  name,
  disabled,
  "aria-label": ariaLabel,
  "aria-invalid": ariaInvalid,
  className,
  defaultOpen,
  autoFocus,
}: DropdownSelectControlProps) {
  const chosen = value ?? "";
  const label = dropdownFaceLabel(options, chosen, showUnlisted);
  const takeFocus = useTakeFocus<HTMLButtonElement>(autoFocus);
  return (
    <Select.Root value={chosen} onValueChange={onValueChange} disabled={disabled} name={name} defaultOpen={defaultOpen}>
      <Select.Trigger
        ref={takeFocus}
        id={id}
        aria-label={ariaLabel}
        aria-invalid={ariaInvalid}
        data-slot="dropdown-select"
        data-size={size}
        style={width ? { width } : undefined}
        className={cn(dropdownFaceClasses, className)}
      >
        <Select.Value data-slot="dropdown-select-value" placeholder={placeholder}>
          {label}
        </Select.Value>
        <Select.Icon asChild>
          <ChevronDownIcon className="size-4 opacity-50" />
        </Select.Icon>
      </Select.Trigger>
      <Select.Portal>
        <Select.Content
          data-slot="dropdown-select-content"
          position="popper"
          sideOffset={4}
          className={cn(
            "relative z-50 max-h-(--radix-select-content-available-height) min-w-[8rem] origin-(--radix-select-content-transform-origin) overflow-x-hidden overflow-y-auto rounded-md border bg-popover text-popover-foreground shadow-md",
            "data-[state=closed]:animate-out data-[state=closed]:fade-out-0 data-[state=closed]:zoom-out-95 data-[state=open]:animate-in data-[state=open]:fade-in-0 data-[state=open]:zoom-in-95",
            "data-[side=bottom]:translate-y-1 data-[side=bottom]:slide-in-from-top-2 data-[side=top]:-translate-y-1 data-[side=top]:slide-in-from-bottom-2",
          )}
        >
          <Select.ScrollUpButton className="flex cursor-default items-center justify-center py-1">
            <ChevronUpIcon className="size-4" />
          </Select.ScrollUpButton>
          <Select.Viewport className="h-(--radix-select-trigger-height) w-full min-w-(--radix-select-trigger-width) scroll-my-1 p-1">
            {options.map((option) => (
              <Select.Item
                key={option.value}
                value={option.value}
                data-slot="dropdown-select-item"
                className={cn(
                  "relative flex w-full cursor-default items-center gap-2 rounded-sm py-1.5 pr-8 pl-2 text-sm outline-hidden select-none",
                  "focus:bg-accent focus:text-accent-foreground data-[highlighted]:bg-accent data-[highlighted]:text-accent-foreground",
                  "data-[disabled]:pointer-events-none data-[disabled]:opacity-50",
                )}
              >
                <span className="absolute right-2 flex size-3.5 items-center justify-center">
                  <Select.ItemIndicator>
                    <CheckIcon className="size-4" />
                  </Select.ItemIndicator>
                </span>
                <Select.ItemText>{option.label}</Select.ItemText>
              </Select.Item>
            ))}
          </Select.Viewport>
          <Select.ScrollDownButton className="flex cursor-default items-center justify-center py-1">
            <ChevronDownIcon className="size-4" />
          </Select.ScrollDownButton>
        </Select.Content>
      </Select.Portal>
    </Select.Root>
  );
}
