import { useParams } from "react-router";
import { ScreenPlaceholder } from "@ui/screens/ScreenPlaceholder";

export function RecipeDetailScreen() {
  const { id } = useParams();
  return (
    <ScreenPlaceholder route="/recipes/:id">
      <p data-testid="recipe-id">{id}</p>
    </ScreenPlaceholder>
  );
}
