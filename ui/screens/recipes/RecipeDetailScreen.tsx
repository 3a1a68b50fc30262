import { useEffect, useState } from "react";
import { Link, useNavigate, useParams } from "react-router";
import { ArrowLeftIcon, HeartIcon, PencilIcon, Trash2Icon } from "lucide-react";
import { Button, Card, ConfirmDialog, Separator } from "@ui/elements";
import { useRecipeStore, useSessionStore, type FullRecipe } from "@ui/state";
import { t } from "@ui/texts";
import { cn } from "@ui/theme/cn";
import { CommentsSection } from "./CommentsSection";
import { IngredientList } from "./IngredientList";
import { RecipePhoto, RecipeTitleBlock } from "./RecipeOverview";
import { useFavoriteToggle } from "./useFavoriteToggle";

const ROUTE = "/recipes/:id";

/** The action row's white square icon buttons carry a small shadow. */
const actionButton = "shadow-sm";

/**
 * One recipe in full, with the amounts scaled to the servings the reader
 * chooses. Members mark favourites and read and write comments; the author
 * also edits and deletes the recipe. The recipe shown is this screen's own
 * copy, loaded whenever the id in the address changes.
 */
export function RecipeDetailScreen() {
  const { id = "" } = useParams();
  const navigate = useNavigate();
  const user = useSessionStore((s) => s.user);
  const [recipe, setRecipe] = useState<FullRecipe | null>(null);
  const [loading, setLoading] = useState(true);
  const [servings, setServings] = useState(4);
  const [deleting, setDeleting] = useState(false);
  const [deleteOpen, setDeleteOpen] = useState(false);
  const favorite = useFavoriteToggle(setRecipe);
  const { noteLoaded } = favorite;

  useEffect(() => {
    // An answer for an id the address has moved away from is dropped.
    let current = true;
    setLoading(true);
    void useRecipeStore
      .getState()
      .fetchRecipe(id)
      .then((loaded) => {
        if (!current) return;
        setRecipe(loaded);
        if (loaded) {
          setServings(loaded.servings);
          if (useSessionStore.getState().user) noteLoaded(loaded);
        }
        setLoading(false);
      });
    return () => {
      current = false;
    };
  }, [id, noteLoaded]);

  if (loading || !recipe) {
    return (
      <div
        data-route={ROUTE}
        data-recipe-id={id}
        data-testid={loading ? "recipe-loading" : "recipe-not-found"}
        className="py-12 text-center text-muted-foreground"
      >
        {loading ? `${t("common.loading")}...` : t("recipe.detail.notFound")}
      </div>
    );
  }

  const isOwner = user !== null && recipe.author_id === user.id;

  const deleteRecipe = async () => {
    setDeleting(true);
    try {
      await useRecipeStore.getState().deleteRecipe(recipe.id);
      void navigate("/");
    } catch {
      // The dialog stays open for another try.
      setDeleting(false);
    }
  };

  return (
    <div data-route={ROUTE} data-recipe-id={id} data-testid="recipe-detail" className="mx-auto flex w-full max-w-3xl flex-col gap-6">
      <div className="flex items-center justify-between">
        <Button variant="white" size="icon" className={actionButton} aria-label={t("common.back")} onClick={() => void navigate(-1)}>
          <ArrowLeftIcon />
        </Button>
        <div className="flex items-center gap-2">
          {user && (
            <Button
              variant="white"
              size="icon"
              data-testid="favorite-button"
              data-favorited={recipe.is_favorited}
              className={actionButton}
              aria-label={t(recipe.is_favorited ? "recipe.detail.removeFavorite" : "recipe.detail.addFavorite")}
              aria-pressed={recipe.is_favorited}
              onClick={() => void favorite.toggle(recipe)}
            >
              <HeartIcon className={cn(recipe.is_favorited && "text-link")} fill={recipe.is_favorited ? "currentColor" : "none"} />
            </Button>
          )}
          {isOwner && (
            <>
              <Button variant="white" size="icon" className={actionButton} asChild>
                <Link to={`/recipes/${recipe.id}/edit`} data-testid="edit-recipe" aria-label={t("recipe.detail.edit")}>
                  <PencilIcon />
                </Link>
              </Button>
              <Button
                variant="white"
                size="icon"
                data-testid="delete-recipe"
                className={cn(actionButton, "text-destructive hover:bg-destructive/10 hover:text-destructive")}
                aria-label={t("common.delete")}
                onClick={() => setDeleteOpen(true)}
              >
                <Trash2Icon />
              </Button>
            </>
          )}
        </div>
      </div>

      <Card className="gap-0 overflow-hidden py-0">
        <RecipePhoto recipe={recipe} />
        <div className="flex flex-col gap-6 p-6">
          <RecipeTitleBlock recipe={recipe} />
          {recipe.description && <p className="whitespace-pre-line text-muted-foreground">{recipe.description}</p>}
          {recipe.utensils.length > 0 && (
            <>
              <Separator />
              <section className="flex flex-col gap-2">
                <h2 className="text-lg font-semibold">{t("recipe.detail.utensilsTitle")}</h2>
                <p data-testid="recipe-utensils">{recipe.utensils.map((utensil) => utensil.name).join(", ")}</p>
              </section>
            </>
          )}
          <Separator />
          <IngredientList
            ingredients={recipe.ingredients}
            recipeServings={recipe.servings}
            servings={servings}
            onServingsChange={setServings}
          />
          <Separator />
          <section className="flex flex-col gap-4">
            <h2 className="text-lg font-semibold">{t("recipe.detail.stepsTitle")}</h2>
            <ol className="flex flex-col gap-3">
              {recipe.steps.map((step, index) => (
                <li key={step.id} data-testid="recipe-step" className="flex gap-3">
                  <span className="flex size-7 shrink-0 items-center justify-center rounded-full bg-primary text-sm font-semibold text-primary-foreground">
                    {index + 1}
                  </span>
                  <p className="pt-0.5 whitespace-pre-line">{step.instruction}</p>
                </li>
              ))}
            </ol>
          </section>
          {user && (
            <>
              <Separator />
              <CommentsSection recipeId={recipe.id} />
            </>
          )}
        </div>
      </Card>

      <ConfirmDialog
        open={deleteOpen}
        title={t("recipe.detail.deleteTitle")}
        message={t("recipe.detail.deleteMessage")}
        cancelText={t("common.cancel")}
        confirmText={deleting ? t("common.loading") : t("recipe.detail.deleteButton")}
        confirmDisabled={deleting}
        onConfirm={() => void deleteRecipe()}
        onClose={() => setDeleteOpen(false)}
      />
    </div>
  );
}
