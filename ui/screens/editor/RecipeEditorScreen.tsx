import { useEffect, useState, type FormEvent, type ReactNode } from "react";
import { useNavigate, useParams } from "react-router";
import { PlusIcon } from "lucide-react";
import { toast } from "sonner";
import type { Id } from "@ui/backend/records";
import {
  Button,
  Card,
  CardContent,
  CardHeader,
  CardTitle,
  DropdownSelect,
  Label,
  NumberStepper,
  PhotoField,
  Separator,
  TextArea,
  TextField,
} from "@ui/elements";
import { beginPreparing } from "@ui/recipe/photo-choice";
import { EscapeGoesBack } from "@ui/screens/EscapeGoesBack";
import { refusedOffline } from "@ui/screens/offline";
import { useCategories, useRecipeStore, type IngredientRow as IngredientRowValues, type StepRow as StepRowValues } from "@ui/state";
import { t } from "@ui/texts";
import "@ui/texts/editor";
import { AllergenSection } from "./AllergenSection";
import { formFromImport } from "./import-form";
import { IngredientRow } from "./IngredientRow";
import { RecipeImport, type ImportOrigin } from "./RecipeImport";
import { StepRow } from "./StepRow";
import { TagListInput } from "./TagListInput";
import {
  checkRecipeForm,
  emptyIngredientRow,
  emptyRecipeForm,
  emptyStepRow,
  recipeFormFrom,
  type Keyed,
  type RecipeForm,
} from "./recipe-form";

export type RecipeEditorMode = "new" | "edit";

/**
 * Writes a new recipe (/recipes/new) or changes one (/recipes/:id/edit). Each
 * recipe gets a form of its own: moving to another recipe's editor, or from
 * an edit to a new recipe, starts with a fresh form.
 */
export function RecipeEditorScreen({ mode }: { mode: RecipeEditorMode }) {
  const { id } = useParams();
  const recipeId = mode === "edit" ? (id ?? "") : null;
  return <RecipeEditor key={recipeId ?? ""} recipeId={recipeId} />;
}

function Field({ label, htmlFor, children }: { label: string; htmlFor?: string; children: ReactNode }) {
  return (
    <div className="flex flex-col gap-2">
      <Label htmlFor={htmlFor}>{label}</Label>
      {children}
    </div>
  );
}

/** The rows of ingredients or steps under their title, with the button that adds one. */
function RowSection(props: { testId: string; title: string; addLabel: string; onAdd: () => void; children: ReactNode }) {
  return (
    <section data-testid={props.testId} className="flex flex-col gap-3">
      <Label>{props.title}</Label>
      {props.children}
      <Button variant="outline" size="small" className="self-start" onClick={props.onAdd}>
        <PlusIcon />
        {props.addLabel}
      </Button>
    </section>
  );
}

/** A local address for the picked photo, given up when the photo is replaced or the screen closes. */
function usePreviewUrl(file: File | null): string | null {
  const [url, setUrl] = useState<string | null>(null);
  useEffect(() => {
    if (!file) return;
    const address = URL.createObjectURL(file);
    setUrl(address);
    return () => {
      URL.revokeObjectURL(address);
      setUrl(null);
    };
  }, [file]);
  return url;
}

/** Rows of one list: change, append (the new row takes the focus) and remove by key. */
function rowEditing<T>(
  update: (change: (rows: Keyed<T>[]) => Keyed<T>[]) => void,
  empty: () => Keyed<T>,
  focusNew: (key: number) => void,
) {
  return {
    change: (key: number, values: T) => update((rows) => rows.map((row) => (row.key === key ? { ...values, key } : row))),
    append: () => {
      const row = empty();
      focusNew(row.key);
      update((rows) => [...rows, row]);
    },
    remove: (key: number) => update((rows) => (rows.length > 1 ? rows.filter((row) => row.key !== key) : rows)),
  };
}

