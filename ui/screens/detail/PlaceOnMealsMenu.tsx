import { useMemo } from "react";
import { CalendarPlusIcon } from "lucide-react";
import type { Recipe } from "@ui/backend/records";
import { Button, Menu, MenuCheckboxItem, MenuContent, MenuGroup, MenuLabel, MenuTrigger } from "@ui/elements";
import { dayLabel, mealsOfDay, recipePlacements, usePlanStore } from "@ui/state/plan";
import { t } from "@ui/texts";
import "@ui/texts/plan";

/**
 * For a planned recipe: a menu of the camp's days, each with its meals, to
 * put the recipe on a meal or take it off again; the meals it is on are
 * checked, and beside the menu stands how many they are.
 */
export function PlaceOnMealsMenu({ recipeId }: { recipeId: Recipe["id"] }) {
  const startDate = usePlanStore((s) => s.startDate);
  const days = usePlanStore((s) => s.days);
  const snacks = usePlanStore((s) => s.snacks);
  const meals = usePlanStore((s) => s.meals);
  const placed = useMemo(
    () => new Set(recipePlacements({ meals, days, snacks }, recipeId).map(({ day, meal }) => `${day}:${meal}`)),
    [meals, days, snacks, recipeId],
  );
  const count = placed.size;
  return (
    <>
      <Menu>
        <MenuTrigger asChild>
          <Button variant="outline" size="small" data-testid="place-on-meals" className="print:hidden">
            <CalendarPlusIcon />
            {t("camp.placeOnMeals")}
          </Button>
        </MenuTrigger>
        <MenuContent align="end" data-testid="place-on-meals-menu">
          {Array.from({ length: days }, (_, day) => {
            const label = dayLabel(startDate, day);
            return (
              <MenuGroup key={day} data-day={day} aria-label={label}>
                <MenuLabel>{label}</MenuLabel>
                {mealsOfDay(snacks).map((meal) => {
                  const name = t(`camp.${meal}`);
                  return (
                    <MenuCheckboxItem
                      key={meal}
                      data-meal={meal}
                      checked={placed.has(`${day}:${meal}`)}
                      aria-label={t("camp.mealOnDay", { meal: name, day: label })}
                      // The menu stays open, for putting the recipe on several meals.
                      onSelect={(event) => event.preventDefault()}
                      onCheckedChange={(on) => {
                        const plan = usePlanStore.getState();
                        if (on) plan.placeRecipe(recipeId, day, meal);
                        else plan.unplaceRecipe(recipeId, day, meal);
                      }}
                    >
                      {name}
                    </MenuCheckboxItem>
                  );
                })}
              </MenuGroup>
            );
          })}
        </MenuContent>
      </Menu>
      <span data-testid="placed-meals" className="text-sm text-muted-foreground print:hidden">
        {count === 0 ? t("camp.onNoMeal") : count === 1 ? t("camp.onMealsSingular") : t("camp.onMealsPlural", { count })}
      </span>
    </>
  );
}
