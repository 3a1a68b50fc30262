import { memo } from "react";
import { Link } from "react-router";
import { ClockIcon, HeartIcon } from "lucide-react";
import { MemberAvatar } from "@ui/elements";
import { useRecipePhoto } from "@ui/state/offline";
import type { RecipeSummary } from "@ui/state/recipes";
import { t } from "@ui/texts";

/**
 * The photo's box at the top of a card: rounded at the top as the card's
 * inside is (its radius less its 1px border), so that the card need not clip
 * its content to its corners: with that clip the web view paints all of a
 * card through a rounded mask, which slowed the paint of every new card.
 */
const PHOTO_BOX = "aspect-video w-full rounded-t-[calc(var(--radius-xl)-1px)]";

/**
 * One recipe of the browser's grid: the whole card links to its detail.
 * Drawn again only when its entry changes, not at every keystroke that
 * leaves it on the page; the grid may give a card another recipe.
 */
export const RecipeCard = memo(function RecipeCard({ recipe }: { recipe: RecipeSummary }) {
  const photo = useRecipePhoto(recipe.image_path, undefined, "card");
  return (
    <Link
      to={`/recipes/${encodeURIComponent(recipe.id)}`}
      data-testid="recipe-card"
      className="group flex flex-col rounded-xl border bg-card text-card-foreground shadow-sm transition-shadow outline-none hover:shadow-md focus-visible:border-ring focus-visible:ring-[3px] focus-visible:ring-ring/50"
    >
      {photo.pending ? (
        <div className={`${PHOTO_BOX} bg-muted`} />
      ) : photo.src ? (
        // The box is fixed by its aspect ratio and shows the placeholder's colour
        // until the photo is there; photos below the window's edge load when
        // scrolled near, and decoding does not hold up the first paint. A card
        // given another recipe gets a new image element, so the photo before
        // is not shown while the new one loads.
        <img
          key={photo.src}
          src={photo.src}
          alt={recipe.title}
          loading="lazy"
          decoding="async"
          className={`${PHOTO_BOX} bg-muted object-cover`}
          onError={photo.broken}
        />
      ) : (
        <div className={`${PHOTO_BOX} flex items-center justify-center bg-muted`}>
          <span className="text-sm text-muted-foreground">{t("recipe.card.noPhoto")}</span>
        </div>
      )}
      <div className="flex flex-col gap-1.5 p-4">
        <h3 data-testid="recipe-card-title" className="truncate font-semibold">
          {recipe.title}
        </h3>
        <div className="flex items-center gap-3 text-sm text-muted-foreground">
          {recipe.prep_time_minutes !== null && (
            <span data-testid="recipe-card-time" className="flex items-center gap-1">
              <ClockIcon aria-hidden className="size-3.5" />
              {`${recipe.prep_time_minutes} ${t("recipe.card.minuteShort")}`}
            </span>
          )}
          <span data-testid="recipe-card-favorites" className="flex items-center gap-1 text-link">
            <HeartIcon aria-hidden className="size-3.5 fill-current" />
            {recipe.favorites_count}
          </span>
        </div>
        {recipe.author && (
          <div className="flex items-center gap-2 text-sm text-muted-foreground">
            <MemberAvatar name={recipe.author.display_name} path={recipe.author.avatar_path} size="1.25rem" textSize="10px" />
            <span className="truncate">{recipe.author.display_name}</span>
          </div>
        )}
      </div>
    </Link>
  );
});
