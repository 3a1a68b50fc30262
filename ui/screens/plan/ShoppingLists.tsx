import { memo, useId, useState, type FormEvent } from "react";
import { ClipboardCopyIcon, PlusIcon, RotateCcwIcon, XIcon } from "lucide-react";
import { Button, Card, Checkbox, TextField } from "@ui/elements";
import { allergenNames, type AllergenKey } from "@ui/recipe/allergens";
import { tickKey, usePlanStore, type OwnItem, type UnavailablePlanned } from "@ui/state/plan";
import { t } from "@ui/texts";
import "@ui/texts/plan";
import { cn } from "@ui/theme/cn";
import { dayLabel } from "./camp";
import { ownItemKey, type ShoppingDayList } from "./plan-lists";
import { shoppingListText, type ShoppingLine } from "./shopping-list";

/** "Allergene im Plan: Milch, Eier", or that none are marked. */
export function planAllergensText(allergens: readonly AllergenKey[]): string {
  return allergens.length === 0 ? t("camp.planAllergensNone") : t("camp.planAllergens", { allergens: allergenNames(allergens) });
}

/** A shopping day's list as text: the summed lines, then the own items. */
export function dayListText(list: ShoppingDayList): string {
  return [shoppingListText(list.groups), ...list.own.map((item) => item.name)].filter((part) => part !== "").join("\n");
}

/** The heading of a shopping day's list: "Einkaufsliste" when there is only one, else the day it is bought on. */
export function listTitle(list: ShoppingDayList, startDate: string, only: boolean): string {
  return only ? t("plan.shoppingTitle") : t("camp.shoppingOn", { day: dayLabel(startDate, list.period.day) });
}

/** The days a list buys for: "für Mo., 26.7. bis Mi., 28.7.". */
export function listSpan(list: ShoppingDayList, startDate: string): string {
  const { day, last } = list.period;
  return day === last
    ? t("camp.shoppingForOne", { day: dayLabel(startDate, day) })
    : t("camp.shoppingForSeveral", { from: dayLabel(startDate, day), to: dayLabel(startDate, last) });
}

/**
 * Every shopping day's list, under the line naming the plan's allergens:
 * lines to tick off, grouped by ingredient, each naming its recipes; the
 * day's own items; and the recipes whose ingredients are missing because
 * they can't be read offline.
 */
export function ShoppingLists({
  lists,
  startDate,
  ticked,
  missing,
  allergens,
  onCopy,
}: {
  lists: readonly ShoppingDayList[];
  startDate: string;
  ticked: readonly string[];
  missing: readonly UnavailablePlanned[];
  allergens: readonly AllergenKey[];
  onCopy: (text: string) => void;
}) {
  return (
    <div className="flex flex-col gap-4 print:hidden">
      <p data-testid="plan-allergens" className="text-sm">
        {planAllergensText(allergens)}
      </p>
      {lists.map((list) => (
        <ShoppingDayCard
          key={list.period.day}
          list={list}
          title={listTitle(list, startDate, lists.length === 1)}
          span={lists.length === 1 ? null : listSpan(list, startDate)}
          ticked={ticked}
          missing={missing}
          onCopy={onCopy}
        />
      ))}
    </div>
  );
}

/** One shopping day's list, drawn again only when the list, its ticks or what is missing change. */
const ShoppingDayCard = memo(function ShoppingDayCard({
  list,
  title,
  span,
  ticked,
  missing,
  onCopy,
}: {
  list: ShoppingDayList;
  title: string;
  span: string | null;
  ticked: readonly string[];
  missing: readonly UnavailablePlanned[];
  onCopy: (text: string) => void;
}) {
  const day = list.period.day;
  const anyTicked = ticked.some((key) => key.startsWith(tickKey(day, "")));
  const empty = list.groups.length === 0 && list.own.length === 0;
  return (
    // A list out of sight is neither laid out nor painted until scrolled to.
    <Card data-testid="shopping-list" data-day={day} className="gap-4 [contain-intrinsic-size:auto_40rem] [content-visibility:auto]">
      <div className="flex flex-wrap items-center justify-between gap-2 px-6">
        <div className="flex flex-col">
          <h2 className="text-lg font-semibold">{title}</h2>
          {span && (
            <span data-testid="shopping-span" className="text-sm text-muted-foreground">
              {span}
            </span>
          )}
        </div>
        <div className="flex flex-wrap gap-2">
          <Button variant="outline" size="small" data-testid="copy-list" disabled={empty} onClick={() => onCopy(dayListText(list))}>
            <ClipboardCopyIcon />
            {t("plan.copy")}
          </Button>
          <Button
            variant="outline"
            size="small"
            data-testid="reset-ticks"
            disabled={!anyTicked}
            onClick={() => usePlanStore.getState().resetTicks(day)}
          >
            <RotateCcwIcon />
            {t("plan.reset")}
          </Button>
        </div>
      </div>
      {missing.length > 0 && (
        <p data-testid="shopping-incomplete" className="px-6 text-sm text-muted-foreground">
          {t("plan.shoppingIncomplete", { recipes: missing.map((recipe) => recipe.title).join(", ") })}
        </p>
      )}
      {list.groups.length === 0
        ? missing.length === 0 && list.own.length === 0 && <p className="px-6 text-muted-foreground">{t("plan.shoppingEmpty")}</p>
        : (
          <ul className="flex flex-col divide-y px-6">
            {list.groups.map((group) => (
              <li key={group.lines[0]?.key ?? group.name} data-testid="shopping-group" className="flex flex-col gap-2 py-2">
                {group.lines.map((line) => {
                  const key = tickKey(day, line.key);
                  return <ShoppingListLine key={line.key} line={line} tick={key} ticked={ticked.includes(key)} />;
                })}
              </li>
            ))}
          </ul>
        )}
      <OwnItems day={day} items={list.own} ticked={ticked} />
    </Card>
  );
});

