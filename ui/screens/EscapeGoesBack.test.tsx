import "@ui/elements/test-dom";
import { useState } from "react";
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import { describe, expect, it } from "vitest";
import { ConfirmDialog, DropdownSelect, Menu, MenuContent, MenuItem, MenuTrigger, NumberStepper } from "@ui/elements";
import { EscapeGoesBack } from "./EscapeGoesBack";

function Path() {
  return <span data-testid="path">{useLocation().pathname}</span>;
}

function EditingScreen() {
  const [dialog, setDialog] = useState(false);
  const [value, setValue] = useState(4);
  const [unit, setUnit] = useState("");
  return (
    <div>
      <EscapeGoesBack />
      <input aria-label="Titel" />
      <NumberStepper value={value} onChange={setValue} label="Portionen" />
      <button type="button" onClick={() => setDialog(true)}>
        Dialog
      </button>
      <ConfirmDialog
        open={dialog}
        title="Frage"
        message="Sicher?"
        cancelText="Abbrechen"
        confirmText="Ja"
        onConfirm={() => setDialog(false)}
        onClose={() => setDialog(false)}
      />
      <DropdownSelect
        value={unit}
        onValueChange={setUnit}
        placeholder="Einheit"
        options={[
          { value: "g", label: "g" },
          { value: "kg", label: "kg" },
        ]}
      />
      <Menu>
        <MenuTrigger>Menü</MenuTrigger>
        <MenuContent>
          <MenuItem>Eintrag</MenuItem>
        </MenuContent>
      </Menu>
    </div>
  );
}

function renderScreen() {
  return render(
    <MemoryRouter initialEntries={["/", "/edit"]} initialIndex={1}>
      <Routes>
        <Route path="/" element={<p>Start</p>} />
        <Route path="/edit" element={<EditingScreen />} />
      </Routes>
      <Path />
    </MemoryRouter>,
  );
}

const path = () => screen.getByTestId("path").textContent;

describe("EscapeGoesBack", () => {
  it("goes one step back on Escape, also from inside a field", async () => {
    const user = userEvent.setup();
    renderScreen();
    await user.click(screen.getByLabelText("Titel"));
    await user.keyboard("Linsen{Escape}");
    expect(path()).toBe("/");
  });

  it("ends a stepper's direct entry and leaves the screen with the same key", async () => {
    const user = userEvent.setup();
    renderScreen();
    await user.click(screen.getByRole("button", { name: /^Portionen direkt eingeben: / }));
    await user.keyboard("9{Escape}");
    expect(path()).toBe("/");
  });

  it.each([
    ["a dialog", async (user: ReturnType<typeof userEvent.setup>) => user.click(screen.getByRole("button", { name: "Dialog" })), "dialog"],
    ["a drop-down list", async (user: ReturnType<typeof userEvent.setup>) => user.click(screen.getByRole("combobox")), "listbox"],
    ["a menu", async (user: ReturnType<typeof userEvent.setup>) => user.click(screen.getByRole("button", { name: "Menü" })), "menu"],
  ] as const)("leaves Escape to %s that is open, which closes; the next Escape goes back", async (_, open, role) => {
    const user = userEvent.setup();
    renderScreen();
    await open(user);
    // A drop-down list may draw its list a moment after the press (its control is loaded on demand).
    expect(await screen.findByRole(role)).toBeTruthy();
    await user.keyboard("{Escape}");
    expect(path()).toBe("/edit");
    expect(screen.queryByRole(role)).toBeNull();
    await user.keyboard("{Escape}");
    expect(path()).toBe("/");
  });

  it("stops watching when the screen closes", async () => {
    const user = userEvent.setup();
    renderScreen();
    await user.keyboard("{Escape}");
    expect(path()).toBe("/");
    await user.keyboard("{Escape}");
    expect(path()).toBe("/");
  });
});
