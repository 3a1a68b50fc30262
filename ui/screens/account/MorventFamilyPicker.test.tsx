import "@ui/elements/test-dom";
import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { matchOptions, MorventFamilyPicker, type PickerOption } from "./MorventFamilyPicker";

const named = (...labels: string[]): PickerOption[] => labels.map((label, i) => ({ value: `v${i}`, label }));
const labels = (options: readonly PickerOption[]) => options.map((o) => o.label);

describe("matching", () => {
  const options = named("Lerchenfeld", "Kellerwald", "Am Lerchenberg", "Morvent Süd", "LERCHE", "Süderbrook");
  it.each([
    ["", labels(options), "an empty search lists everything in the given order"],
    ["lerche", ["Lerchenfeld", "Am Lerchenberg", "LERCHE"], "case does not matter, order is kept"],
    ["LERCHEN", ["Lerchenfeld", "Am Lerchenberg"], "upper-case search text"],
    ["süd", ["Morvent Süd", "Süderbrook"], "letters with umlauts"],
    [" lerche", ["Am Lerchenberg"], "the search text is not trimmed"],
    ["x", [], "no match"],
  ])("%j → %j (%s)", (search, expected) => {
    expect(labels(matchOptions(options, search))).toEqual(expected);
  });
});

const trigger = () => document.querySelector<HTMLButtonElement>('button[data-slot="family-picker"]')!;
const search = () => screen.getByPlaceholderText("Suchen...") as HTMLInputElement;
const listed = () => [...document.querySelectorAll("[cmdk-item]")].map((el) => el.textContent);
const moreLine = () => document.querySelector('[data-slot="family-picker-more"]')?.textContent ?? null;

/** The picker with its choice kept by the caller, as the screens keep it. */
function Harness({ options, initial = null, onChange }: { options: PickerOption[]; initial?: string | null; onChange?: (v: string | null) => void }) {
  const [value, setValue] = useState<string | null>(initial);
  return (
    <MorventFamilyPicker
      options={options}
      value={value}
      onChange={(v) => {
        onChange?.(v);
        setValue(v);
      }}
      placeholder="Optional auswählen..."
    />
  );
}

// Opening draws up to 50 entries, which takes jsdom a while.
describe("MorventFamilyPicker", { timeout: 20_000 }, () => {
  it.each([
    { matching: 80, shown: 50, more: "30 weitere..." },
    { matching: 51, shown: 50, more: "1 weitere..." },
    { matching: 50, shown: 50, more: null },
    { matching: 3, shown: 3, more: null },
  ])("with $matching matches it lists $shown and counts the rest ($more)", async ({ matching, shown, more }) => {
    const user = userEvent.setup();
    const options = [
      ...Array.from({ length: matching }, (_, i) => `Lerchenhof ${i + 1}`),
      ...Array.from({ length: 40 }, (_, i) => `Kellerwald ${i + 1}`),
    ];
    render(<Harness options={named(...options)} />);
    await user.click(trigger());
    act(() => {
      // One change event for the whole text, as a paste would give.
      const input = search();
      const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
      set.call(input, "lerchen");
      input.dispatchEvent(new Event("input", { bubbles: true }));
    });
    expect(listed()).toHaveLength(shown);
    expect(listed()[0]).toBe("Lerchenhof 1");
    expect(moreLine()).toBe(more);
  });

  it("shows only 'Keine Ergebnisse' when nothing matches", async () => {
    const user = userEvent.setup();
    render(<Harness options={named("Lerchenfeld", "Kellerwald")} />);
    await user.click(trigger());
    await user.type(search(), "zz");
    expect(listed()).toEqual([]);
    expect(document.querySelector("[cmdk-list]")?.textContent).toBe("Keine Ergebnisse");
    expect(moreLine()).toBeNull();
  });

  it("is a combobox showing the placeholder, then the chosen label; choosing closes and clears the search", async () => {
    const user = userEvent.setup();
    const onChange = vi.fn();
    render(<Harness options={named("Lerchenfeld", "Kellerwald", "Am Lerchenberg")} onChange={onChange} />);
    expect(trigger().getAttribute("role")).toBe("combobox");
    expect(trigger().textContent).toBe("Optional auswählen...");
    expect(trigger().getAttribute("aria-expanded")).toBe("false");
    expect(trigger().className).toContain("text-muted-foreground");

    await user.click(trigger());
    expect(trigger().getAttribute("aria-expanded")).toBe("true");
    await user.type(search(), "berg");
    expect(listed()).toEqual(["Am Lerchenberg"]);
    await user.keyboard("{Enter}");
    expect(onChange).toHaveBeenLastCalledWith("v2");
    expect(screen.queryByPlaceholderText("Suchen...")).toBeNull();
    expect(trigger().textContent).toBe("Am Lerchenberg");
    expect(trigger().className).not.toContain("text-muted-foreground");

    await user.click(trigger());
    expect(search().value).toBe("");
    const checks = [...document.querySelectorAll("[cmdk-item] svg")].map((svg) => svg.getAttribute("class"));
    expect(checks.map((c) => c?.includes("opacity-100"))).toEqual([false, false, true]);
  });

  it("choosing the chosen option again clears the choice and the placeholder returns", async () => {
    const user = userEvent.setup();
    const onChange = vi.fn();
    render(<Harness options={named("Lerchenfeld", "Kellerwald")} initial="v1" onChange={onChange} />);
    expect(trigger().textContent).toBe("Kellerwald");
    await user.click(trigger());
    await user.click(screen.getByText("Kellerwald", { selector: "[cmdk-item]" }));
    expect(onChange).toHaveBeenLastCalledWith(null);
    expect(trigger().textContent).toBe("Optional auswählen...");
  });

  it("closing without a choice keeps the search text for the next opening", async () => {
    const user = userEvent.setup();
    const onChange = vi.fn();
    render(<Harness options={named("Lerchenfeld", "Kellerwald")} onChange={onChange} />);
    await user.click(trigger());
    await user.type(search(), "kel");
    await user.keyboard("{Escape}");
    expect(screen.queryByPlaceholderText("Suchen...")).toBeNull();
    await user.click(trigger());
    expect(search().value).toBe("kel");
    expect(listed()).toEqual(["Kellerwald"]);
    expect(onChange).not.toHaveBeenCalled();
  });

  it("arrow keys move through the listed options", async () => {
    const user = userEvent.setup();
    const onChange = vi.fn();
    render(<Harness options={named("Lerchenfeld", "Kellerwald", "Morvent Süd")} onChange={onChange} />);
    await user.click(trigger());
    await user.keyboard("{ArrowDown}{ArrowDown}{Enter}");
    expect(onChange).toHaveBeenLastCalledWith("v2");
  });

  it("without a placeholder shows 'Auswählen...'", () => {
    render(<MorventFamilyPicker options={[]} value={null} onChange={() => {}} />);
    expect(trigger().textContent).toBe("Auswählen...");
  });
});
