import { memo, useId, useMemo, useState } from "react";
import { XIcon } from "lucide-react";
import type { Id } from "@ui/backend/records";
import { Card, Checkbox, DropdownSelect, NumberStepper, TextField } from "@ui/elements";
import { usePlanStore, type EaterChange, type MealKind, type PlanEntry } from "@ui/state/plan";
import { t } from "@ui/texts";
import "@ui/texts/plan";
import { dayLabel, eaterChangeText, portionTerms, readEaterChange, type CampMeal, type MealDish, type Portions } from "./camp";
import { ReadField } from "./ReadField";

/** "27 Portionen: 10 × 0,7 + 20 × 1,0"; without eaters only the portions. */
export function portionsText(portions: Portions): string {
  const count = portions.portions === 1 ? t("camp.portionsSingular") : t("camp.portionsPlural", { count: portions.portions });
  const terms = portionTerms(portions);
  return terms === "" ? count : t("camp.portionsWhy", { portions: count, terms });
}

/** The name of a meal: "Frühstück". */
export function mealName(meal: MealKind): string {
  return t(`camp.${meal}`);
}

/** The camp's first day, how many days, whether the days have a snack. */
export const CampDaysCard = memo(function CampDaysCard({ startDate, days, snacks }: { startDate: string; days: number; snacks: boolean }) {
  const snackId = useId();
  return (
    <Card data-testid="camp-days" className="gap-4 print:hidden">
      <h2 className="px-6 text-lg font-semibold">{t("camp.daysTitle")}</h2>
      <div className="flex flex-wrap items-center gap-x-6 gap-y-3 px-6">
        <label className="flex items-center gap-2 text-sm">
          {t("camp.startDate")}
          <TextField
            type="date"
            data-testid="camp-start"
            value={startDate}
            className="w-40"
            onChange={(e) => usePlanStore.getState().setStartDate(e.target.value)}
          />
        </label>
        <span className="flex items-center gap-2 text-sm">
          {t("camp.days")}
          <NumberStepper value={days} min={1} label={t("camp.days")} onChange={(n) => usePlanStore.getState().setDays(n)} />
        </span>
        <span className="flex items-center gap-2 text-sm">
          <Checkbox id={snackId} checked={snacks} onCheckedChange={(on) => usePlanStore.getState().setSnacks(on === true)} />
          <label htmlFor={snackId}>{t("camp.snacks")}</label>
        </span>
      </div>
    </Card>
  );
});

/**
 * Each day with its meals, marked as a shopping day or not. A day is drawn
 * again only when its meals (the same objects while nothing of them
 * changed), its label or its shopping mark change.
 */
export const CampDayList = memo(function CampDayList({
  days,
  startDate,
  shoppingDays,
  entries,
  titles,
  groupNames,
}: {
  /** The meals of each day, in the order of the day. */
  days: readonly (readonly CampMeal[])[];
  startDate: string;
  shoppingDays: readonly number[];
  entries: readonly PlanEntry[];
  titles: ReadonlyMap<Id, string>;
  groupNames: ReadonlyMap<string, string>;
}) {
  return (
    <div className="flex flex-col gap-4 print:hidden">
      {days.map((meals, day) => (
        <CampDay
          key={day}
          day={day}
          label={dayLabel(startDate, day)}
          meals={meals}
          shopping={day === 0 || shoppingDays.includes(day)}
          entries={entries}
          titles={titles}
          groupNames={groupNames}
        />
      ))}
    </div>
  );
});

/** One day: its label, whether it is a shopping day, and its meals. */
const CampDay = memo(function CampDay({
  day,
  label,
  meals,
  shopping,
  entries,
  titles,
  groupNames,
}: {
  day: number;
  label: string;
  meals: readonly CampMeal[];
  shopping: boolean;
  entries: readonly PlanEntry[];
  titles: ReadonlyMap<Id, string>;
  groupNames: ReadonlyMap<string, string>;
}) {
  return (
    // Days out of sight are neither laid out nor painted until scrolled to.
    <Card data-testid="camp-day" data-day={day} className="gap-3 [contain-intrinsic-size:auto_28rem] [content-visibility:auto]">
      <DayHeading day={day} label={label} shopping={shopping} />
      <div className="grid gap-3 px-6 md:grid-cols-2">
        {meals.map((meal) => (
          <MealCard key={meal.meal} meal={meal} dayText={label} entries={entries} titles={titles} groupNames={groupNames} />
        ))}
      </div>
    </Card>
  );
});

