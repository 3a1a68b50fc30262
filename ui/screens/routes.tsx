import { Navigate, Route, Routes } from "react-router";
import { AuthGuard } from "./AuthGuard";
import { ChangePasswordScreen } from "./ChangePasswordScreen";
import { InfoScreen } from "./InfoScreen";
import { InitGate } from "./InitGate";
import { InviteCodeScreen } from "./InviteCodeScreen";
import { LoginScreen } from "./LoginScreen";
import { ProfileEditScreen } from "./ProfileEditScreen";
import { ProfileScreen } from "./ProfileScreen";
import { RecipeBrowserScreen } from "./RecipeBrowserScreen";
import { RecipeDetailScreen } from "./RecipeDetailScreen";
import { RecipeEditorScreen } from "./RecipeEditorScreen";
import { RegisterScreen } from "./RegisterScreen";

/**
 * Every address of the interface. Each group draws its own frame, so moving
 * between a public and a member-only route draws the frame anew. Fixed
 * segments rank above parameters (/recipes/new is the editor, not a recipe
 * called "new"); any other path goes to / as a new history entry.
 */
export function AppRoutes() {
  return (
    <Routes>
      <Route element={<InitGate />}>
        <Route path="/" element={<RecipeBrowserScreen view="all" />} />
        <Route path="/favorites" element={<RecipeBrowserScreen view="favorites" />} />
        <Route path="/recipes/:id" element={<RecipeDetailScreen />} />
        <Route path="/profile" element={<ProfileScreen />} />
        <Route path="/info" element={<InfoScreen />} />
        <Route path="/invite-code" element={<InviteCodeScreen />} />
        <Route path="/login" element={<LoginScreen />} />
        <Route path="/register" element={<RegisterScreen />} />
      </Route>
      <Route element={<AuthGuard />}>
        <Route path="/recipes/new" element={<RecipeEditorScreen mode="new" />} />
        <Route path="/recipes/:id/edit" element={<RecipeEditorScreen mode="edit" />} />
        <Route path="/profile/edit" element={<ProfileEditScreen />} />
        <Route path="/profile/change-password" element={<ChangePasswordScreen />} />
      </Route>
      <Route path="*" element={<Navigate to="/" />} />
    </Routes>
  );
}
