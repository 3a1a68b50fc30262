import type { ComponentProps, ReactNode } from "react";
import { cn } from "@ui/theme/cn";
import { chipVariants } from "./Chip";

export type BadgeVariant = "default" | "secondary" | "outline" | "destructive";

export type BadgeProps = Omit<ComponentProps<"span">, "children"> & {
  variant?: BadgeVariant;
  /** Optional icon before the text. */
  icon?: ReactNode;
  children?: ReactNode;
};

/** Small pill label that never wraps. */
export function Badge({ className, variant = "default", icon, children, ...props }: BadgeProps) {
  return (
    <span
      data-slot="badge"
      data-variant={variant}
      className={cn(chipVariants({ variant }), className)}
      {...props}
    >
      {icon}
      {children}
    </span>
  );
}
