import type { ComponentProps } from "react";
import { cn } from "@ui/theme/cn";
import { fieldFocusClasses, fieldTextClasses } from "./field-styles";

export type TextFieldProps = ComponentProps<"input">;

/** One-line input; `type` passes through (text, email, password, file, ...). */
export function TextField({ className, type = "text", ...props }: TextFieldProps) {
  return (
    <input
      type={type}
      data-slot="text-field"
      className={cn(
        "h-9 w-full min-w-0 rounded-md border border-input bg-transparent px-3 py-1 text-base shadow-xs transition-[color,box-shadow] md:text-sm dark:bg-input/30",
        "file:inline-flex file:h-7 file:border-0 file:bg-transparent file:text-sm file:font-medium file:text-foreground",
        fieldTextClasses,
        fieldFocusClasses,
        className,
      )}
      {...props}
    />
  );
}
