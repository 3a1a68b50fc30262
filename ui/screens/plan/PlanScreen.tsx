import { useDeferredValue, useEffect, useMemo, useState } from "react";
import { flushSync } from "react-dom";
import { BookOpenIcon, PrinterIcon } from "lucide-react";
import { toast } from "sonner";
import type { Id } from "@ui/backend/records";
import { Button } from "@ui/elements";
import { tickKey, usePlanStore } from "@ui/state/plan";
import { t } from "@ui/texts";
import "@ui/texts/plan";
import { inCamp } from "./camp";
import { CampDayList, CampDaysCard } from "./CampDays";
import { ParticipantsCard } from "./ParticipantsCard";
import { planAllergens } from "./plan-allergens";
import { createPlanLists, listKeys } from "./plan-lists";
import { PlannedRecipeList } from "./PlannedRecipeList";
import { PlanPrintout, type PrintMode } from "./PlanPrintout";
import { ShoppingLists } from "./ShoppingLists";
import { usePlanData } from "./use-plan-data";

const ROUTE = "/plan";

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

async function copyList(text: string) {
  try {
    await copyText(text);
    toast.success(t("plan.copied"));
  } catch {
    toast.error(t("plan.copyFailed"));
  }
}

const onCopy = (text: string) => void copyList(text);

/**
 * The cooking plan of a camp: the planned recipes, the participants, the
 * days with their meals and the dishes' portions, and a shopping list for
 * each shopping day with lines to tick off and own items; copying a list
 * as text, printing the lists with the recipes, and printing the camp
 * handbook. The plan itself is kept by the plan store; the recipes are this
 * screen's own copies (`usePlanData`). Offline, the recipes the offline copy
 * lacks stay planned and are named as missing from the shopping lists.
 */
