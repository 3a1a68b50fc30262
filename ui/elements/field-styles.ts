// Looks shared by the fields.

/** Focus ring and invalid mark: one-line, multi-line and the drop-down's face. */
export const fieldFocusClasses =
  "outline-none focus-visible:border-ring focus-visible:ring-[3px] focus-visible:ring-ring/50 " +
  "aria-invalid:border-destructive aria-invalid:ring-destructive/20 dark:aria-invalid:ring-destructive/40";

/** Placeholder, selection and disabled look of the two text fields. */
export const fieldTextClasses =
  "placeholder:text-muted-foreground selection:bg-primary selection:text-primary-foreground " +
  "disabled:pointer-events-none disabled:cursor-not-allowed disabled:opacity-50";
