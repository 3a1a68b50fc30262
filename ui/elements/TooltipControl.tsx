import { useRef, useState, type ReactNode } from "react";
import { Tooltip as TooltipPrimitive } from "radix-ui";
import { cn } from "@ui/theme/cn";
import { useTakeFocus } from "./deferred";

export type TooltipControlProps = {
  content: ReactNode;
  children: ReactNode;
  side: "top" | "right" | "bottom" | "left";
  className?: string;
  delayDuration: number;
  /**
   * Shown as it is drawn; `autoFocus`: the child takes the focus (it
   * replaces one that had it), which opens the tooltip only when it is to be
   * shown (a press that focused the child leaves it closed).
   */
  defaultOpen?: boolean;
  autoFocus?: boolean;
};

/** The tooltip itself (Radix Tooltip) around its one focusable child. */
export function TooltipControl({ content, children, side, className, delayDuration, defaultOpen, autoFocus }: TooltipControlProps) {
  const takeFocus = useTakeFocus<HTMLButtonElement>(autoFocus);
  const [open, setOpen] = useState(Boolean(defaultOpen));
  const quietFocus = useRef(Boolean(autoFocus && !defaultOpen));
  const onOpenChange = (next: boolean) => {
    const quiet = quietFocus.current;
    quietFocus.current = false;
    if (!(quiet && next)) setOpen(next);
  };
  return (
    <TooltipPrimitive.Provider delayDuration={delayDuration}>
      <TooltipPrimitive.Root open={open} onOpenChange={onOpenChange}>
        <TooltipPrimitive.Trigger asChild ref={takeFocus}>
          {children}
        </TooltipPrimitive.Trigger>
        <TooltipPrimitive.Portal>
          <TooltipPrimitive.Content
            data-slot="tooltip"
            side={side}
            sideOffset={4}
            className={cn(
              "z-50 w-fit origin-(--radix-tooltip-content-transform-origin) rounded-md bg-foreground px-3 py-1.5 text-xs text-balance text-background",
              "animate-in fade-in-0 zoom-in-95 data-[state=closed]:animate-out data-[state=closed]:fade-out-0 data-[state=closed]:zoom-out-95",
              className,
            )}
          >
            {content}
            <TooltipPrimitive.Arrow className="z-50 size-2.5 translate-y-[calc(-50%_-_2px)] rotate-45 rounded-[2px] bg-foreground fill-foreground" />
          </TooltipPrimitive.Content>
        </TooltipPrimitive.Portal>
      </TooltipPrimitive.Root>
    </TooltipPrimitive.Provider>
  );
}
