import "@ui/elements/test-dom";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter } from "react-router";
import { describe, expect, it, vi } from "vitest";

vi.mock("@ui/backend/instance", async () => {
  const { createTestClient } = await import("@ui/backend/testing");
  return { backend: createTestClient().client };
});

// The avatar before the menu's module is in: every case starts from modules
// loaded afresh, with a signed-in member.
async function freshMenu() {
  vi.resetModules();
  const { useSessionStore } = await import("@ui/state/session");
  const { loadEveryDeferredPart } = await import("@ui/elements/deferred");
  const { UserMenu } = await import("./UserMenu");
  useSessionStore.setState({
    profile: { id: "u1", display_name: "Anna Beispiel", avatar_path: null, morvent_family_id: null, updated_at: null } as never,
  });
  render(
    <MemoryRouter>
      <UserMenu />
    </MemoryRouter>,
  );
  return { loadEveryDeferredPart };
}

const trigger = () => screen.getByTestId("user-menu-trigger");
const ENTRIES = ["Info", "Profil bearbeiten", "Passwort ändern", "Account löschen", "Abmelden"];

describe("UserMenu before its menu is loaded", () => {
  it("draws the avatar as the menu's closed trigger does", async () => {
    const { loadEveryDeferredPart } = await freshMenu();
    const attributes = (el: HTMLElement) =>
      Object.fromEntries([...el.attributes].filter((a) => a.name !== "id").map((a) => [a.name, a.value]));
    const face = { attributes: attributes(trigger()), inner: trigger().innerHTML };
    expect(face.attributes).toMatchObject({ "aria-haspopup": "menu", "aria-expanded": "false", "data-state": "closed" });
    await act(() => loadEveryDeferredPart());
    await act(async () => trigger().focus());
    await waitFor(() => expect(trigger().hasAttribute("id")).toBe(true));
    expect({ attributes: attributes(trigger()), inner: trigger().innerHTML }).toEqual(face);
    expect(document.activeElement).toBe(trigger());
  });

  it("opens on a press with its five entries", async () => {
    await freshMenu();
    const user = userEvent.setup();
    await user.click(trigger());
    const menu = await screen.findByRole("menu");
    expect([...menu.querySelectorAll('[role="menuitem"]')].map((el) => el.textContent)).toEqual(ENTRIES);
  });

  it.each(["Enter", " ", "ArrowDown"])("opens on '%s' pressed before the menu is in, the first entry focused", async (key) => {
    await freshMenu();
    act(() => {
      trigger().focus();
      fireEvent.keyDown(trigger(), { key });
    });
    await screen.findByRole("menu");
    await waitFor(() => expect(document.activeElement?.textContent).toBe("Info"));
  });
});
