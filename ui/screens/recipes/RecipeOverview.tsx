import { ClockIcon, HeartIcon } from "lucide-react";
import { Badge, MemberAvatar } from "@ui/elements";
import { useRecipePhoto, type RecipeWithRows } from "@ui/state";
import { t } from "@ui/texts";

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

/** Title; the line with author, preparation time and favourite count; category and tag badges. */
export function RecipeTitleBlock({ recipe }: { recipe: RecipeWithRows }) {
  const hasBadges = recipe.category !== null || recipe.tags.length > 0;
  return (
    <div>
      <h1 className="text-3xl font-bold">{recipe.title}</h1>
      <div data-testid="recipe-meta" className="mt-2 flex flex-wrap items-center gap-3 text-sm text-muted-foreground">
        {recipe.author && (
          <span className="flex items-center gap-1.5">
            <MemberAvatar
              name={recipe.author.display_name}
              path={recipe.author.avatar_path}
              size="1.5rem"
              textSize="10px"
            />
            <span data-testid="recipe-author">{recipe.author.display_name}</span>
          </span>
        )}
        {recipe.prep_time_minutes !== null && (
          <span data-testid="recipe-prep-time" className="flex items-center gap-1">
            <ClockIcon className="size-4" aria-hidden />
            {`${recipe.prep_time_minutes} ${t("recipe.detail.minuteShort")}`}
          </span>
        )}
        <span className="flex items-center gap-1 print:hidden">
          <HeartIcon className="size-4 text-link" fill="currentColor" aria-hidden />
          <span data-testid="favorite-count">{recipe.favorites_count}</span>
        </span>
      </div>
      {hasBadges && (
        <div data-testid="recipe-badges" className="mt-3 flex flex-wrap gap-2">
          {recipe.category && <Badge variant="secondary">{recipe.category.name}</Badge>}
          {recipe.tags.map((tag) => (
            <Badge key={tag.id} variant="outline">
              {tag.tag}
            </Badge>
          ))}
        </div>
      )}
    </div>
  );
}
