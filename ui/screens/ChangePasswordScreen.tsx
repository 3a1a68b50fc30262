import { ScreenPlaceholder } from "./ScreenPlaceholder";

export function ChangePasswordScreen() {
  return <ScreenPlaceholder route="/profile/change-password" />;
}
