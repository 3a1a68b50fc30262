import { ScreenPlaceholder } from "./ScreenPlaceholder";

export function InfoScreen() {
  return <ScreenPlaceholder route="/info" />;
}
