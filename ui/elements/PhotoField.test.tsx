import "./test-dom";
import { fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { PhotoField } from "./PhotoField";

const photo = (name: string) => new File([new Uint8Array([1, 2, 3])], name, { type: "image/png" });
const input = () => document.getElementById("image") as HTMLInputElement;

describe("PhotoField", () => {
  it("opens the file chooser from its own German button, which alone is in the Tab order", async () => {
    render(<PhotoField id="image" chosen={null} onChoose={() => {}} />);
    const opened = vi.fn();
    input().addEventListener("click", opened);
    const button = screen.getByRole("button", { name: "Foto auswählen" });
    await userEvent.setup().click(button);
    expect(opened).toHaveBeenCalledTimes(1);
    expect(input().type).toBe("file");
    expect(input().accept).toBe("image/*");
    expect(input().tabIndex).toBe(-1);
    expect(screen.queryByTestId("photo-field-status")).toBeNull();
  });

  it.each([
    { chosen: null, hasCurrent: true, status: "Aktuelles Foto" },
    { chosen: photo("linsen.png"), hasCurrent: true, status: "linsen.png" },
    { chosen: photo("linsen.png"), hasCurrent: false, status: "linsen.png" },
  ])("shows $status beside the button", ({ chosen, hasCurrent, status }) => {
    render(<PhotoField id="image" chosen={chosen} hasCurrent={hasCurrent} onChoose={() => {}} />);
    expect(screen.getByTestId("photo-field-status").textContent).toBe(status);
    expect(screen.getByRole("button", { name: "Foto auswählen" }).getAttribute("aria-describedby")).toBe(
      screen.getByTestId("photo-field-status").id,
    );
  });

  it("reports a chosen file and nothing for a cancelled choice", async () => {
    const onChoose = vi.fn();
    render(<PhotoField id="image" chosen={null} onChoose={onChoose} />);
    await userEvent.setup().upload(input(), photo("erstes.png"));
    fireEvent.change(input(), { target: { files: [] } });
    expect(onChoose.mock.calls.map(([file]) => (file as File).name)).toEqual(["erstes.png"]);
  });
});
