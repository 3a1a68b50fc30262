import { ScreenPlaceholder } from "@ui/screens/ScreenPlaceholder";

export function RegisterScreen() {
  return <ScreenPlaceholder route="/register" />;
}
