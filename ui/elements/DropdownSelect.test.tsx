import "./test-dom";
import { useState } from "react";
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeAll, describe, expect, it, vi } from "vitest";
import { loadEveryDeferredPart } from "./deferred";
import { DropdownSelect, type DropdownOption } from "./DropdownSelect";

const units: DropdownOption[] = [
  { value: "g", label: "Gramm" },
  { value: "Stk", label: "Stück" },
  { value: "__none__", label: "Keine Einheit" },
];

function Harness({
  initial,
  onChange,
  showUnlisted,
}: {
  initial: string | null;
  onChange: (v: string) => void;
  showUnlisted?: boolean;
}) {
  const [value, setValue] = useState<string | null>(initial);
  return (
    <DropdownSelect
      options={units}
      value={value}
      showUnlisted={showUnlisted}
      placeholder="Einheit"
      aria-label="Einheit wählen"
      width="7rem"
      onValueChange={(v) => {
        onChange(v);
        setValue(v);
      }}
    />
  );
}

const face = () => screen.getByRole("combobox", { name: "Einheit wählen" });

describe("DropdownSelect", () => {
  // The list's module is in (the face before it is: DropdownSelect.face.test.tsx).
  beforeAll(() => loadEveryDeferredPart());

  it("shows the placeholder while nothing is chosen", () => {
    for (const initial of [null, ""]) {
      const { unmount } = render(<Harness initial={initial} onChange={() => {}} />);
      expect(face().textContent).toBe("Einheit");
      expect(face().hasAttribute("data-placeholder")).toBe(true);
      expect(face().style.width).toBe("7rem");
      unmount();
    }
  });

  it("shows the chosen entry's label, not its value", () => {
    render(<Harness initial="Stk" onChange={() => {}} />);
    expect(face().textContent).toBe("Stück");
    expect(face().hasAttribute("data-placeholder")).toBe(false);
  });

  it("shows a value missing from the list as it is", () => {
    render(<Harness initial="Becher" onChange={() => {}} />);
    expect(face().textContent).toBe("Becher");
  });

  it("can leave the face blank for a value missing from the list, without the placeholder", () => {
    render(<Harness initial="Becher" showUnlisted={false} onChange={() => {}} />);
    expect(face().textContent).toBe("");
    expect(face().hasAttribute("data-placeholder")).toBe(false);
  });

  it("reports the chosen value, including the value of the 'nothing' entry", async () => {
    const onChange = vi.fn();
    const user = userEvent.setup();
    render(<Harness initial="g" onChange={onChange} />);

    await user.click(face());
    const list = screen.getByRole("listbox");
    expect(screen.getAllByRole("option").map((o) => o.textContent)).toEqual(["Gramm", "Stück", "Keine Einheit"]);
    expect(screen.getByRole("option", { name: "Gramm" }).getAttribute("aria-selected")).toBe("true");
    await user.click(screen.getByRole("option", { name: "Keine Einheit" }));

    expect(onChange).toHaveBeenCalledWith("__none__");
    expect(list.isConnected).toBe(false);
    expect(face().textContent).toBe("Keine Einheit");
  });

  it("is worked with the keyboard", async () => {
    const onChange = vi.fn();
    const user = userEvent.setup();
    render(<Harness initial={null} onChange={onChange} />);
    face().focus();
    await user.keyboard("{Enter}");
    await user.keyboard("{ArrowDown}{Enter}");
    expect(onChange).toHaveBeenCalledTimes(1);
    expect(onChange).toHaveBeenCalledWith("Stk");
    expect(screen.queryByRole("listbox")).toBeNull();
  });
});