/** Whether two lines show alike: a list summed again makes new lines, most of them as they were. */
function sameLine(a: ShoppingLine, b: ShoppingLine): boolean {
  return (
    a.key === b.key &&
    a.amount === b.amount &&
    a.unit === b.unit &&
    a.name === b.name &&
    a.sources.length === b.sources.length &&
    a.sources.every((source, i) => source === b.sources[i])
  );
}

/** One line to tick off; drawn again only when what it shows changes. */
const ShoppingListLine = memo(function ShoppingListLine({ line, tick, ticked }: { line: ShoppingLine; tick: string; ticked: boolean }) {
  const id = useId();
  const quantity = [line.amount, line.unit].filter((part) => part !== null && part !== "").join(" ");
  return (
    <div data-testid="shopping-line" data-ticked={ticked} className="flex items-start gap-3">
      <TickBox id={id} tick={tick} ticked={ticked} />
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
}, (before, after) => before.tick === after.tick && before.ticked === after.ticked && sameLine(before.line, after.line));

/** A line's tick, drawn again only when it is ticked or unticked: the amount beside it changes more often. */
const TickBox = memo(function TickBox({ id, tick, ticked }: { id: string; tick: string; ticked: boolean }) {
  return <Checkbox id={id} checked={ticked} onCheckedChange={() => usePlanStore.getState().toggleTick(tick)} className="mt-1" />;
});

/** A shopping day's own items, ticked like the other lines, and a field to add one; drawn again only when they or the ticks change. */
const OwnItems = memo(function OwnItems({ day, items, ticked }: { day: number; items: readonly OwnItem[]; ticked: readonly string[] }) {
  const [name, setName] = useState("");
  const add = (event: FormEvent) => {
    event.preventDefault();
    if (name.trim() === "") return;
    usePlanStore.getState().addOwnItem(day, name);
    setName("");
  };
  return (
    <div className="flex flex-col gap-2 px-6">
      {items.length > 0 && (
        <ul className="flex flex-col gap-2">
          {items.map((item) => (
            <OwnItemLine key={item.id} day={day} item={item} ticked={ticked.includes(tickKey(day, ownItemKey(item)))} />
          ))}
        </ul>
      )}
      <form className="flex gap-2" onSubmit={add}>
        <TextField
          value={name}
          data-testid="own-item-field"
          placeholder={t("camp.ownItemPlaceholder")}
          aria-label={t("camp.ownItem")}
          onChange={(e) => setName(e.target.value)}
        />
        <Button type="submit" variant="outline" size="small" data-testid="add-own-item" disabled={name.trim() === ""}>
          <PlusIcon />
          {t("camp.addOwnItem")}
        </Button>
      </form>
    </div>
  );
});

function OwnItemLine({ day, item, ticked }: { day: number; item: OwnItem; ticked: boolean }) {
  const id = useId();
  return (
    <li data-testid="own-item" data-ticked={ticked} className="flex items-center gap-3">
      <Checkbox id={id} checked={ticked} onCheckedChange={() => usePlanStore.getState().toggleTick(tickKey(day, ownItemKey(item)))} />
      <label htmlFor={id} className={cn("flex-1 cursor-pointer", ticked && "text-muted-foreground line-through")}>
        {item.name}
      </label>
      <button
        type="button"
        className="rounded-sm text-muted-foreground hover:text-destructive"
        aria-label={t("camp.removeOwnItem", { name: item.name })}
        onClick={() => usePlanStore.getState().removeOwnItem(item.id)}
      >
        <XIcon className="size-4" />
      </button>
    </li>
  );
}
