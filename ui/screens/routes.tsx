import { matchPath, Navigate, Route, Routes } from "react-router";
import { AuthGuard } from "./frame/AuthGuard";
import { InitGate } from "./frame/InitGate";
import { ScreenArea } from "./frame/ScreenArea";
import { lazyComponent } from "./lazy-component";
import { RecipeBrowserScreen } from "./browse/RecipeBrowserScreen";

// The recipe browser is where the program starts; every other screen is a
// module of its own, loaded when it is first shown.
const RecipeDetailScreen = lazyComponent(() => import("./detail/RecipeDetailScreen").then((m) => m.RecipeDetailScreen));
const RecipeEditorScreen = lazyComponent(() => import("./editor/RecipeEditorScreen").then((m) => m.RecipeEditorScreen));
const ProfileScreen = lazyComponent(() => import("./account/ProfileScreen").then((m) => m.ProfileScreen));
const ProfileEditScreen = lazyComponent(() => import("./account/ProfileEditScreen").then((m) => m.ProfileEditScreen));
const ChangePasswordScreen = lazyComponent(() =>
  import("./account/ChangePasswordScreen").then((m) => m.ChangePasswordScreen),
);
const InfoScreen = lazyComponent(() => import("./info/InfoScreen").then((m) => m.InfoScreen));
const PlanScreen = lazyComponent(() => import("./plan/PlanScreen").then((m) => m.PlanScreen));
const InviteCodeScreen = lazyComponent(() => import("./account/InviteCodeScreen").then((m) => m.InviteCodeScreen));
const LoginScreen = lazyComponent(() => import("./account/LoginScreen").then((m) => m.LoginScreen));
const RegisterScreen = lazyComponent(() => import("./account/RegisterScreen").then((m) => m.RegisterScreen));
const ForgotPasswordScreen = lazyComponent(() =>
  import("./account/ForgotPasswordScreen").then((m) => m.ForgotPasswordScreen),
);

// The screens loaded as modules of their own, by the routes they serve.
const LAZY_SCREENS: readonly [string, { preload: () => Promise<unknown> }][] = [
  ["/recipes/new", RecipeEditorScreen],
  ["/recipes/:id/edit", RecipeEditorScreen],
  ["/recipes/:id", RecipeDetailScreen],
  ["/profile", ProfileScreen],
  ["/profile/edit", ProfileEditScreen],
  ["/profile/change-password", ChangePasswordScreen],
  ["/info", InfoScreen],
  ["/plan", PlanScreen],
  ["/invite-code", InviteCodeScreen],
  ["/login", LoginScreen],
  ["/login/forgot-password", ForgotPasswordScreen],
  ["/register", RegisterScreen],
];

/**
 * Loads the module of the screen at `path` (at once when it is part of the
 * first script), so that a program started on that address draws the
 * screen together with the frame instead of a moment after it.
 */
export function preloadScreenAt(path: string): Promise<unknown> {
  const found = LAZY_SCREENS.find(([pattern]) => matchPath(pattern, path));
  return found ? found[1].preload() : Promise.resolve();
}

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
        <Route element={<ScreenArea />}>
          <Route path="/" element={<RecipeBrowserScreen view="all" />} />
          <Route path="/favorites" element={<RecipeBrowserScreen view="favorites" />} />
          <Route path="/recipes/:id" element={<RecipeDetailScreen />} />
          <Route path="/profile" element={<ProfileScreen />} />
          <Route path="/info" element={<InfoScreen />} />
          <Route path="/plan" element={<PlanScreen />} />
          <Route path="/invite-code" element={<InviteCodeScreen />} />
          <Route path="/login" element={<LoginScreen />} />
          <Route path="/login/forgot-password" element={<ForgotPasswordScreen />} />
          <Route path="/register" element={<RegisterScreen />} />
        </Route>
      </Route>
      <Route element={<AuthGuard />}>
        <Route element={<ScreenArea />}>
          <Route path="/recipes/new" element={<RecipeEditorScreen mode="new" />} />
          <Route path="/recipes/:id/edit" element={<RecipeEditorScreen mode="edit" />} />
          <Route path="/profile/edit" element={<ProfileEditScreen />} />
          <Route path="/profile/change-password" element={<ChangePasswordScreen />} />
        </Route>
      </Route>
      <Route path="*" element={<Navigate to="/" />} />
    </Routes>
  );
}
