import { ScreenPlaceholder } from "./ScreenPlaceholder";

export function InviteCodeScreen() {
  return <ScreenPlaceholder route="/invite-code" />;
}