export function PlanScreen() {
  const plan = usePlanStore();
  const { recipes, unavailable, status, retry } = usePlanData();
  // The printout is drawn only while printing: its recipes would cost every change on the screen.
  const [printMode, setPrintMode] = useState<PrintMode | null>(null);
  const { entries, ticked } = plan;

  // One per screen, so that a shopping day whose dishes did not change keeps its list.
  const listsOf = useMemo(() => createPlanLists(), []);
  const { meals, days, lists } = useMemo(
    () => listsOf(plan, recipes),
    // The plan's parts the lists are made of; ticks and operations are not among them.
    [listsOf, recipes, plan.entries, plan.groups, plan.days, plan.snacks, plan.meals, plan.shoppingDays, plan.ownItems],
  );

  const titles = useMemo(
    () => new Map<Id, string>(entries.map((entry) => [entry.recipeId, recipes.get(entry.recipeId)?.title ?? entry.title])),
    [entries, recipes],
  );
  // From the names alone, so that a change of a group's count leaves the days that did not change as they are.
  const names = plan.groups.map((group, i) => [group.id, group.name || t("camp.nameOf", { number: i + 1 })] as const);
  const namesKey = JSON.stringify(names);
  const groupNames = useMemo(() => new Map(names), [namesKey]);
  // The days follow the lists in a render of their own, so that a change of
  // eaters paints every list within the frame; most days are out of sight.
  // All they show is deferred together, so that no day mixes old dishes with new titles.
  const { startDate, shoppingDays } = plan;
  const dayList = useMemo(
    () => ({ days, startDate, shoppingDays, entries, titles, groupNames }),
    [days, startDate, shoppingDays, entries, titles, groupNames],
  );
  const shownDays = useDeferredValue(dayList);
  // From the placements alone, so that a change of portions leaves the recipe list as it is.
  const mealCounts = useMemo(() => {
    const counts = new Map<Id, number>();
    for (const meal of plan.meals) {
      if (!inCamp(meal, plan)) continue;
      for (const dish of meal.dishes) counts.set(dish.recipeId, (counts.get(dish.recipeId) ?? 0) + 1);
    }
    return counts;
  }, [plan.meals, plan.days, plan.snacks]);
  const allergens = useMemo(() => planAllergens(entries.flatMap((entry) => recipes.get(entry.recipeId) ?? [])), [entries, recipes]);

  const read = entries.filter((entry) => recipes.has(entry.recipeId)).length;
  const missing = useMemo(() => entries.flatMap((entry) => unavailable.get(entry.recipeId) ?? []), [entries, unavailable]);
  // The lists are shown once every planned recipe is either read or known to be
  // out of reach; they are complete (for ticks and printing) when all are read.
  const listed = status === "loaded" && read + missing.length === entries.length;
  const complete = listed && missing.length === 0;
  // Ticks of lines that left the lists (their recipe was removed) go with them;
  // those of shopping days beyond the last day stay, for a camp made longer again.
  useEffect(() => {
    if (!complete) return;
    const store = usePlanStore.getState();
    const shown = new Set(lists.map((list) => tickKey(list.period.day, "")));
    const elsewhere = store.ticked.filter((key) => !shown.has(key.slice(0, key.indexOf("|") + 1)));
    store.keepTicks([...listKeys(lists, tickKey), ...elsewhere]);
  }, [complete, lists]);

  // Printing from the menu prints the lists with the recipes; the buttons choose.
  useEffect(() => {
    const before = () => flushSync(() => setPrintMode((mode) => mode ?? "lists"));
    const after = () => setPrintMode(null);
    window.addEventListener("beforeprint", before);
    window.addEventListener("afterprint", after);
    return () => {
      window.removeEventListener("beforeprint", before);
      window.removeEventListener("afterprint", after);
    };
  }, []);
  const print = (mode: PrintMode) => {
    // The printout is drawn for its mode before the page is handed to printing.
    flushSync(() => setPrintMode(mode));
    window.print();
  };

  return (
    <div data-route={ROUTE} data-testid="plan" data-status={status} className="mx-auto flex w-full max-w-4xl flex-col gap-6 print:block">
      <div className="flex flex-wrap items-center justify-between gap-4 print:hidden">
        <h1 className="text-2xl font-bold">{t("plan.title")}</h1>
        {entries.length > 0 && (
          <div className="flex flex-wrap gap-2">
            <Button variant="outline" data-testid="print-plan" data-print disabled={!complete} onClick={() => print("lists")}>
              <PrinterIcon />
              {t("plan.print")}
            </Button>
            <Button variant="outline" data-testid="print-handbook" data-print disabled={!complete} onClick={() => print("handbook")}>
              <BookOpenIcon />
              {t("camp.handbook")}
            </Button>
          </div>
        )}
      </div>

      {entries.length === 0 ? (
        <div data-testid="plan-empty" className="py-12 text-center print:hidden">
          <p className="text-muted-foreground">{t("plan.empty")}</p>
          <p className="mt-1 text-sm text-muted-foreground">{t("plan.emptyHint")}</p>
        </div>
      ) : (
        <>
          <PlannedRecipeList entries={entries} recipes={recipes} unavailable={unavailable} mealCounts={mealCounts} />
          <ParticipantsCard groups={plan.groups} />
          <CampDaysCard startDate={plan.startDate} days={plan.days} snacks={plan.snacks} />
          <CampDayList {...shownDays} />

          {status === "loading" && <p className="py-6 text-center text-muted-foreground">{`${t("common.loading")}...`}</p>}
          {status === "failed" && (
            <div data-testid="plan-load-failed" className="flex flex-col items-center gap-3 py-6 text-center print:hidden">
              <p className="text-muted-foreground">{t("plan.loadFailed")}</p>
              <Button variant="outline" onClick={retry}>
                {t("plan.retry")}
              </Button>
            </div>
          )}
          {listed && (
            <>
              <ShoppingLists
                lists={lists}
                startDate={plan.startDate}
                ticked={ticked}
                missing={missing}
                allergens={allergens}
                onCopy={onCopy}
              />
              {printMode && (
                <PlanPrintout
                  mode={printMode}
                  lists={lists}
                  meals={meals}
                  startDate={plan.startDate}
                  days={plan.days}
                  snacks={plan.snacks}
                  entries={entries}
                  recipes={recipes}
                  allergens={allergens}
                />
              )}
            </>
          )}
        </>
      )}
    </div>
  );
}
