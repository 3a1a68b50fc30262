import { ScreenPlaceholder } from "@ui/screens/ScreenPlaceholder";

export function InviteCodeScreen() {
  return <ScreenPlaceholder route="/invite-code" />;
}
