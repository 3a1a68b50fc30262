import type { ComponentProps } from "react";
import { Slot } from "radix-ui";
import { cva, type VariantProps } from "class-variance-authority";
import { cn } from "@ui/theme/cn";

export const chipVariants = cva(
  [
    "inline-flex w-fit shrink-0 items-center justify-center gap-1 overflow-hidden whitespace-nowrap",
    "rounded-full border border-transparent px-2 py-0.5 text-xs font-medium transition-[color,box-shadow]",
    "[&>svg]:pointer-events-none [&>svg]:size-3",
    "outline-none focus-visible:border-ring focus-visible:ring-[3px] focus-visible:ring-ring/50",
    "aria-invalid:border-destructive aria-invalid:ring-destructive/20 dark:aria-invalid:ring-destructive/40",
    "disabled:pointer-events-none disabled:opacity-50",
  ],
  {
    variants: {
      variant: {
        default: "bg-selection text-selection-foreground [a&,button&]:hover:bg-selection/90",
        secondary: "bg-secondary text-secondary-foreground [a&,button&]:hover:bg-secondary/90",
        destructive:
          "bg-destructive text-white focus-visible:ring-destructive/20 dark:bg-destructive/60 dark:focus-visible:ring-destructive/40 [a&,button&]:hover:bg-destructive/90",
        outline:
          "border-border text-foreground [a&,button&]:hover:bg-accent [a&,button&]:hover:text-accent-foreground",
        ghost: "[a&,button&]:hover:bg-accent [a&,button&]:hover:text-accent-foreground",
        link: "text-link underline-offset-4 [a&,button&]:hover:underline",
      },
    },
    defaultVariants: { variant: "default" },
  },
);

export type ChipVariant = NonNullable<VariantProps<typeof chipVariants>["variant"]>;

export type ChipProps = ComponentProps<"span"> &
  VariantProps<typeof chipVariants> & {
    /** Draw the pill onto the single child, e.g. a button of a filter row. */
    asChild?: boolean;
  };

/** Round pill label; as a button (asChild) it serves as a filter or tag chip. */
export function Chip({ className, variant, asChild = false, ...props }: ChipProps) {
  const Comp = asChild ? Slot.Root : "span";
  return (
    <Comp
      data-slot="chip"
      data-variant={variant ?? "default"}
      className={cn(chipVariants({ variant }), className)}
      {...props}
    />
  );
}
