import { useState, type ChangeEvent, type ReactNode } from "react";
import { Label, TextField, type TextFieldProps } from "@ui/elements";

/** A label above what it names, 0.5rem apart. */
export function FieldRow({ htmlFor, label, children }: { htmlFor?: string; label: string; children: ReactNode }) {
  return (
    <div className="flex flex-col gap-2">
      <Label htmlFor={htmlFor}>{label}</Label>
      {children}
    </div>
  );
}

/**
 * A one-line field with its label above it; `id` ties the two together. A
 * `hint` stands under the field from the start and describes it.
 */
export function LabeledField({ id, label, hint, ...input }: TextFieldProps & { id: string; label: string; hint?: string }) {
  const hintId = `${id}-hint`;
  return (
    <FieldRow htmlFor={id} label={label}>
      <TextField id={id} aria-describedby={hint === undefined ? undefined : hintId} {...input} />
      {hint !== undefined && (
        <p id={hintId} data-slot="field-hint" className="text-sm text-muted-foreground">
          {hint}
        </p>
      )}
    </FieldRow>
  );
}

/**
 * The texts of a form's one-line fields, by field id. `bind(id, type)` gives
 * a field its id, type, value and change handler.
 */
export function useTextFields<Id extends string>(initial: Record<Id, string>) {
  const [values, setValues] = useState(initial);
  const bind = (id: Id, type = "text") => ({
    id,
    type,
    value: values[id],
    onChange: (event: ChangeEvent<HTMLInputElement>) => {
      const value = event.target.value;
      setValues((current) => ({ ...current, [id]: value }));
    },
  });
  return { values, bind, reset: () => setValues(initial) };
}
