import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { toast } from "sonner";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { publicAvatarUrl } from "@ui/backend/storage";
import { useSessionStore, WRONG_PASSWORD, type ProfileChanges } from "@ui/state/session";
import { annaProfile, button, field, fill, renderAt, setStore, shownRoute, shownToasts, where } from "@ui/screens/test-utils";
import { service } from "./test-backend";

vi.mock("@ui/backend/instance", () => import("./test-backend"));

beforeEach(() => setStore());
afterEach(() => act(() => void toast.dismiss()));

const main = () => document.querySelector("main")!;
const initials = () => main().querySelector('[data-slot="member-avatar-initials"]');

const FAMILY = { id: "f-2", name: "Kellerwald" };
const withFamily = { ...annaProfile(), morvent_family_id: FAMILY.id, morvent_family: FAMILY };

describe("ProfileScreen", () => {
  it("shows a visitor the way to sign in or register", () => {
    renderAt("/profile");
    expect(shownRoute()).toBe("/profile");
    expect(main().textContent).toContain("Melde dich an, um dein Profil zu verwalten und eigene Rezepte zu erstellen.");
    const links = [...main().querySelectorAll("a")].map((a) => [a.textContent, a.getAttribute("href")]);
    expect(links).toEqual([
      ["Anmelden", "/login"],
      ["Jetzt registrieren", "/invite-code"],
    ]);
  });

  it("shows a member's avatar, name, family and account links", () => {
    setStore({ signedIn: true, profile: withFamily });
    renderAt("/profile");
    expect(initials()?.textContent).toBe("AB");
    expect(screen.getByTestId("profile-name").textContent).toBe("Anna Beispiel");
    expect(screen.getByTestId("profile-family").textContent).toBe("Kellerwald");
    const links = [...main().querySelectorAll("a")].map((a) => [a.textContent, a.getAttribute("href")]);
    expect(links).toEqual([
      ["Profil bearbeiten", "/profile/edit"],
      ["Passwort ändern", "/profile/change-password"],
    ]);
    expect(button("Abmelden")).toBeTruthy();
  });

  it("shows '?' and no name or family while the profile is not loaded", () => {
    setStore({ signedIn: true, profile: null });
    renderAt("/profile");
    expect(initials()?.textContent).toBe("?");
    expect(screen.getByTestId("profile-name").textContent).toBe("");
    expect(screen.queryByTestId("profile-family")).toBeNull();
  });

  it("follows signing in and out at once", () => {
    renderAt("/profile");
    expect(screen.queryByTestId("profile-name")).toBeNull();
    act(() => setStore({ signedIn: true }));
    expect(screen.getByTestId("profile-name").textContent).toBe("Anna Beispiel");
  });

  it("'Abmelden' signs out and then goes to /login", async () => {
    setStore({ signedIn: true });
    renderAt("/profile");
    await userEvent.click(main().querySelector("button")!);
    expect(useSessionStore.getState().signOut).toHaveBeenCalledTimes(1);
    await waitFor(() => expect(where()).toEqual({ path: "/login", action: "PUSH" }));
  });

  it("a failed sign-out stays, signed in, without a message", async () => {
    setStore({
      signedIn: true,
      signOut: vi.fn(async () => {
        throw new Error("offline");
      }),
    });
    renderAt("/profile");
    await userEvent.click(main().querySelector("button")!);
    await new Promise((r) => setTimeout(r, 50));
    expect(where().path).toBe("/profile");
    expect(screen.getByTestId("profile-name")).toBeTruthy();
    expect(shownToasts()).toEqual([]);
  });
});

