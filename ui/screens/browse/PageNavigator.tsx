import type { ReactNode } from "react";
import { ChevronLeftIcon, ChevronRightIcon, MoreHorizontalIcon } from "lucide-react";
import { Button } from "@ui/elements";
import { cn } from "@ui/theme/cn";
import { t } from "@ui/texts";
import { pageNumbers } from "./page-numbers";

export type PageNavigatorProps = {
  pages: number;
  /** The page shown, from 1 to `pages`. */
  current: number;
  onChange: (page: number) => void;
};

/** Previous, the page numbers with gaps, next. */
export function PageNavigator({ pages, current, onChange }: PageNavigatorProps) {
  return (
    <nav role="navigation" aria-label="pagination" className="mx-auto flex w-full justify-center">
      <ul className="flex flex-row items-center gap-1">
        <li>
          <StepButton
            testId="page-previous"
            disabled={current <= 1}
            onClick={() => onChange(Math.max(1, current - 1))}
          >
            <ChevronLeftIcon />
            <span className={STEP_LABEL}>{t("components.pagination.previous")}</span>
          </StepButton>
        </li>
        {pageNumbers(pages, current).map((item, index) =>
          item === "ellipsis" ? (
            <li key={`gap-${index}`}>
              <span data-testid="page-gap" className="flex size-9 items-center justify-center">
                <MoreHorizontalIcon aria-hidden className="size-4" />
                <span className="sr-only">{t("components.pagination.morePages")}</span>
              </span>
            </li>
          ) : (
            <li key={item}>
              <Button
                variant={item === current ? "white" : "ghost"}
                size="icon"
                aria-current={item === current ? "page" : undefined}
                onClick={() => onChange(item)}
              >
                {item}
              </Button>
            </li>
          ),
        )}
        <li>
          <StepButton
            testId="page-next"
            disabled={current >= pages}
            onClick={() => onChange(Math.min(pages, current + 1))}
          >
            <span className={STEP_LABEL}>{t("components.pagination.next")}</span>
            <ChevronRightIcon />
          </StepButton>
        </li>
      </ul>
    </nav>
  );
}

// The word names the button; a narrow window shows only the arrow.
const STEP_LABEL = "sr-only sm:not-sr-only";

/**
 * Previous or next. At the end of the pages it stays in place, half
 * transparent, out of the pointer's and the keyboard's reach and marked
 * disabled for assistive technology.
 */
function StepButton({ testId, disabled, onClick, children }: { testId: string; disabled: boolean; onClick: () => void; children: ReactNode }) {
  return (
    <Button
      variant="ghost"
      data-testid={testId}
      aria-disabled={disabled || undefined}
      tabIndex={disabled ? -1 : undefined}
      onClick={disabled ? undefined : onClick}
      className={cn("gap-1 px-2.5", disabled && "pointer-events-none opacity-50")}
    >
      {children}
    </Button>
  );
}
