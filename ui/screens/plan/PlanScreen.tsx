import { useEffect, useId, useMemo, useState } from "react";
import { Link } from "react-router";
import { ClipboardCopyIcon, PrinterIcon, RotateCcwIcon, Trash2Icon } from "lucide-react";
import { toast } from "sonner";
import type { Id } from "@ui/backend/records";
import { Button, Card, Checkbox, NumberStepper } from "@ui/elements";
import {
  useConnectionStore,
  usePlanStore,
  useReadOnReconnect,
  useRecipePhoto,
  type PlanEntry,
  type PlanLoad,
  type RecipeWithRows,
  type UnavailablePlanned,
} from "@ui/state";
import { RecipeContent } from "@ui/recipe/RecipeContent";
import { t } from "@ui/texts";
import { cn } from "@ui/theme/cn";
import { shoppingList, shoppingListText, type ShoppingGroup, type ShoppingLine } from "./shopping-list";

const ROUTE = "/plan";

type Status = "loading" | "loaded" | "failed";

/** Puts text on the clipboard; raises when neither the clipboard interface nor the copy command takes it. */
async function copyText(text: string): Promise<void> {
  try {
    await navigator.clipboard.writeText(text);
    return;
  } catch {
    // Falls back to the copy command on a selected text field.
  }
  const field = document.createElement("textarea");
  field.value = text;
  field.setAttribute("readonly", "");
  field.style.position = "fixed";
  field.style.opacity = "0";
  document.body.append(field);
  field.select();
  const copied = document.execCommand("copy");
  field.remove();
  if (!copied) throw new Error("copy refused");
}

/** One notification for the planned recipes that were deleted meanwhile. */
function announceRemoved(removed: PlanLoad["removed"]) {
  if (removed.length === 0) return;
  const [only] = removed;
  if (removed.length === 1 && only && only.title !== "") toast.info(t("plan.removedSingular", { title: only.title }));
  else toast.info(t("plan.removedPlural", { count: removed.length }));
}

/**
 * The cooking plan: the planned recipes with their servings, one shopping
 * list summed over all of them with lines to tick off, copying the list as
 * text, and printing the list followed by each recipe. The plan itself is
 * kept by the plan store; the recipes are this screen's own copies, loaded
 * when it opens, and quietly again when a lost connection comes back.
 * Offline, the recipes the offline copy lacks stay planned and are named as
 * missing from the shopping list.
 */