describe("ProfileEditScreen", () => {
  let blobs: number;
  const created = vi.fn((_: Blob) => `blob:kellenglanz://app/${++blobs}`);
  const revoked = vi.fn();
  const png = (name = "ich.png") => new File(["png"], name, { type: "image/png" });
  const fileInput = () => document.querySelector<HTMLInputElement>('input[type="file"]')!;

  beforeEach(() => {
    blobs = 0;
    created.mockClear();
    revoked.mockClear();
    URL.createObjectURL = created;
    URL.revokeObjectURL = revoked;
    service.fetch.on("GET", "/rest/v1/morvent_families", { body: [{ id: "f-1", name: "Am Lerchenberg" }, FAMILY] });
  });

  /** Opens the avatar menu and returns its entries. */
  async function openAvatarMenu() {
    await userEvent.click(screen.getByRole("button", { name: "Profilbild" }));
    return [...document.querySelectorAll('[role="menuitem"]')].map((el) => el.textContent);
  }

  function saveSpy() {
    const updateProfile = vi.fn(async (_: ProfileChanges) => {});
    setStore({ signedIn: true, profile: { ...withFamily, avatar_path: `${withFamily.id}/avatar.png` }, updateProfile });
    return updateProfile;
  }

  it("starts from the profile: name, family and stored picture", async () => {
    saveSpy();
    renderAt("/profile/edit");
    expect(field("displayName").value).toBe("Anna Beispiel");
    await waitFor(() => expect(screen.getByLabelText("Morventsfamilie").textContent).toBe("Kellerwald"));
    expect(await openAvatarMenu()).toEqual(["Profilbild ändern", "Profilbild entfernen"]);
  });

  it("initials and their colour follow the name as it is typed", () => {
    setStore({ signedIn: true });
    renderAt("/profile/edit");
    expect(initials()?.textContent).toBe("AB");
    fill({ displayName: "clara" });
    expect(initials()?.textContent).toBe("C");
    fill({ displayName: "" });
    expect(initials()?.textContent).toBe("?");
  });

  it("refuses a blank name with one notification", async () => {
    const updateProfile = saveSpy();
    renderAt("/profile/edit");
    fill({ displayName: "   " });
    await userEvent.click(button("Speichern"));
    await waitFor(() => expect(shownToasts()).toEqual([{ type: "error", text: "Bitte gib einen Anzeigenamen ein." }]));
    expect(updateProfile).not.toHaveBeenCalled();
  });

  it("saves the trimmed name and the family, keeps the stored picture, stays with the fields as they are", async () => {
    const updateProfile = saveSpy();
    renderAt("/profile/edit");
    fill({ displayName: "  Anna B.  " });
    await userEvent.click(screen.getByLabelText("Morventsfamilie"));
    await userEvent.click(await screen.findByText("Am Lerchenberg", { selector: "[cmdk-item]" }));
    fireEvent.submit(field("displayName").form!);
    await waitFor(() => expect(shownToasts()).toEqual([{ type: "success", text: "Profil wurde aktualisiert." }]));
    expect(updateProfile.mock.calls).toEqual([[{ displayName: "Anna B.", morventFamilyId: "f-1" }]]);
    expect("avatarFile" in updateProfile.mock.calls[0]![0]).toBe(false);
    expect(where().path).toBe("/profile/edit");
    expect(field("displayName").value).toBe("  Anna B.  ");
  });

  it.each([
    {
      what: "removing the stored picture passes none",
      stored: true,
      steps: ["remove"],
      avatar: null,
    },
    { what: "a member without picture who chooses none passes none", stored: false, steps: [], avatar: null },
    { what: "a chosen picture is passed as the file", stored: true, steps: ["choose"], avatar: "ich.png" },
    { what: "a picture chosen and removed again passes none", stored: false, steps: ["choose", "remove"], avatar: null },
    { what: "the second of two chosen pictures is passed", stored: false, steps: ["choose", "choose2"], avatar: "du.png" },
  ])("$what", async ({ stored, steps, avatar }) => {
    const updateProfile = saveSpy();
    if (!stored) useSessionStore.setState({ profile: { ...withFamily, avatar_path: null } });
    renderAt("/profile/edit");
    for (const step of steps) {
      if (step === "remove") {
        await openAvatarMenu();
        await userEvent.click(screen.getByRole("menuitem", { name: "Profilbild entfernen" }));
      } else {
        await userEvent.upload(fileInput(), png(step === "choose2" ? "du.png" : "ich.png"));
      }
    }
    await userEvent.click(button("Speichern"));
    await waitFor(() => expect(updateProfile).toHaveBeenCalledTimes(1));
    const passed = updateProfile.mock.calls[0]![0].avatarFile;
    expect(passed === null ? null : passed?.name).toBe(avatar);
  });

  it("shows a chosen picture at once and releases each local preview when replaced and when the screen closes", async () => {
    saveSpy();
    const { unmount } = renderAt("/profile/edit");
    await userEvent.upload(fileInput(), png());
    expect(created).toHaveBeenCalledTimes(1);
    expect(revoked).not.toHaveBeenCalled();
    await userEvent.upload(fileInput(), png("du.png"));
    expect(revoked.mock.calls).toEqual([["blob:kellenglanz://app/1"]]);
    await openAvatarMenu();
    await userEvent.click(screen.getByRole("menuitem", { name: "Profilbild entfernen" }));
    expect(revoked.mock.calls).toEqual([["blob:kellenglanz://app/1"], ["blob:kellenglanz://app/2"]]);
    expect(await openAvatarMenu()).toEqual(["Profilbild ändern"]);
    await userEvent.keyboard("{Escape}");
    await userEvent.upload(fileInput(), png());
    unmount();
    expect(revoked.mock.calls.at(-1)).toEqual(["blob:kellenglanz://app/3"]);
    // The stored picture's address is no local preview and is never released.
    expect(revoked.mock.calls.flat()).not.toContain(publicAvatarUrl(`${withFamily.id}/avatar.png`));
  });

  it("'Profilbild ändern' opens the file chooser for one image", async () => {
    saveSpy();
    renderAt("/profile/edit");
    const click = vi.spyOn(fileInput(), "click");
    await openAvatarMenu();
    await userEvent.click(screen.getByRole("menuitem", { name: "Profilbild ändern" }));
    expect(click).toHaveBeenCalledTimes(1);
    expect(fileInput().accept).toBe("image/*");
    expect(fileInput().multiple).toBe(false);
  });

  it("a failed save shows one error notification and keeps the entries; the button reads 'Laden' meanwhile", async () => {
    let fail!: (e: Error) => void;
    const updateProfile = vi.fn(() => new Promise<void>((_, reject) => (fail = reject)));
    setStore({ signedIn: true, updateProfile });
    renderAt("/profile/edit");
    fill({ displayName: "Anna Neu" });
    await userEvent.click(button("Speichern"));
    expect(button("Laden").disabled).toBe(true);
    await act(async () => fail(new Error("Unsupported file type: image/heic")));
    await waitFor(() => expect(shownToasts()).toEqual([{ type: "error", text: "Profil konnte nicht gespeichert werden." }]));
    expect(button("Speichern").disabled).toBe(false);
    expect(field("displayName").value).toBe("Anna Neu");
  });

  it("takes the profile that arrives after the screen opened, unless something was entered", async () => {
    const updateProfile = vi.fn(async (_: ProfileChanges) => {});
    setStore({ signedIn: true, profile: null, updateProfile });
    renderAt("/profile/edit");
    expect(field("displayName").value).toBe("");
    act(() => useSessionStore.setState({ profile: { ...withFamily, avatar_path: "x/avatar.png" } }));
    expect(field("displayName").value).toBe("Anna Beispiel");
    await userEvent.click(button("Speichern"));
    expect(updateProfile.mock.calls).toEqual([[{ displayName: "Anna Beispiel", morventFamilyId: "f-2" }]]);
  });

  it("keeps what was entered before the profile arrived", () => {
    setStore({ signedIn: true, profile: null });
    renderAt("/profile/edit");
    fill({ displayName: "Eigener Name" });
    act(() => useSessionStore.setState({ profile: withFamily }));
    expect(field("displayName").value).toBe("Eigener Name");
  });

  it("later changes of the profile do not refill the fields", () => {
    setStore({ signedIn: true });
    renderAt("/profile/edit");
    act(() => useSessionStore.setState({ profile: { ...annaProfile(), display_name: "Von anderswo" } }));
    expect(field("displayName").value).toBe("Anna Beispiel");
  });

  it.each([
    { how: "'Abbrechen'", leave: () => userEvent.click(button("Abbrechen")) },
    { how: "Escape", leave: () => userEvent.keyboard("{Escape}") },
  ])("$how goes one step back without saving", async ({ leave }) => {
    const updateProfile = saveSpy();
    renderAt("/profile/edit", ["/profile"]);
    fill({ displayName: "Verworfen" });
    await leave();
    await waitFor(() => expect(where()).toEqual({ path: "/profile", action: "POP" }));
    expect(updateProfile).not.toHaveBeenCalled();
  });

  it("Escape with the family list open closes only the list", async () => {
    saveSpy();
    renderAt("/profile/edit", ["/profile"]);
    await userEvent.click(screen.getByLabelText("Morventsfamilie"));
    await userEvent.keyboard("{Escape}");
    expect(where().path).toBe("/profile/edit");
  });
});

