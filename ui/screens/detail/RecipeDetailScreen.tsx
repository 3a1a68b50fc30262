import { useEffect, useRef, useState } from "react";
import { Link, useNavigate, useParams } from "react-router";
import { ArrowLeftIcon, HeartIcon, PencilIcon, PrinterIcon, Trash2Icon } from "lucide-react";
import { Button, Card, ConfirmDialog, Separator } from "@ui/elements";
import { AddToPlanButton, plannedServings } from "./AddToPlanButton";
import { useConnectionStore, useReadOnReconnect, useRecipeStore, useSessionStore, type FullRecipe } from "@ui/state";
import { t } from "@ui/texts";
import "@ui/texts/detail";
import "@ui/texts/plan";
import { cn } from "@ui/theme/cn";
import { refusedOffline } from "@ui/screens/offline";
import { CommentsSection } from "./CommentsSection";
import { RecipeContent } from "@ui/recipe/RecipeContent";
import { RecipePhoto } from "./RecipePhoto";
import { useFavoriteToggle } from "./use-favorite-toggle";

const ROUTE = "/recipes/:id";

/** The action row's white square icon buttons carry a small shadow. */
const actionButton = "shadow-sm";

/**
 * One recipe in full, with the amounts scaled to the servings the reader
 * chooses. Everybody prints it and adds it to the cooking plan at those
 * servings; members mark favourites and read and write comments; the author
 * also edits and deletes the recipe. The recipe shown is this screen's own
 * copy, loaded whenever the id in the address changes. On paper only the
 * recipe itself appears: no buttons, photo or comments.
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
  const shown = useRef<FullRecipe | null>(null);
  shown.current = recipe;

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
          // A planned recipe opens at its planned servings.
          setServings(plannedServings(loaded.id) ?? loaded.servings);
          if (useSessionStore.getState().user) noteLoaded(loaded);
        }
        setLoading(false);
      });
    return () => {
      current = false;
    };
  }, [id, noteLoaded]);
  // Back online: the recipe is read again quietly; the servings chosen stay.
  useReadOnReconnect(
    useConnectionStore,
    (current) => {
      void useRecipeStore
        .getState()
        .fetchRecipe(id)
        .then((loaded) => {
          if (!current() || !loaded) return;
          if (!shown.current) setServings(plannedServings(loaded.id) ?? loaded.servings);
          setRecipe(loaded);
          setLoading(false);
          if (useSessionStore.getState().user) noteLoaded(loaded);
        });
    },
    [id, noteLoaded],
  );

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
    if (refusedOffline()) return;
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
    <div data-route={ROUTE} data-recipe-id={id} data-testid="recipe-detail" className="mx-auto flex w-full max-w-3xl flex-col gap-6 print:block">
      <div className="flex items-center justify-between print:hidden">
        <Button variant="white" size="icon" className={actionButton} aria-label={t("common.back")} onClick={() => void navigate(-1)}>
          <ArrowLeftIcon />
        </Button>
        <div className="flex items-center gap-2">
          <Button
            variant="white"
            size="icon"
            data-testid="print-recipe"
            data-print
            className={actionButton}
            aria-label={t("plan.print")}
            onClick={() => window.print()}
          >
            <PrinterIcon />
          </Button>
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
                onClick={() => {
                  if (!refusedOffline()) setDeleteOpen(true);
                }}
              >
                <Trash2Icon />
              </Button>
            </>
          )}
        </div>
      </div>

      <Card className="gap-0 overflow-hidden py-0 print:border-0 print:shadow-none">
        <RecipePhoto recipe={recipe} />
        <div className="flex flex-col gap-6 p-6">
          <RecipeContent
            recipe={recipe}
            servings={servings}
            onServingsChange={setServings}
            servingsActions={<AddToPlanButton recipe={recipe} servings={servings} />}
          />
          {user && (
            <div className="flex flex-col gap-6 print:hidden">
              <Separator />
              <CommentsSection recipeId={recipe.id} />
            </div>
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