/** A day's label and its shopping mark, drawn again only when either changes. */
const DayHeading = memo(function DayHeading({ day, label, shopping }: { day: number; label: string; shopping: boolean }) {
  const shoppingId = useId();
  return (
    <div className="flex flex-wrap items-center justify-between gap-2 px-6">
      <h3 data-testid="camp-day-label" className="font-semibold">
        {label}
      </h3>
      <span className="flex items-center gap-2 text-sm">
        <Checkbox
          id={shoppingId}
          checked={shopping}
          disabled={day === 0}
          aria-label={t("camp.shoppingDayOf", { day: label })}
          onCheckedChange={(on) => usePlanStore.getState().setShoppingDay(day, on === true)}
        />
        <label htmlFor={shoppingId}>{t("camp.shoppingDay")}</label>
      </span>
    </div>
  );
});

/** One meal: its dishes with their portions, a way to put another on it, its eaters; drawn again only when the meal changes. */
const MealCard = memo(function MealCard({
  meal,
  dayText,
  entries,
  titles,
  groupNames,
}: {
  meal: CampMeal;
  dayText: string;
  entries: readonly PlanEntry[];
  titles: ReadonlyMap<Id, string>;
  groupNames: ReadonlyMap<string, string>;
}) {
  const name = mealName(meal.meal);
  return (
    <section data-testid="camp-meal" data-meal={meal.meal} className="flex flex-col gap-2 rounded-md border p-3">
      <h4 className="text-sm font-semibold">{name}</h4>
      {meal.dishes.length === 0 ? (
        <p className="text-sm text-muted-foreground">{t("camp.noDishes")}</p>
      ) : (
        <ul className="flex flex-col gap-2">
          {meal.dishes.map((dish) => (
            <DishRow
              key={dish.recipeId}
              recipeId={dish.recipeId}
              feeds={dish.feeds}
              portions={portionsText(dish.portions)}
              title={titles.get(dish.recipeId) ?? ""}
              day={meal.day}
              meal={meal.meal}
              mealText={name}
              dayText={dayText}
            />
          ))}
        </ul>
      )}
      <AddDish
        day={meal.day}
        meal={meal.meal}
        label={t("camp.addDishTo", { meal: name, day: dayText })}
        onMeal={meal.dishes.map((dish) => dish.recipeId).join(" ")}
        entries={entries}
        titles={titles}
      />
      <MealEaters meal={meal} name={name} dayText={dayText} groupNames={groupNames} />
    </section>
  );
});

/**
 * The eaters of each group at a meal, to change behind a disclosure that is
 * open when some are changed; the fields are drawn only while it is open.
 */
function MealEaters({ meal, name, dayText, groupNames }: { meal: CampMeal; name: string; dayText: string; groupNames: ReadonlyMap<string, string> }) {
  const changed = Object.keys(meal.changes).length > 0;
  const [open, setOpen] = useState(changed);
  return (
    <details data-testid="meal-eaters" open={open} onToggle={(e) => setOpen(e.currentTarget.open)}>
      <summary className="cursor-pointer text-sm text-muted-foreground">{t("camp.changeEaters")}</summary>
      {open && (
        <>
          <p className="mt-1 text-xs text-muted-foreground">{t("camp.eatersHint")}</p>
          <div className="mt-2 grid grid-cols-[1fr_auto] items-center gap-x-3 gap-y-1 text-sm">
            {meal.eaters.map(({ group, eaters }) => (
              <EatersField
                key={group.id}
                day={meal.day}
                meal={meal.meal}
                groupId={group.id}
                groupName={groupNames.get(group.id) ?? group.name}
                change={meal.changes[group.id]}
                eaters={eaters}
                label={t("camp.eatersOf", { group: groupNames.get(group.id) ?? group.name, meal: name, day: dayText })}
              />
            ))}
          </div>
        </>
      )}
    </details>
  );
}

/**
 * One dish: its title and removal, its portions and its vegan switch; drawn
 * again only when one of them changes, and then its title and switch only
 * when they do.
 */