describe("ChangePasswordScreen", () => {
  const valid = { currentPassword: "KellenDemo1", newPassword: "Kellen2026", confirmPassword: "Kellen2026" };
  const values = () => Object.keys(valid).map((id) => field(id).value);

  it("shows three password fields with their labels and placeholders", () => {
    setStore({ signedIn: true });
    renderAt("/profile/change-password");
    const rows = Object.keys(valid).map((id) => [
      document.querySelector(`label[for="${id}"]`)?.textContent,
      field(id).type,
      field(id).placeholder,
    ]);
    expect(rows).toEqual([
      ["Aktuelles Passwort", "password", "Aktuelles Passwort eingeben"],
      ["Neues Passwort", "password", "Mindestens 8 Zeichen"],
      ["Passwort bestätigen", "password", "Passwort wiederholen"],
    ]);
  });

  it.each([
    { why: "no current password", entries: { ...valid, currentPassword: "" }, text: "Bitte gib dein aktuelles Passwort ein." },
    { why: "no upper-case letter", entries: { ...valid, newPassword: "kellen12", confirmPassword: "kellen12" }, text: "Mind. 8 Zeichen, Groß-/Kleinbuchstabe und Zahl." },
    { why: "a confirmation one character off", entries: { ...valid, confirmPassword: "Kellen2027" }, text: "Passwörter stimmen nicht überein." },
  ])("refuses $why with one notification and sends nothing", async ({ entries, text }) => {
    const updatePassword = vi.fn(async () => {});
    setStore({ signedIn: true, updatePassword });
    renderAt("/profile/change-password");
    fill(entries);
    await userEvent.click(button("Passwort ändern"));
    await waitFor(() => expect(shownToasts()).toEqual([{ type: "error", text }]));
    expect(updatePassword).not.toHaveBeenCalled();
    expect(values()).toEqual(Object.values(entries));
  });

  it("changes the password with both values exactly as typed, then empties the fields and stays", async () => {
    const updatePassword = vi.fn(async () => {});
    setStore({ signedIn: true, updatePassword });
    renderAt("/profile/change-password");
    fill({ currentPassword: " alt ", newPassword: "Kellen 2026 ", confirmPassword: "Kellen 2026 " });
    await userEvent.click(button("Passwort ändern"));
    await waitFor(() => expect(shownToasts()).toEqual([{ type: "success", text: "Passwort wurde geändert." }]));
    expect(updatePassword).toHaveBeenCalledWith(" alt ", "Kellen 2026 ");
    expect(values()).toEqual(["", "", ""]);
    expect(where().path).toBe("/profile/change-password");
  });

  it.each([
    { failure: new Error(WRONG_PASSWORD), text: "Aktuelles Passwort ist falsch." },
    { failure: Object.assign(new Error("New password should be different from the old password."), { status: 422 }), text: "Passwort konnte nicht geändert werden." },
  ])("a failure '$failure.message' shows '$text' and keeps the fields", async ({ failure, text }) => {
    let fail!: (e: Error) => void;
    setStore({ signedIn: true, updatePassword: vi.fn(() => new Promise<void>((_, reject) => (fail = reject))) });
    renderAt("/profile/change-password");
    fill(valid);
    await userEvent.click(button("Passwort ändern"));
    expect(button("Laden").disabled).toBe(true);
    await act(async () => fail(failure));
    await waitFor(() => expect(shownToasts()).toEqual([{ type: "error", text }]));
    expect(values()).toEqual(Object.values(valid));
    expect(button("Passwort ändern").disabled).toBe(false);
  });

  it.each([
    { how: "'Abbrechen'", leave: () => userEvent.click(button("Abbrechen")) },
    { how: "Escape", leave: () => userEvent.keyboard("{Escape}") },
  ])("$how goes one step back", async ({ leave }) => {
    setStore({ signedIn: true });
    renderAt("/profile/change-password", ["/info"]);
    await leave();
    await waitFor(() => expect(where()).toEqual({ path: "/info", action: "POP" }));
  });
});
