import { useParams } from "react-router";
import { ScreenPlaceholder } from "@ui/screens/ScreenPlaceholder";

export type RecipeEditorMode = "new" | "edit";

export function RecipeEditorScreen({ mode }: { mode: RecipeEditorMode }) {
  const { id } = useParams();
  if (mode === "new") return <ScreenPlaceholder route="/recipes/new" />;
  return (
    <ScreenPlaceholder route="/recipes/:id/edit">
      <p data-testid="recipe-id">{id}</p>
    </ScreenPlaceholder>
  );
}