export function PlanScreen() {
  const entries = usePlanStore((s) => s.entries);
  const ticked = usePlanStore((s) => s.ticked);
  const [recipes, setRecipes] = useState<ReadonlyMap<Id, RecipeWithRows>>(new Map());
  const [unavailable, setUnavailable] = useState<ReadonlyMap<Id, UnavailablePlanned>>(new Map());
  const [status, setStatus] = useState<Status>("loading");
  // A quiet attempt keeps what is shown until its answer is in, and keeps it when it fails.
  const [attempt, setAttempt] = useState({ count: 0, quiet: false });

  useReadOnReconnect(useConnectionStore, () => setAttempt((a) => ({ count: a.count + 1, quiet: true })), []);

  useEffect(() => {
    // An answer for a screen that has closed, or been asked again, is dropped.
    let current = true;
    if (!attempt.quiet) setStatus("loading");
    usePlanStore
      .getState()
      .loadRecipes()
      .then(
        ({ recipes: loaded, removed, unavailable: missing }) => {
          if (!current) return;
          setRecipes(new Map(loaded.map((recipe) => [recipe.id, recipe])));
          setUnavailable(new Map(missing.map((recipe) => [recipe.recipeId, recipe])));
          setStatus("loaded");
          announceRemoved(removed);
        },
        () => {
          if (current && !attempt.quiet) setStatus("failed");
        },
      );
    return () => {
      current = false;
    };
  }, [attempt]);

  const planned = useMemo(
    () =>
      entries.flatMap((entry) => {
        const recipe = recipes.get(entry.recipeId);
        return recipe ? [{ entry, recipe }] : [];
      }),
    [entries, recipes],
  );
  const groups = useMemo(
    () =>
      shoppingList(
        planned.map(({ entry, recipe }) => ({
          title: recipe.title,
          recipeServings: recipe.servings,
          servings: entry.servings,
          ingredients: recipe.ingredients,
        })),
      ),
    [planned],
  );

  const missing = useMemo(
    () => entries.flatMap((entry) => unavailable.get(entry.recipeId) ?? []),
    [entries, unavailable],
  );
  // The list is shown once every planned recipe is either read or known to be
  // out of reach; it is complete (for ticks and printing) when all are read.
  const listed = status === "loaded" && planned.length + missing.length === entries.length;
  // Ticks of lines that left the list (their recipe was removed) go with them.
  const complete = listed && missing.length === 0;
  useEffect(() => {
    if (complete) usePlanStore.getState().keepTicks(groups.flatMap((group) => group.lines.map((line) => line.key)));
  }, [complete, groups]);

  const copy = async () => {
    try {
      await copyText(shoppingListText(groups));
      toast.success(t("plan.copied"));
    } catch {
      toast.error(t("plan.copyFailed"));
    }
  };

  return (
    <div data-route={ROUTE} data-testid="plan" data-status={status} className="mx-auto flex w-full max-w-3xl flex-col gap-6 print:block">
      <div className="flex items-center justify-between gap-4 print:hidden">
        <h1 className="text-2xl font-bold">{t("plan.title")}</h1>
        {entries.length > 0 && (
          <Button variant="outline" data-testid="print-plan" data-print disabled={!complete} onClick={() => window.print()}>
            <PrinterIcon />
            {t("plan.print")}
          </Button>
        )}
      </div>

      {entries.length === 0 ? (
        <div data-testid="plan-empty" className="py-12 text-center print:hidden">
          <p className="text-muted-foreground">{t("plan.empty")}</p>
          <p className="mt-1 text-sm text-muted-foreground">{t("plan.emptyHint")}</p>
        </div>
      ) : (
        <>
          <Card className="gap-4 print:hidden">
            <h2 className="px-6 text-lg font-semibold">{t("plan.recipesTitle")}</h2>
            <ul className="flex flex-col divide-y px-6">
              {entries.map((entry) => (
                <PlannedRecipe
                  key={entry.recipeId}
                  entry={entry}
                  recipe={recipes.get(entry.recipeId) ?? unavailable.get(entry.recipeId)}
                  unavailable={!recipes.has(entry.recipeId) && unavailable.has(entry.recipeId)}
                />
              ))}
            </ul>
          </Card>

          {status === "loading" && <p className="py-6 text-center text-muted-foreground">{`${t("common.loading")}...`}</p>}
          {status === "failed" && (
            <div data-testid="plan-load-failed" className="flex flex-col items-center gap-3 py-6 text-center print:hidden">
              <p className="text-muted-foreground">{t("plan.loadFailed")}</p>
              <Button variant="outline" onClick={() => setAttempt((a) => ({ count: a.count + 1, quiet: false }))}>
                {t("plan.retry")}
              </Button>
            </div>
          )}
          {listed && (
            <>
              <ShoppingList groups={groups} ticked={ticked} missing={missing} onCopy={() => void copy()} />
              {/* On paper each recipe follows the list on pages of its own. */}
              <div className="hidden print:block">
                {planned.map(({ entry, recipe }) => (
                  <article key={recipe.id} data-testid="plan-printout" className="flex break-before-page flex-col gap-6">
                    <RecipeContent recipe={recipe} servings={entry.servings} />
                  </article>
                ))}
              </div>
            </>
          )}
        </>
      )}
    </div>
  );
}

/**
 * One planned recipe: thumbnail and title linking to it, its servings, and
 * removing it from the plan. An `unavailable` one (offline, not in the
 * offline copy) says so under its title.
 */