/** The editor for one recipe (`recipeId`), or for a new one (null). */
function RecipeEditor({ recipeId }: { recipeId: Id | null }) {
  const navigate = useNavigate();
  const isSubmitting = useRecipeStore((s) => s.isSubmitting);
  const { categories } = useCategories();
  const [form, setForm] = useState<RecipeForm>(emptyRecipeForm);
  // The row just added; its first field takes the focus once it is drawn.
  const [addedRow, setAddedRow] = useState<number | null>(null);
  const preview = usePreviewUrl(form.imageFile);
  // Whether the loaded recipe has a photo, which stays unless another is chosen.
  const [hasPhoto, setHasPhoto] = useState(false);
  // Where the form's content was imported from: a page, pasted text ("text"), or nowhere.
  const [imported, setImported] = useState<ImportOrigin | "text" | null>(null);

  useEffect(() => {
    if (recipeId === null) return;
    let open = true;
    void useRecipeStore
      .getState()
      .fetchRecipe(recipeId)
      .then((recipe) => {
        if (!open) return;
        if (recipe) {
          setForm(recipeFormFrom(recipe));
          setHasPhoto(recipe.image_path !== null);
        }
        else toast.error(t("recipe.editor.errorLoadFailed"));
      });
    return () => {
      open = false;
    };
  }, [recipeId]);

  const set = <K extends keyof RecipeForm>(field: K, value: RecipeForm[K]) => setForm((f) => ({ ...f, [field]: value }));

  const ingredients = rowEditing<IngredientRowValues>(
    (change) => setForm((f) => ({ ...f, ingredients: change(f.ingredients) })),
    emptyIngredientRow,
    setAddedRow,
  );
  const steps = rowEditing<StepRowValues>(
    (change) => setForm((f) => ({ ...f, steps: change(f.steps) })),
    emptyStepRow,
    setAddedRow,
  );

  const save = async (event: FormEvent) => {
    event.preventDefault();
    if (refusedOffline()) return;
    const checked = checkRecipeForm(form);
    if ("error" in checked) {
      toast.error(t(checked.error));
      return;
    }
    const store = useRecipeStore.getState();
    try {
      let savedId = recipeId;
      if (savedId === null) savedId = await store.createRecipe(checked.values);
      else await store.updateRecipe(savedId, checked.values);
      // The editor's own history entry gives way to the recipe.
      void navigate(`/recipes/${encodeURIComponent(savedId)}`, { replace: true });
    } catch {
      toast.error(t("recipe.editor.errorSaveFailed"));
    }
  };

  const isNew = recipeId === null;
  return (
    <div
      data-route={isNew ? "/recipes/new" : "/recipes/:id/edit"}
      data-recipe-id={recipeId ?? undefined}
      className="mx-auto w-full max-w-3xl"
    >
      <EscapeGoesBack />
      <Card>
        <CardHeader>
          <CardTitle as="h1">{t(isNew ? "recipe.editor.titleNew" : "recipe.editor.titleEdit")}</CardTitle>
        </CardHeader>
        <CardContent className="flex flex-col gap-6">
          {isNew && (
            <RecipeImport
              onImported={(recipe, origin, photo) => {
                setForm(formFromImport(recipe, categories, origin?.source ?? null, photo));
                setImported(origin ?? "text");
              }}
            />
          )}
          {imported !== null && (
            <p data-testid="import-origin" className="text-muted-foreground text-sm">
              {imported === "text" ? t("importing.importedText") : t("importing.importedFrom", { host: imported.host })}
            </p>
          )}
          <form className="flex flex-col gap-6" onSubmit={(e) => void save(e)}>
            <Field label={t("recipe.editor.titleLabel")} htmlFor="title">
              <TextField
                id="title"
                value={form.title}
                placeholder={t("recipe.editor.titlePlaceholder")}
                onChange={(e) => set("title", e.target.value)}
              />
            </Field>

            <Field label={t("recipe.editor.descriptionLabel")} htmlFor="description">
              <TextArea
                id="description"
                rows={3}
                className="min-h-20"
                value={form.description}
                placeholder={t("recipe.editor.descriptionPlaceholder")}
                onChange={(e) => set("description", e.target.value)}
              />
            </Field>

            <Field label={t("recipe.editor.imageLabel")} htmlFor="image">
              {preview && <img src={preview} alt="Preview" className="h-40 w-full rounded-md object-cover" />}
              <PhotoField
                id="image"
                chosen={form.imageFile}
                hasCurrent={hasPhoto}
                onChoose={(file) => {
                  beginPreparing(file, "recipe");
                  set("imageFile", file);
                }}
              />
            </Field>

            <div className="flex flex-wrap gap-6">
              <Field label={t("recipe.editor.prepTimeLabel")}>
                <NumberStepper
                  value={form.prepTime}
                  min={0}
                  label={t("recipe.editor.prepTimeLabel")}
                  onChange={(minutes) => set("prepTime", minutes)}
                />
              </Field>
              <Field label={t("recipe.editor.servingsLabel")}>
                <NumberStepper
                  value={form.servings}
                  min={1}
                  label={t("recipe.editor.servingsLabel")}
                  onChange={(servings) => set("servings", servings)}
                />
              </Field>
            </div>

            <Field label={t("recipe.editor.categoryLabel")} htmlFor="category">
              <DropdownSelect
                id="category"
                options={categories.map((category) => ({ value: category.id, label: category.name }))}
                value={form.categoryId}
                placeholder={t("recipe.editor.categoryPlaceholder")}
                onValueChange={(categoryId) => set("categoryId", categoryId)}
              />
            </Field>

            <Field label={t("recipe.editor.tagsLabel")} htmlFor="tags">
              <TagListInput
                id="tags"
                values={form.tags}
                onChange={(tags) => set("tags", tags)}
                placeholder={t("recipe.editor.tagsPlaceholder")}
                label={t("recipe.editor.tagsLabel")}
              />
            </Field>

            <Field label={t("recipe.editor.utensilsLabel")} htmlFor="utensils">
              <TagListInput
                id="utensils"
                values={form.utensils}
                onChange={(utensils) => set("utensils", utensils)}
                placeholder={t("recipe.editor.utensilsPlaceholder")}
                label={t("recipe.editor.utensilsLabel")}
              />
            </Field>

            <Separator />

            <RowSection
              testId="ingredients"
              title={t("recipe.editor.ingredientsTitle")}
              addLabel={t("recipe.editor.addIngredient")}
              onAdd={ingredients.append}
            >
              {form.ingredients.map((row) => (
                <IngredientRow
                  key={row.key}
                  row={row}
                  autoFocus={row.key === addedRow}
                  canRemove={form.ingredients.length > 1}
                  onChange={(values) => ingredients.change(row.key, values)}
                  onRemove={() => ingredients.remove(row.key)}
                />
              ))}
            </RowSection>

            <Separator />

            <AllergenSection
              allergens={form.allergens}
              vegan={form.vegan}
              ingredientNames={form.ingredients.map((row) => row.name)}
              onAllergensChange={(allergens) => set("allergens", allergens)}
              onVeganChange={(vegan) => set("vegan", vegan)}
            />

            <Separator />

            <RowSection
              testId="steps"
              title={t("recipe.editor.stepsTitle")}
              addLabel={t("recipe.editor.addStep")}
              onAdd={steps.append}
            >
              {form.steps.map((row, index) => (
                <StepRow
                  key={row.key}
                  number={index + 1}
                  row={row}
                  autoFocus={row.key === addedRow}
                  canRemove={form.steps.length > 1}
                  onChange={(values) => steps.change(row.key, values)}
                  onRemove={() => steps.remove(row.key)}
                />
              ))}
            </RowSection>

            <Separator />

            <div className="flex items-center justify-between gap-2">
              <Button variant="outline" onClick={() => void navigate(-1)}>
                {t("common.cancel")}
              </Button>
              <Button type="submit" disabled={isSubmitting}>
                {isSubmitting ? t("common.loading") : t(isNew ? "recipe.editor.submitNew" : "recipe.editor.submitEdit")}
              </Button>
            </div>
          </form>
        </CardContent>
      </Card>
    </div>
  );
}
