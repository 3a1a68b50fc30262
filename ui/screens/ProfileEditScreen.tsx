import { ScreenPlaceholder } from "./ScreenPlaceholder";

export function ProfileEditScreen() {
  return <ScreenPlaceholder route="/profile/edit" />;
}