const DishRow = memo(function DishRow({
  recipeId,
  feeds,
  portions,
  title,
  day,
  meal,
  mealText,
  dayText,
}: {
  recipeId: Id;
  feeds: MealDish["feeds"];
  /** The portions and why, as shown. */
  portions: string;
  title: string;
  day: number;
  meal: MealKind;
  mealText: string;
  dayText: string;
}) {
  return (
    <li data-testid="camp-dish" data-recipe-id={recipeId} data-feeds={feeds} className="flex flex-col gap-1">
      <DishTitle recipeId={recipeId} title={title} day={day} meal={meal} removeLabel={t("camp.removeDish", { title, meal: mealText, day: dayText })} />
      <span data-testid="dish-portions" className="text-sm tabular-nums text-muted-foreground">
        {portions}
      </span>
      <VeganSwitch recipeId={recipeId} vegan={feeds === "vegan"} title={title} day={day} meal={meal} />
    </li>
  );
});

const DishTitle = memo(function DishTitle({
  recipeId,
  title,
  day,
  meal,
  removeLabel,
}: {
  recipeId: Id;
  title: string;
  day: number;
  meal: MealKind;
  removeLabel: string;
}) {
  return (
    <div className="flex items-start justify-between gap-2">
      <span className="font-medium">{title}</span>
      <button
        type="button"
        className="rounded-sm text-muted-foreground hover:text-destructive"
        aria-label={removeLabel}
        onClick={() => usePlanStore.getState().unplaceRecipe(recipeId, day, meal)}
      >
        <XIcon className="size-4" />
      </button>
    </div>
  );
});

const VeganSwitch = memo(function VeganSwitch({
  recipeId,
  vegan,
  title,
  day,
  meal,
}: {
  recipeId: Id;
  vegan: boolean;
  title: string;
  day: number;
  meal: MealKind;
}) {
  const id = useId();
  return (
    <span className="flex items-center gap-2 text-sm">
      <Checkbox
        id={id}
        checked={vegan}
        aria-label={t("camp.veganAlternativeOf", { title })}
        onCheckedChange={(on) => usePlanStore.getState().setVeganAlternative(recipeId, day, meal, on === true)}
      />
      <label htmlFor={id}>{t("camp.veganAlternative")}</label>
    </span>
  );
});

/**
 * The planned recipes not yet on the meal, to put one on it. Drawn again only
 * when the meal's dishes or the planned recipes change.
 */
const AddDish = memo(function AddDish({
  day,
  meal,
  label,
  onMeal,
  entries,
  titles,
}: {
  day: number;
  meal: MealKind;
  label: string;
  /** The ids of the recipes on the meal, space-separated. */
  onMeal: string;
  entries: readonly PlanEntry[];
  titles: ReadonlyMap<Id, string>;
}) {
  const offered = useMemo(() => {
    const placed = new Set(onMeal.split(" "));
    return entries
      .filter((entry) => !placed.has(entry.recipeId))
      .map((entry) => ({ value: entry.recipeId, label: titles.get(entry.recipeId) ?? entry.title }));
  }, [onMeal, entries, titles]);
  if (offered.length === 0) return null;
  return (
    <DropdownSelect
      options={offered}
      value={null}
      placeholder={t("camp.addDish")}
      size="small"
      aria-label={label}
      onValueChange={(recipeId) => usePlanStore.getState().placeRecipe(recipeId, day, meal)}
    />
  );
});

/**
 * A meal's eaters of one group: empty for all of them, a number for so many,
 * "−N" for so many away. The placeholder shows how many eat.
 */
const EatersField = memo(function EatersField({
  day,
  meal,
  groupId,
  groupName,
  change,
  eaters,
  label,
}: {
  day: number;
  meal: MealKind;
  groupId: string;
  groupName: string;
  change: EaterChange | undefined;
  eaters: number;
  label: string;
}) {
  return (
    <>
      <span>{groupName}</span>
      <ReadField<EaterChange | null>
        value={change ?? null}
        show={eaterChangeText}
        read={readEaterChange}
        onTake={(read) => usePlanStore.getState().setEaters(day, meal, groupId, read)}
        invalidText={t("camp.eatersInvalid")}
        label={label}
        placeholder={String(eaters)}
        className="h-8 w-20"
      />
    </>
  );
});
