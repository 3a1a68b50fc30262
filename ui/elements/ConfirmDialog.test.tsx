import "./test-dom";
import { useState } from "react";
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { ConfirmDialog } from "./ConfirmDialog";

/** A caller that closes the dialog when asked to, like the screens do. */
function Harness({ onConfirm, confirmDisabled = false }: { onConfirm: () => void; confirmDisabled?: boolean }) {
  const [open, setOpen] = useState(true);
  const [closed, setClosed] = useState(0);
  return (
    <>
      <output data-testid="closed">{closed}</output>
      <ConfirmDialog
        open={open}
        title="Rezept löschen"
        message="Möchtest du dieses Rezept wirklich löschen?"
        cancelText="Abbrechen"
        confirmText="Löschen"
        confirmDisabled={confirmDisabled}
        onConfirm={onConfirm}
        onClose={() => {
          setOpen(false);
          setClosed((n) => n + 1);
        }}
      />
    </>
  );
}

describe("ConfirmDialog", () => {
  it("shows title, message and both buttons in a modal dialog", () => {
    render(<Harness onConfirm={() => {}} />);
    const dialog = screen.getByRole("dialog", { name: "Rezept löschen" });
    expect(dialog.textContent).toContain("Möchtest du dieses Rezept wirklich löschen?");
    expect(screen.getByRole("button", { name: "Abbrechen" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Löschen" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Schließen" })).toBeTruthy();
  });

  const dismissals: [string, (user: ReturnType<typeof userEvent.setup>) => Promise<void>][] = [
    ["Escape", (user) => user.keyboard("{Escape}")],
    ["the cancel button", (user) => user.click(screen.getByRole("button", { name: "Abbrechen" }))],
    ["the close button", (user) => user.click(screen.getByRole("button", { name: "Schließen" }))],
    [
      "a click on the overlay",
      (user) => user.click(document.querySelector<HTMLElement>('[data-slot="confirm-dialog-overlay"]')!),
    ],
  ];

  it.each(dismissals)("closes on %s without running the action", async (_, dismiss) => {
    const onConfirm = vi.fn();
    const user = userEvent.setup();
    render(<Harness onConfirm={onConfirm} />);
    await dismiss(user);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.getByTestId("closed").textContent).toBe("1");
    expect(onConfirm).not.toHaveBeenCalled();
  });

  it("runs the confirm action and leaves closing to the caller", async () => {
    const onConfirm = vi.fn();
    const user = userEvent.setup();
    render(<Harness onConfirm={onConfirm} />);
    await user.click(screen.getByRole("button", { name: "Löschen" }));
    expect(onConfirm).toHaveBeenCalledTimes(1);
    expect(screen.getByRole("dialog")).toBeTruthy();
    expect(screen.getByTestId("closed").textContent).toBe("0");
  });

  it("does not run the action while the confirming button is disabled", async () => {
    const onConfirm = vi.fn();
    const user = userEvent.setup();
    render(<Harness onConfirm={onConfirm} confirmDisabled />);
    const confirm = screen.getByRole("button", { name: "Löschen" }) as HTMLButtonElement;
    expect(confirm.disabled).toBe(true);
    await user.click(confirm);
    expect(onConfirm).not.toHaveBeenCalled();
  });

  it("puts the focus on the cancel button when it opens", () => {
    render(<Harness onConfirm={() => {}} />);
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Abbrechen" }));
  });
});
