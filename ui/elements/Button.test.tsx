import "./test-dom";
import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { Badge } from "./Badge";
import { Button, type ButtonVariant } from "./Button";
import { Chip } from "./Chip";

const variants: ButtonVariant[] = ["default", "destructive", "outline", "secondary", "white", "ghost"];

describe("Button", () => {
  it.each(variants)("draws the %s look onto a link with asChild", (variant) => {
    render(
      <Button asChild variant={variant} size="small">
        <a href="/recipes/new">Neu</a>
      </Button>,
    );
    const link = screen.getByRole("link", { name: "Neu" });
    expect(link.tagName).toBe("A");
    expect(link.getAttribute("href")).toBe("/recipes/new");
    expect(link.getAttribute("data-variant")).toBe(variant);
    expect(link.hasAttribute("type")).toBe(false);
    expect(link.className).toContain("h-8");
    expect(screen.queryByRole("button")).toBeNull();
  });

  it("does not submit a form unless it is the submit button", () => {
    render(
      <form>
        <Button>Zutat hinzufügen</Button>
        <Button type="submit">Speichern</Button>
      </form>,
    );
    expect(screen.getByRole("button", { name: "Zutat hinzufügen" }).getAttribute("type")).toBe("button");
    expect(screen.getByRole("button", { name: "Speichern" }).getAttribute("type")).toBe("submit");
  });

  it("lets the caller's classes override its own", () => {
    render(<Button className="h-12 px-8">Weiter</Button>);
    const button = screen.getByRole("button", { name: "Weiter" });
    expect(button.className).toContain("h-12");
    expect(button.className).not.toMatch(/\bh-9\b/);
    expect(button.className).not.toMatch(/\bpx-4\b/);
  });
});

describe("Chip and Badge", () => {
  it("makes a pressed filter chip out of a button", () => {
    render(
      <Chip asChild variant="outline">
        <button type="button" aria-pressed="false">
          Alle
        </button>
      </Chip>,
    );
    const chip = screen.getByRole("button", { name: "Alle" });
    expect(chip.getAttribute("data-variant")).toBe("outline");
    expect(chip.className).toContain("rounded-full");
  });

  it("puts the badge's icon before its text", () => {
    render(
      <Badge variant="secondary" icon={<svg data-testid="icon" />}>
        Hauptgericht
      </Badge>,
    );
    const badge = screen.getByText("Hauptgericht");
    expect(badge.getAttribute("data-variant")).toBe("secondary");
    expect(badge.firstElementChild).toBe(screen.getByTestId("icon"));
  });
});
