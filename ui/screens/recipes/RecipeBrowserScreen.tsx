import { ScreenPlaceholder } from "@ui/screens/ScreenPlaceholder";

export type RecipeBrowserView = "all" | "favorites";

export function RecipeBrowserScreen({ view }: { view: RecipeBrowserView }) {
  return <ScreenPlaceholder route={view === "favorites" ? "/favorites" : "/"} />;
}
