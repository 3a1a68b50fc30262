import { ScreenPlaceholder } from "./ScreenPlaceholder";

export type RecipeBrowserView = "all" | "favorites";

export function RecipeBrowserScreen({ view }: { view: RecipeBrowserView }) {
  return <ScreenPlaceholder route={view === "favorites" ? "/favorites" : "/"} />;
}
