import { ScreenPlaceholder } from "@ui/screens/ScreenPlaceholder";

export function ChangePasswordScreen() {
  return <ScreenPlaceholder route="/profile/change-password" />;
}
