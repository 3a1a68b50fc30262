import type { KeyboardEvent, PointerEvent } from "react";
import { useRef } from "react";
import { ChevronDownIcon } from "lucide-react";
import { cn } from "@ui/theme/cn";
import { deferredPart, useDeferredPart } from "./deferred";
import {
  dropdownFaceClasses,
  dropdownFaceLabel,
  dropdownTypeAhead,
  type DropdownOption,
  type DropdownSelectProps,
} from "./dropdown-select-face";

export type { DropdownOption, DropdownSelectProps };

// The list and everything that opens it come in a module of their own.
const control = deferredPart(() => import("./DropdownSelectControl").then((m) => m.DropdownSelectControl));

const OPEN_KEYS = [" ", "Enter", "ArrowUp", "ArrowDown"];

/**
 * Single choice from a short fixed list. Until it is first used, the closed
 * face is drawn here, node for node as the full control draws it; the first
 * press, key or focus loads the control, which takes the face's place (and
 * its focus) and opens if that was asked for.
 */
export function DropdownSelect(props: DropdownSelectProps) {
  const { ready, ask, withdraw, preload } = useDeferredPart(control);
  const pointerType = useRef("");
  if (ready) {
    const Control = ready.part;
    return <Control {...props} defaultOpen={ready.wish.open} autoFocus={ready.wish.focus} />;
  }

  const { options, onValueChange, width } = props;
  const chosen = props.value ?? "";
  const label = dropdownFaceLabel(options, chosen, props.showUnlisted ?? true);

  // A mouse opens the list on press, touch and pen on release; a key of
  // the opening ones opens it; a character chooses the next entry it begins.
  const onPointerDown = (event: PointerEvent<HTMLButtonElement>) => {
    pointerType.current = event.pointerType;
    if (event.pointerType === "mouse" && event.button === 0 && !event.ctrlKey) {
      event.preventDefault();
      ask({ open: true });
    }
  };
  const onKeyDown = (event: KeyboardEvent<HTMLButtonElement>) => {
    if (OPEN_KEYS.includes(event.key)) {
      event.preventDefault();
      ask({ open: true, focus: true });
    } else if (event.key.length === 1 && !event.ctrlKey && !event.altKey && !event.metaKey) {
      const next = dropdownTypeAhead(options, chosen, event.key);
      if (next) onValueChange(next.value);
    }
  };

  return (
    <button
      type="button"
      role="combobox"
      aria-expanded={false}
      aria-autocomplete="none"
      dir="ltr"
      data-state="closed"
      disabled={props.disabled}
      data-disabled={props.disabled ? "" : undefined}
      data-placeholder={chosen === "" ? "" : undefined}
      id={props.id}
      aria-label={props["aria-label"]}
      aria-invalid={props["aria-invalid"]}
      data-slot="dropdown-select"
      data-size={props.size ?? "default"}
      style={width ? { width } : undefined}
      className={cn(dropdownFaceClasses, props.className)}
      onPointerEnter={preload}
      onPointerDown={onPointerDown}
      onClick={() => {
        if (pointerType.current !== "mouse") ask({ open: true });
      }}
      onKeyDown={onKeyDown}
      onFocus={() => ask({ focus: true })}
      onBlur={() => withdraw({ focus: false })}
    >
      <span data-slot="dropdown-select-value" style={{ pointerEvents: "none" }}>
        {label === undefined ? props.placeholder : label}
      </span>
      <ChevronDownIcon aria-hidden className="size-4 opacity-50" />
    </button>
  );
}
