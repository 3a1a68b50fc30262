import "./test-dom";
import { useState } from "react";
import { fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { NumberStepper, readWholeNumber } from "./NumberStepper";

/** A stepper holding its own value, as a screen would; changes are recorded. */
function Harness({ start = 4, min, onKey }: { start?: number; min?: number; onKey?: (key: string) => void }) {
  const [value, setValue] = useState(start);
  return (
    <div onKeyDown={(e) => onKey?.(e.key)}>
      <NumberStepper value={value} onChange={setValue} min={min} label="Portionen" />
      <output data-testid="value">{value}</output>
      <button type="button">elsewhere</button>
    </div>
  );
}

const shown = () => screen.getByTestId("value").textContent;
const valueButton = () => screen.getByRole("button", { name: /^Portionen direkt eingeben: / });
const entryField = () => screen.getByRole("textbox", { name: "Portionen" });

describe("readWholeNumber", () => {
  it.each([
    ["12", 12],
    ["  7", 7],
    ["+3", 3],
    ["-2", -2],
    ["12abc", 12],
    ["3.9", 3],
    ["1e3", 1],
    ["007", 7],
    ["", null],
    ["abc", null],
    ["- 4", null],
    [",5", null],
  ])("reads %j as %j", (text, want) => {
    expect(readWholeNumber(text)).toBe(want);
  });
});

describe("NumberStepper", () => {
  it("names its three controls after the label; the value's name holds the value it shows", async () => {
    render(<Harness />);
    expect(screen.getByRole("button", { name: "Portionen verringern" })).toBeTruthy();
    expect(valueButton().textContent).toBe("4");
    expect(valueButton().getAttribute("aria-label")).toBe("Portionen direkt eingeben: 4");
    await userEvent.setup().click(screen.getByRole("button", { name: "Portionen erhöhen" }));
    expect(valueButton().getAttribute("aria-label")).toBe("Portionen direkt eingeben: 5");
  });

  it("counts down to the lower bound and is disabled there; counts up without bound", async () => {
    const user = userEvent.setup();
    render(<Harness start={2} />);
    const minus = screen.getByRole("button", { name: "Portionen verringern" });
    await user.click(minus);
    expect(shown()).toBe("1");
    expect((minus as HTMLButtonElement).disabled).toBe(true);
    const plus = screen.getByRole("button", { name: "Portionen erhöhen" });
    for (let i = 0; i < 120; i++) fireEvent.click(plus);
    expect(shown()).toBe("121");
  });

  it("allows 0 with a lower bound of 0", async () => {
    const user = userEvent.setup();
    render(<Harness start={1} min={0} />);
    await user.click(screen.getByRole("button", { name: "Portionen verringern" }));
    expect(shown()).toBe("0");
    expect((screen.getByRole("button", { name: "Portionen verringern" }) as HTMLButtonElement).disabled).toBe(true);
  });

  // How an entry ends: the text typed after opening it, and the key or blur.
  it.each([
    { typed: "12", end: "Enter", want: "12" },
    { typed: "0", end: "Enter", want: "4" },
    { typed: "-3", end: "Enter", want: "4" },
    { typed: "abc", end: "Enter", want: "4" },
    { typed: "", end: "Enter", want: "4" },
    { typed: "  8", end: "Enter", want: "8" },
    { typed: "+5", end: "Enter", want: "5" },
    { typed: "6 Portionen", end: "Enter", want: "6" },
    { typed: "2.7", end: "Enter", want: "2" },
    { typed: "1", end: "Enter", want: "1" },
    { typed: "9", end: "blur", want: "9" },
    { typed: "0", end: "blur", want: "4" },
    { typed: "15", end: "Escape", want: "4" },
  ])("pressing the value, typing $typed and ending with $end gives $want", async ({ typed, end, want }) => {
    const user = userEvent.setup();
    render(<Harness />);
    await user.click(valueButton());
    const field = entryField();
    expect(document.activeElement).toBe(field);
    expect((field as HTMLInputElement).value).toBe("4");
    expect(field.getAttribute("inputmode")).toBe("numeric");
    // The present value is selected, so typing replaces it.
    await user.keyboard(typed === "" ? "{Backspace}" : typed);
    if (end === "blur") await user.click(screen.getByRole("button", { name: "elsewhere" }));
    else await user.keyboard(`{${end}}`);
    expect(shown()).toBe(want);
    expect(screen.queryByRole("textbox")).toBeNull();
    expect(valueButton().textContent).toBe(want);
  });

  it("a digit typed on the focused value opens the entry with that digit alone", async () => {
    const user = userEvent.setup();
    render(<Harness />);
    valueButton().focus();
    await user.keyboard("1");
    expect((entryField() as HTMLInputElement).value).toBe("1");
    await user.keyboard("2{Enter}");
    expect(shown()).toBe("12");
    // The focus goes back to the value after Enter.
    expect(document.activeElement).toBe(valueButton());
  });

  it("other keys on the focused value do not open the entry", async () => {
    const user = userEvent.setup();
    render(<Harness />);
    valueButton().focus();
    await user.keyboard("a-+");
    expect(screen.queryByRole("textbox")).toBeNull();
  });

  it("Enter in the entry does not submit a surrounding form; Escape still reaches the screen", async () => {
    const user = userEvent.setup();
    const submit = vi.fn((e: Event) => e.preventDefault());
    const keys: string[] = [];
    render(
      <form onSubmit={(e) => submit(e.nativeEvent)}>
        <Harness onKey={(k) => keys.push(k)} />
      </form>,
    );
    await user.click(valueButton());
    await user.keyboard("7{Enter}");
    expect(submit).not.toHaveBeenCalled();
    expect(shown()).toBe("7");
    await user.click(valueButton());
    await user.keyboard("{Escape}");
    expect(keys).toContain("Escape");
    expect(shown()).toBe("7");
  });
});
