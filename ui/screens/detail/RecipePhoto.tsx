import { useRecipePhoto, type RecipeWithRows } from "@ui/state";
import { t } from "@ui/texts";
import "@ui/texts/detail";

/**
 * The recipe's photo, 16:9 and cropped to fill, or a muted box saying there
 * is none (also offline, when the photo is not in the offline copy); neither
 * is printed.
 */
export function RecipePhoto({ recipe }: { recipe: Pick<RecipeWithRows, "image_path" | "title"> }) {
  const photo = useRecipePhoto(recipe.image_path);
  if (photo.pending) return <div data-testid="recipe-photo-pending" className="aspect-video w-full bg-muted print:hidden" />;
  if (!photo.src) {
    return (
      <div data-testid="recipe-photo-missing" className="flex aspect-video w-full items-center justify-center bg-muted print:hidden">
        <span className="text-muted-foreground">{t("recipe.detail.noPhoto")}</span>
      </div>
    );
  }
  return (
    <img
      data-testid="recipe-photo"
      src={photo.src}
      alt={recipe.title}
      className="aspect-video w-full object-cover print:hidden"
      onError={photo.broken}
    />
  );
}
