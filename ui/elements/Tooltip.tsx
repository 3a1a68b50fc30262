import { createContext, useContext, useEffect, useRef, useState, type ReactNode } from "react";
import { Slot } from "radix-ui";
import { deferredPart, useDeferredPart } from "./deferred";

// The tooltip's pop-up and its placement come in a module of their own,
// loaded when the pointer or the focus first comes to the child.
const control = deferredPart(() => import("./TooltipControl").then((m) => m.TooltipControl));

const Delay = createContext(0);

/** Tooltip timing for everything inside: tooltips open without delay. */
export function TooltipProvider({ delayDuration = 0, children }: { delayDuration?: number; children: ReactNode }) {
  return <Delay.Provider value={delayDuration}>{children}</Delay.Provider>;
}

export type TooltipProps = {
  /** The tooltip's text. */
  content: ReactNode;
  /** The single focusable element the tooltip describes. */
  children: ReactNode;
  side?: "top" | "right" | "bottom" | "left";
  className?: string;
};

/**
 * A short hint shown at once while the pointer is over, or focus is on, the
 * child. Until the pointer or the focus first comes, the child is drawn
 * alone; then the tooltip's module is loaded and the child is drawn again
 * inside it (taking the focus over), never between a press and its click.
 */
export function Tooltip({ content, children, side = "bottom", className }: TooltipProps) {
  const delayDuration = useContext(Delay);
  const { ready, ask, withdraw } = useDeferredPart(control);
  const [pressed, setPressed] = useState(false);
  // A press focuses the child without showing the tooltip.
  const pressing = useRef(false);
  useEffect(() => {
    if (!pressed) return;
    // The click follows the release in the same task; the child is
    // replaced only after it.
    let timer: ReturnType<typeof setTimeout> | undefined;
    const release = () => {
      pressing.current = false;
      timer = setTimeout(() => setPressed(false));
    };
    window.addEventListener("pointerup", release, { capture: true, once: true });
    window.addEventListener("pointercancel", release, { capture: true, once: true });
    return () => {
      window.removeEventListener("pointerup", release, { capture: true });
      window.removeEventListener("pointercancel", release, { capture: true });
      clearTimeout(timer);
    };
  }, [pressed]);

  if (ready && !pressed) {
    const Control = ready.part;
    return (
      <Control
        content={content}
        side={side}
        className={className}
        delayDuration={delayDuration}
        defaultOpen={ready.wish.open}
        autoFocus={ready.wish.focus}
      >
        {children}
      </Control>
    );
  }
  return (
    <Slot.Root
      onPointerEnter={() => ask({ open: true })}
      onPointerLeave={() => withdraw({ open: false })}
      onPointerDown={() => {
        pressing.current = true;
        setPressed(true);
        withdraw({ open: false });
      }}
      onFocus={() => ask(pressing.current ? { focus: true } : { open: true, focus: true })}
      onBlur={() => withdraw({ open: false, focus: false })}
    >
      {children}
    </Slot.Root>
  );
}
