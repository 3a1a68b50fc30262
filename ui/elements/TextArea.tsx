import type { ComponentProps } from "react";
import { cn } from "@ui/theme/cn";
import { fieldFocusClasses, fieldTextClasses } from "./field-styles";

export type TextAreaProps = ComponentProps<"textarea">;

/** Multi-line input; its height comes from `rows` or the caller's classes. */
export function TextArea({ className, ...props }: TextAreaProps) {
  return (
    <textarea
      data-slot="text-area"
      className={cn(
        "w-full min-w-0 rounded-md border border-input bg-background px-3 py-2 text-sm transition-[color,box-shadow] dark:bg-input/30",
        fieldTextClasses,
        fieldFocusClasses,
        className,
      )}
      {...props}
    />
  );
}
