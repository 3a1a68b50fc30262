import { Link } from "react-router";
import { NotebookTextIcon, PlusIcon } from "lucide-react";
import { Button, Tooltip } from "@ui/elements";
import { usePlanCount } from "@ui/state/plan-count";
import { useSessionStore } from "@ui/state/session";
import { t } from "@ui/texts";
import { logoImage } from "@ui/theme/logos";
import { UserMenu } from "./UserMenu";

/**
 * Logo and title on the left; on the right the cooking plan with the number
 * of planned recipes, then the new-recipe button and user menu, or the
 * sign-in button. Nothing of it is printed.
 */
export function HeaderBar() {
  const user = useSessionStore((s) => s.user);
  return (
    <header className="sticky top-0 z-40 w-full border-b border-border bg-white print:hidden">
      <div data-testid="header-column" className="container mx-auto flex h-14 items-center justify-between px-4">
        <Link to="/" className="flex items-center gap-2">
          {/* The title beside it names the link. */}
          <img {...logoImage("compact", 32)} alt="" className="h-8 w-auto" />
          <span data-testid="product-title" className="text-lg font-semibold">
            {t("tabs.appTitle")}
          </span>
        </Link>
        <div className="flex items-center gap-3">
          <PlanLink />
          {user ? (
            <>
              <Tooltip content={newShortcut()}>
                <Button asChild size="small">
                  <Link to="/recipes/new" data-testid="new-recipe-button">
                    <PlusIcon className="size-4" />
                    {t("tabs.new")}
                  </Link>
                </Button>
              </Tooltip>
              <UserMenu />
            </>
          ) : (
            <Button asChild size="small">
              <Link to="/login" data-testid="sign-in-button">
                {t("auth.required.login")}
              </Link>
            </Button>
          )}
        </div>
      </div>
    </header>
  );
}

/** The new-recipe shortcut as the platform writes it: "⌘N" on macOS, "Strg+N" elsewhere. */
export function newShortcut(platform = navigator.platform) {
  return platform.startsWith("Mac") ? t("tabs.newShortcutMac") : t("tabs.newShortcut");
}

/**
 * The way to the cooking plan, with the number of planned recipes once there
 * are any. Its name is what it shows, with the number and its word in hidden
 * text where they are not shown ("Kochplan, 2 Rezepte").
 */
function PlanLink() {
  const count = usePlanCount((s) => s.count);
  const label = count === 1 ? t("plan.headerLabelSingular") : t("plan.headerLabelPlural", { count });
  const [before, after] = label.slice(t("plan.title").length).split(String(count)).map((part) => part.trim());
  // The blanks between the parts are text of their own: the row lays out no blank text.
  return (
    <Button asChild variant="ghost" size="small">
      <Link to="/plan" data-testid="plan-link" data-count={count}>
        <NotebookTextIcon className="size-4" />
        {t("plan.title")}
        <span className="sr-only">{before}</span>{" "}
        {count > 0 ? (
          <span
            data-testid="plan-count"
            className="min-w-5 rounded-full bg-foreground px-1.5 text-center text-xs leading-5 font-semibold text-background tabular-nums"
          >
            {count}
          </span>
        ) : (
          <span className="sr-only">{count}</span>
        )}{" "}
        <span className="sr-only">{after}</span>
      </Link>
    </Button>
  );
}
