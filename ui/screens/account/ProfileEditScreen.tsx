import { ScreenPlaceholder } from "@ui/screens/ScreenPlaceholder";

export function ProfileEditScreen() {
  return <ScreenPlaceholder route="/profile/edit" />;
}