function PlannedRecipe({
  entry,
  recipe,
  unavailable,
}: {
  entry: PlanEntry;
  recipe: Pick<RecipeWithRows, "title" | "image_path"> | undefined;
  unavailable: boolean;
}) {
  const title = recipe?.title ?? entry.title;
  const servingsLabel = t("recipe.detail.servingsLabel");
  const photo = useRecipePhoto(recipe?.image_path ?? null, undefined, "card");
  return (
    <li
      data-testid="planned-recipe"
      data-recipe-id={entry.recipeId}
      data-unavailable={unavailable || undefined}
      className="flex flex-wrap items-center gap-x-4 gap-y-2 py-3"
    >
      <Link to={`/recipes/${entry.recipeId}`} className="flex min-w-0 flex-1 items-center gap-3 rounded-md hover:underline">
        {photo.src ? (
          <img
            data-testid="planned-photo"
            src={photo.src}
            alt=""
            className="aspect-video w-20 shrink-0 rounded-md object-cover"
            onError={photo.broken}
          />
        ) : (
          <span aria-hidden className="aspect-video w-20 shrink-0 rounded-md bg-muted" />
        )}
        <span className="flex min-w-0 flex-col">
          <span data-testid="planned-title" className="truncate font-medium">
            {title}
          </span>
          {unavailable && (
            <span data-testid="planned-unavailable" className="text-sm text-muted-foreground">
              {t("plan.unavailableOffline")}
            </span>
          )}
        </span>
      </Link>
      <div className="flex items-center gap-2">
        <span className="text-sm text-muted-foreground">{servingsLabel}:</span>
        <NumberStepper
          value={entry.servings}
          onChange={(servings) => usePlanStore.getState().setServings(entry.recipeId, servings)}
          min={1}
          label={t("plan.servingsFor", { title })}
        />
        <Button
          variant="ghost"
          size="icon"
          data-testid="remove-planned"
          className="text-destructive hover:bg-destructive/10 hover:text-destructive"
          aria-label={t("plan.remove", { title })}
          onClick={() => usePlanStore.getState().removeRecipe(entry.recipeId)}
        >
          <Trash2Icon />
        </Button>
      </div>
    </li>
  );
}

/**
 * The summed shopping list: lines to tick off, grouped by ingredient, each
 * naming its recipes; and the recipes whose ingredients it lacks because
 * they can't be read offline.
 */
function ShoppingList({
  groups,
  ticked,
  missing,
  onCopy,
}: {
  groups: ShoppingGroup[];
  ticked: readonly string[];
  missing: readonly UnavailablePlanned[];
  onCopy: () => void;
}) {
  return (
    <Card data-testid="shopping-list" className="gap-4 print:border-0 print:py-0 print:shadow-none">
      <div className="flex flex-wrap items-center justify-between gap-2 px-6 print:px-0">
        <h2 className="text-lg font-semibold">{t("plan.shoppingTitle")}</h2>
        <div className="flex flex-wrap gap-2 print:hidden">
          <Button variant="outline" size="small" data-testid="copy-list" disabled={groups.length === 0} onClick={onCopy}>
            <ClipboardCopyIcon />
            {t("plan.copy")}
          </Button>
          <Button
            variant="outline"
            size="small"
            data-testid="reset-ticks"
            disabled={ticked.length === 0}
            onClick={() => usePlanStore.getState().resetTicks()}
          >
            <RotateCcwIcon />
            {t("plan.reset")}
          </Button>
        </div>
      </div>
      {missing.length > 0 && (
        <p data-testid="shopping-incomplete" className="px-6 text-sm text-muted-foreground print:px-0">
          {t("plan.shoppingIncomplete", { recipes: missing.map((recipe) => recipe.title).join(", ") })}
        </p>
      )}
      {groups.length === 0 ? (
        missing.length === 0 && <p className="px-6 text-muted-foreground">{t("plan.shoppingEmpty")}</p>
      ) : (
        <ul className="flex flex-col divide-y px-6 print:px-0">
          {groups.map((group) => (
            <li key={group.lines[0]?.key ?? group.name} data-testid="shopping-group" className="flex flex-col gap-2 py-2 break-inside-avoid">
              {group.lines.map((line) => (
                <ShoppingListLine key={line.key} line={line} ticked={ticked.includes(line.key)} />
              ))}
            </li>
          ))}
        </ul>
      )}
    </Card>
  );
}

function ShoppingListLine({ line, ticked }: { line: ShoppingLine; ticked: boolean }) {
  const id = useId();
  const quantity = [line.amount, line.unit].filter((part) => part !== null && part !== "").join(" ");
  return (
    <div data-testid="shopping-line" data-ticked={ticked} className="flex items-start gap-3">
      <Checkbox
        id={id}
        checked={ticked}
        onCheckedChange={() => usePlanStore.getState().toggleTick(line.key)}
        className="mt-1"
      />
      <div className="flex min-w-0 flex-col">
        <label htmlFor={id} className={cn("cursor-pointer", ticked && "text-muted-foreground line-through")}>
          {quantity !== "" && (
            <>
              <span data-testid="shopping-quantity" className="font-semibold tabular-nums">
                {quantity}
              </span>{" "}
            </>
          )}
          <span data-testid="shopping-name">{line.name}</span>
        </label>
        <span data-testid="shopping-sources" className="text-xs text-muted-foreground">
          {t("plan.sources", { recipes: line.sources.join(", ") })}
        </span>
      </div>
    </div>
  );
}
