import { Link } from "react-router";
import { PlusIcon } from "lucide-react";
import { Button, Tooltip } from "@ui/elements";
import { useSessionStore } from "@ui/state/session";
import { t } from "@ui/texts";
import { UserMenu } from "./UserMenu";

/** Logo and title on the left; new-recipe button and user menu, or the sign-in button, on the right. */
export function HeaderBar() {
  const user = useSessionStore((s) => s.user);
  return (
    <header className="sticky top-0 z-40 w-full border-b border-border bg-white">
      <div data-testid="header-column" className="container mx-auto flex h-14 items-center justify-between px-4">
        <Link to="/" className="flex items-center gap-2">
          <img src="/logo-compact.png" alt={t("tabs.appTitle")} className="h-8 w-auto" />
          <span data-testid="product-title" className="text-lg font-semibold">
            {t("tabs.appTitle")}
          </span>
        </Link>
        <div className="flex items-center gap-3">
          {user ? (
            <>
              <Tooltip content="Cmd/Ctrl+N">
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
