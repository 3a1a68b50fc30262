import { Navigate, Route, Routes } from "react-router";
import { AuthGuard } from "./frame/AuthGuard";
import { ChangePasswordScreen } from "./account/ChangePasswordScreen";
import { InfoScreen } from "./info/InfoScreen";
import { InitGate } from "./frame/InitGate";
import { InviteCodeScreen } from "./account/InviteCodeScreen";
import { LoginScreen } from "./account/LoginScreen";
import { PlanScreen } from "./plan/PlanScreen";
import { ProfileEditScreen } from "./account/ProfileEditScreen";
import { ProfileScreen } from "./account/ProfileScreen";
import { RecipeBrowserScreen } from "./recipes/RecipeBrowserScreen";
import { RecipeDetailScreen } from "./recipes/RecipeDetailScreen";
import { RecipeEditorScreen } from "./recipes/RecipeEditorScreen";
import { RegisterScreen } from "./account/RegisterScreen";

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
        <Route path="/plan" element={<PlanScreen />} />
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
