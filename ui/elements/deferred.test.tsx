import "./test-dom";
import { useState } from "react";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { Link, MemoryRouter } from "react-router";
import { describe, expect, it, vi } from "vitest";
import type { DropdownOption, DropdownSelectProps } from "./DropdownSelect";

// The faces the elements draw before their code is in. Every case starts
// from modules loaded afresh, so that nothing of the deferred parts is in.
async function fresh() {
  vi.resetModules();
  const deferred = await import("./deferred");
  const { DropdownSelect } = await import("./DropdownSelect");
  const { Tooltip } = await import("./Tooltip");
  return { loadEveryDeferredPart: deferred.loadEveryDeferredPart, DropdownSelect, Tooltip };
}

const units: DropdownOption[] = [
  { value: "g", label: "Gramm" },
  { value: "Stk", label: "Stück" },
  { value: "__none__", label: "Keine Einheit" },
];

type Select = (props: DropdownSelectProps) => React.ReactNode;

function Harness({ Select, initial, onChange }: { Select: Select; initial: string | null; onChange: (v: string) => void }) {
  const [value, setValue] = useState<string | null>(initial);
  return (
    <Select
      options={units}
      value={value}
      placeholder="Einheit"
      aria-label="Einheit wählen"
      onValueChange={(v) => {
        onChange(v);
        setValue(v);
      }}
    />
  );
}

const face = () => screen.getByRole("combobox", { name: "Einheit wählen" });

/** The closed face as markup, without the list's generated id. */
const drawn = (el: HTMLElement) => {
  const copy = el.cloneNode(true) as HTMLElement;
  copy.removeAttribute("aria-controls");
  return {
    attributes: Object.fromEntries([...copy.attributes].map((a) => [a.name, a.value])),
    inner: copy.innerHTML,
  };
};

describe("DropdownSelect before its list is loaded", () => {
  it("draws the closed face node for node as the loaded control does", async () => {
    const { DropdownSelect, loadEveryDeferredPart } = await fresh();
    const cases: Partial<DropdownSelectProps>[] = [
      { value: null },
      { value: "Stk" },
      { value: "Becher" },
      { value: "Becher", showUnlisted: false },
      { value: "g", disabled: true, size: "small", width: "7rem", "aria-invalid": true, id: "unit", className: "shrink-0" },
    ];
    const draw = (props: Partial<DropdownSelectProps>) => {
      const view = render(
        <DropdownSelect options={units} value={null} onValueChange={() => {}} placeholder="Einheit" aria-label="Einheit wählen" {...props} />,
      );
      const result = drawn(face());
      view.unmount();
      return result;
    };
    const faces = cases.map(draw);
    await loadEveryDeferredPart();
    expect(cases.map(draw)).toEqual(faces);
  });

  it("opens the list on a mouse press and reports the choice", async () => {
    const { DropdownSelect } = await fresh();
    const onChange = vi.fn();
    const user = userEvent.setup();
    render(<Harness Select={DropdownSelect} initial="g" onChange={onChange} />);
    await user.click(face());
    await screen.findByRole("listbox");
    expect(screen.getAllByRole("option").map((o) => o.textContent)).toEqual(["Gramm", "Stück", "Keine Einheit"]);
    await user.click(screen.getByRole("option", { name: "Keine Einheit" }));
    expect(onChange).toHaveBeenCalledWith("__none__");
    expect(face().textContent).toBe("Keine Einheit");
  });

  it("keeps the focus when the loaded control takes its place, and is then worked with keys", async () => {
    const { DropdownSelect } = await fresh();
    const onChange = vi.fn();
    const user = userEvent.setup();
    render(<Harness Select={DropdownSelect} initial={null} onChange={onChange} />);
    const before = face();
    await user.tab();
    await waitFor(() => expect(face()).not.toBe(before));
    expect(document.activeElement).toBe(face());
    expect(screen.queryByRole("listbox")).toBeNull();
    await user.keyboard("{Enter}");
    await screen.findByRole("listbox");
    await user.keyboard("{ArrowDown}{Enter}");
    expect(onChange).toHaveBeenCalledWith("Stk");
    expect(screen.queryByRole("listbox")).toBeNull();
  });

  it("opens on a key pressed before the list is in", async () => {
    const { DropdownSelect } = await fresh();
    render(<Harness Select={DropdownSelect} initial="g" onChange={() => {}} />);
    act(() => {
      face().focus();
      fireEvent.keyDown(face(), { key: "ArrowDown" });
    });
    expect(await screen.findByRole("listbox")).toBeTruthy();
  });

  it.each([
    { initial: "g", key: "s", chosen: "Stk" },
    { initial: "g", key: "K", chosen: "__none__" },
    { initial: null, key: "g", chosen: "g" },
    { initial: "g", key: "g", chosen: undefined },
    { initial: "g", key: "x", chosen: undefined },
  ])("a character on the face chooses the next entry it begins: $initial, '$key'", async ({ initial, key, chosen }) => {
    const { DropdownSelect } = await fresh();
    const onChange = vi.fn();
    render(<Harness Select={DropdownSelect} initial={initial} onChange={onChange} />);
    fireEvent.keyDown(face(), { key });
    expect(onChange.mock.calls).toEqual(chosen === undefined ? [] : [[chosen]]);
  });

  it("loads on hover but leaves the face in place", async () => {
    const { DropdownSelect } = await fresh();
    const user = userEvent.setup();
    render(<Harness Select={DropdownSelect} initial="g" onChange={() => {}} />);
    const before = face();
    await user.hover(before);
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(face()).toBe(before);
    expect(screen.queryByRole("listbox")).toBeNull();
  });
});

