import { ScreenPlaceholder } from "@ui/screens/ScreenPlaceholder";

export function InfoScreen() {
  return <ScreenPlaceholder route="/info" />;
}
