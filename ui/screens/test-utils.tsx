// Test-only: draws the route table at a path with the session store in a
// chosen state, and records where the router went. The store keeps its real
// shape; tests replace its operations with fakes through setState.
import "@ui/elements/test-dom";
import { fireEvent, render, screen } from "@testing-library/react";
import { MemoryRouter, useLocation, useNavigationType } from "react-router";
import { vi } from "vitest";
import type { ProfileWithFamily, Session } from "@ui/backend/records";
import { TooltipProvider } from "@ui/elements";
import { useSessionStore, type SessionStore } from "@ui/state/session";
import { ErrorScreen } from "./frame/ErrorScreen";
import { AppRoutes } from "./routes";
import { ToastArea } from "./frame/ToastArea";
import { loadEveryDeferredPart } from "@ui/elements/deferred";

// Screens and element parts that the program loads as modules of their own
// are loaded here once, so that tests draw them in the same pass as the route.
await loadEveryDeferredPart();

// The notification area asks for the system appearance.
window.matchMedia ??= ((query: string) => ({
  matches: false,
  media: query,
  onchange: null,
  addListener: () => {},
  removeListener: () => {},
  addEventListener: () => {},
  removeEventListener: () => {},
  dispatchEvent: () => false,
})) as unknown as typeof window.matchMedia;

const pristine = useSessionStore.getState();

export const ANNA_ID = "5d0f4a8e-0000-4000-8000-00000000a11a";

export function memberSession(): Session {
  return {
    access_token: "access",
    token_type: "bearer",
    expires_in: 3600,
    expires_at: null,
    refresh_token: "refresh",
    user: { id: ANNA_ID, email: "anna@kellenglanz.test", user_metadata: { display_name: "Anna Beispiel" } },
  };
}

export function annaProfile(): ProfileWithFamily {
  return {
    id: ANNA_ID,
    display_name: "Anna Beispiel",
    morvent_family_id: null,
    avatar_path: null,
    updated_at: null,
    morvent_family: null,
  };
}

/** Puts the store into a state; operations default to fakes that do nothing. */
export function setStore(state: Partial<SessionStore> & { signedIn?: boolean } = {}) {
  const { signedIn = false, ...rest } = state;
  const session = signedIn ? memberSession() : null;
  useSessionStore.setState(
    {
      ...pristine,
      session,
      user: session?.user ?? null,
      profile: signedIn ? annaProfile() : null,
      isLoading: false,
      isInitialized: true,
      initialize: vi.fn(() => () => {}),
      signIn: vi.fn(async () => {}),
      signOut: vi.fn(async () => {
        useSessionStore.setState({ session: null, user: null, profile: null });
      }),
      deleteAccount: vi.fn(async () => {
        useSessionStore.setState({ session: null, user: null, profile: null });
      }),
      ...rest,
    },
    true,
  );
}

export function signOutInStore() {
  useSessionStore.setState({ session: null, user: null, profile: null });
}

/** Where the router is, and how it got there (PUSH, REPLACE, POP). */
export const where = () => {
  const el = document.querySelector<HTMLElement>('[data-testid="location"]');
  return { path: el?.dataset.path, action: el?.dataset.action };
};

function LocationProbe() {
  const location = useLocation();
  const action = useNavigationType();
  return <span hidden data-testid="location" data-path={location.pathname} data-action={action} />;
}

/** The frame as the root draws it, at `path`, on a memory history (after the `earlier` paths). */
export function renderAt(path: string, earlier: readonly string[] = []) {
  return render(
    <TooltipProvider delayDuration={0}>
      <ErrorScreen>
        <MemoryRouter initialEntries={[...earlier, path]} initialIndex={earlier.length}>
          <AppRoutes />
          <ToastArea />
          <LocationProbe />
        </MemoryRouter>
      </ErrorScreen>
    </TooltipProvider>,
  );
}

/**
 * The route pattern of the screen shown, or null when none is: every screen's
 * outermost element carries it as `data-route` ("/recipes/:id", "/favorites").
 */
export const shownRoute = () => document.querySelector<HTMLElement>("main [data-route]")?.dataset.route ?? null;

/** The notifications on screen (not those leaving), with their kind ("success", "error"). */
export const shownToasts = () =>
  [...document.querySelectorAll<HTMLElement>("[data-sonner-toast]")]
    .filter((el) => el.dataset.removed !== "true")
    .map((el) => ({ type: el.dataset.type, text: el.querySelector("[data-title]")?.textContent }));

/** The input with this id. */
export const field = (id: string) => document.getElementById(id) as HTMLInputElement;

/** Puts texts into inputs by id, one change each, as pasting would. */
export function fill(values: Record<string, string>) {
  for (const [id, value] of Object.entries(values)) fireEvent.change(field(id), { target: { value } });
}

/** The button with this accessible name. */
export const button = (name: string) => screen.getByRole("button", { name }) as HTMLButtonElement;
