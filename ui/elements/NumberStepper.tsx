import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { MinusIcon, PlusIcon } from "lucide-react";
import { cn } from "@ui/theme/cn";
import { t } from "@ui/texts";
import { Button } from "./Button";
import { fieldFocusClasses } from "./field-styles";

export type NumberStepperProps = {
  value: number;
  onChange: (value: number) => void;
  /** The lowest value; the minus button stops there. No upper bound. */
  min?: number;
  /** Names the control for assistive technology ("Portionen"). */
  label: string;
  className?: string;
};

/**
 * Reads typed text as a whole number the way the stepper takes it: base 10
 * from the start, leading blanks and a sign allowed, the first other
 * character ends it. Null when no digit comes first.
 */
export function readWholeNumber(text: string): number | null {
  const n = Number.parseInt(text, 10);
  return Number.isNaN(n) ? null : n;
}

/**
 * Minus, the value and plus in one row. Pressing the value, or typing a
 * digit while it has the focus, opens a field for typing the number; Enter
 * or leaving the field takes it when it is at or above `min`, Escape puts the
 * present value back.
 */
export function NumberStepper({ value, onChange, min = 1, label, className }: NumberStepperProps) {
  const [entry, setEntry] = useState<string | null>(null);
  const field = useRef<HTMLInputElement>(null);
  const valueButton = useRef<HTMLButtonElement>(null);
  // Enter and Escape end the entry before the field loses the focus; the
  // blur that follows must not read the text a second time.
  const ended = useRef(false);
  // Set when the entry was opened by pressing the value (its text is then
  // selected, so typing replaces it) or ended by a key (the focus goes back
  // to the value).
  const selectAll = useRef(false);
  const refocus = useRef(false);

  useEffect(() => {
    if (entry !== null) {
      const input = field.current;
      if (input && document.activeElement !== input) {
        input.focus();
        if (selectAll.current) input.select();
        else input.setSelectionRange(input.value.length, input.value.length);
      }
    } else if (refocus.current) {
      refocus.current = false;
      valueButton.current?.focus();
    }
  }, [entry]);

  const startEntry = (text: string, select: boolean) => {
    ended.current = false;
    selectAll.current = select;
    setEntry(text);
  };

  const finishEntry = (text: string, byKey: boolean) => {
    if (ended.current) return;
    ended.current = true;
    refocus.current = byKey;
    const n = readWholeNumber(text);
    if (n !== null && n >= min) onChange(n);
    setEntry(null);
  };

  const cancelEntry = () => {
    ended.current = true;
    refocus.current = true;
    setEntry(null);
  };

  const onFieldKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") {
      // Ends the entry only; it does not submit a surrounding form.
      event.preventDefault();
      finishEntry(event.currentTarget.value, true);
    } else if (event.key === "Escape") {
      // Left to bubble: a screen that goes back on Escape does so too.
      cancelEntry();
    }
  };

  const onValueKey = (event: KeyboardEvent<HTMLButtonElement>) => {
    if (/^[0-9]$/.test(event.key) && !event.ctrlKey && !event.metaKey && !event.altKey) {
      event.preventDefault();
      startEntry(event.key, false);
    }
  };

  const box = "h-8 w-14";
  return (
    <div data-slot="number-stepper" className={cn("flex items-center gap-2", className)}>
      <Button
        variant="outline"
        size="icon"
        className="size-8"
        aria-label={t("components.numberStepper.decrease", { label })}
        disabled={value <= min}
        onClick={() => onChange(Math.max(min, value - 1))}
      >
        <MinusIcon />
      </Button>
      {entry === null ? (
        <button
          ref={valueButton}
          type="button"
          data-slot="number-stepper-value"
          className={cn(box, "rounded-md border bg-background text-center font-semibold tabular-nums", fieldFocusClasses)}
          aria-label={t("components.numberStepper.edit", { label, value })}
          onClick={() => startEntry(String(value), true)}
          onKeyDown={onValueKey}
        >
          {value}
        </button>
      ) : (
        <input
          ref={field}
          type="text"
          inputMode="numeric"
          data-slot="number-stepper-entry"
          className={cn(box, "rounded-md border bg-background px-1 text-center font-semibold tabular-nums", fieldFocusClasses)}
          aria-label={label}
          value={entry}
          onChange={(e) => setEntry(e.target.value)}
          onKeyDown={onFieldKey}
          onBlur={(e) => finishEntry(e.currentTarget.value, false)}
        />
      )}
      <Button
        variant="outline"
        size="icon"
        className="size-8"
        aria-label={t("components.numberStepper.increase", { label })}
        onClick={() => onChange(value + 1)}
      >
        <PlusIcon />
      </Button>
    </div>
  );
}