/** A tooltip around a button, with nothing of the tooltip's module in; returns the button as it now stands. */
async function freshTooltip(onClick?: () => void) {
  const { Tooltip } = await fresh();
  render(
    <Tooltip content="Cmd/Ctrl+N">
      <button type="button" onClick={onClick}>
        Neu
      </button>
    </Tooltip>,
  );
  return () => screen.getByRole("button", { name: "Neu" });
}

describe("Tooltip before its pop-up is loaded", () => {
  it("shows on hover and goes when the pointer leaves", async () => {
    const button = await freshTooltip();
    const user = userEvent.setup();
    await user.hover(button());
    expect((await screen.findByRole("tooltip")).textContent).toBe("Cmd/Ctrl+N");
    // The pointer moves on over the child that now stands in the face's place.
    const child = button();
    await user.hover(child);
    await user.unhover(child);
    await user.pointer({ target: document.body, coords: { clientX: 500, clientY: 500 } });
    await waitFor(() => expect(screen.queryByRole("tooltip")).toBeNull());
  });

  it("lets a press reach the child as one click, keeps the focus on it and stays closed", async () => {
    const onClick = vi.fn();
    const button = await freshTooltip(onClick);
    const before = button();
    // Pressed before the module is in, released after it has come.
    fireEvent.pointerOver(before);
    fireEvent.pointerDown(before);
    fireEvent.mouseDown(before);
    act(() => before.focus());
    await act(() => new Promise((resolve) => setTimeout(resolve, 50)));
    expect(button()).toBe(before);
    fireEvent.pointerUp(before);
    fireEvent.mouseUp(before);
    fireEvent.click(before);
    expect(onClick).toHaveBeenCalledTimes(1);
    await waitFor(() => expect(button()).not.toBe(before));
    expect(document.activeElement).toBe(button());
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(screen.queryByRole("tooltip")).toBeNull();
  });

  it("lets the focus move on by Tab and back by Shift+Tab once the pop-up has taken the child over", async () => {
    const { Tooltip } = await fresh();
    render(
      <MemoryRouter>
        <button type="button">Davor</button>
        <Tooltip content="Strg+N">
          {/* A router link gives its element a new ref on every drawing. */}
          <Link to="/recipes/new">Neu</Link>
        </Tooltip>
        <button type="button">Danach</button>
      </MemoryRouter>,
    );
    const user = userEvent.setup();
    const focused = () => document.activeElement?.textContent;
    await user.tab();
    await user.tab();
    await screen.findByRole("tooltip");
    expect(focused()).toBe("Neu");
    for (const [shift, expected] of [
      [false, "Danach"],
      [true, "Neu"],
      [true, "Davor"],
      [false, "Neu"],
      [false, "Danach"],
    ] as const) {
      await user.tab({ shift });
      await act(() => new Promise((resolve) => setTimeout(resolve, 20)));
      expect(focused()).toBe(expected);
    }
  });

  it("shows when the focus comes by key, and the focus stays on the child", async () => {
    const button = await freshTooltip();
    const user = userEvent.setup();
    await user.tab();
    expect((await screen.findByRole("tooltip")).textContent).toBe("Cmd/Ctrl+N");
    expect(document.activeElement).toBe(button());
  });
});
