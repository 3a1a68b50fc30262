import { ClockIcon, HeartIcon, LeafIcon } from "lucide-react";
import { Badge, MemberAvatar } from "@ui/elements";
import { isVeganRecipe } from "./allergens";
import type { RecipeWithRows } from "./forms";
import { t } from "@ui/texts";
import "@ui/texts/detail";

/** Title; the line with author, preparation time and favourite count; the vegan, category and tag badges. */
export function RecipeTitleBlock({ recipe }: { recipe: RecipeWithRows }) {
  const vegan = isVeganRecipe(recipe);
  const hasBadges = vegan || recipe.category !== null || recipe.tags.length > 0;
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
          {vegan && (
            <Badge data-testid="vegan-badge" icon={<LeafIcon aria-hidden />}>
              {t("allergenMarks.vegan")}
            </Badge>
          )}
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
