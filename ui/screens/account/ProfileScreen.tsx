import { ScreenPlaceholder } from "@ui/screens/ScreenPlaceholder";

export function ProfileScreen() {
  return <ScreenPlaceholder route="/profile" />;
}
