import { Button, Checkbox, Label, Switch } from "@ui/elements";
import { suggestAllergens } from "@ui/recipe/allergen-suggestions";
import { ALLERGENS, allergenName, inAllergenOrder, type AllergenKey } from "@ui/recipe/allergens";
import { t } from "@ui/texts";

export type AllergenSectionProps = {
  allergens: readonly AllergenKey[];
  vegan: boolean;
  /** The names of the ingredient rows as typed; blank ones suggest nothing. */
  ingredientNames: readonly string[];
  onAllergensChange: (allergens: AllergenKey[]) => void;
  onVeganChange: (vegan: boolean) => void;
};

/**
 * "Allergene": the 14 as checkboxes and the switch "Vegan", with what the
 * ingredient names suggest beside them, one line per allergen not yet
 * ticked ("Vorschlag: Milch (Butter, Sahne)"). Suggestions are only shown:
 * they are ticked when the author takes them over with the one button.
 */
export function AllergenSection({ allergens, vegan, ingredientNames, onAllergensChange, onVeganChange }: AllergenSectionProps) {
  const suggestions = suggestAllergens(ingredientNames).filter((suggestion) => !allergens.includes(suggestion.allergen));
  const tick = (key: AllergenKey, ticked: boolean) =>
    onAllergensChange(ticked ? inAllergenOrder([...allergens, key]) : allergens.filter((other) => other !== key));

  return (
    <fieldset data-testid="allergens" className="flex flex-col gap-3">
      <legend className="mb-3 text-sm leading-none font-medium">{t("allergenMarks.sectionTitle")}</legend>
      <div className="flex flex-col gap-4 md:flex-row md:items-start">
        <div className="grid flex-1 grid-cols-1 gap-x-4 gap-y-2 sm:grid-cols-2">
          {ALLERGENS.map((key) => (
            <div key={key} className="flex items-center gap-2">
              <Checkbox
                id={`allergen-${key}`}
                checked={allergens.includes(key)}
                onCheckedChange={(checked) => tick(key, checked === true)}
              />
              <Label htmlFor={`allergen-${key}`} className="font-normal">
                {allergenName(key)}
              </Label>
            </div>
          ))}
        </div>
        {suggestions.length > 0 && (
          <div data-testid="allergen-suggestions" className="flex flex-col gap-2 rounded-md bg-muted p-3 text-sm md:w-72">
            <ul className="flex flex-col gap-1">
              {suggestions.map((suggestion) => (
                <li key={suggestion.allergen}>
                  {t("allergenMarks.suggestion", {
                    allergen: allergenName(suggestion.allergen),
                    ingredients: suggestion.ingredients.join(", "),
                  })}
                </li>
              ))}
            </ul>
            <Button
              variant="outline"
              size="small"
              className="self-start"
              onClick={() => onAllergensChange(inAllergenOrder([...allergens, ...suggestions.map((s) => s.allergen)]))}
            >
              {t("allergenMarks.takeSuggestions")}
            </Button>
          </div>
        )}
      </div>
      <div className="flex items-center gap-2">
        <Switch id="vegan" checked={vegan} onCheckedChange={onVeganChange} />
        <Label htmlFor="vegan">{t("allergenMarks.vegan")}</Label>
      </div>
    </fieldset>
  );
}
