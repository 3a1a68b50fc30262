import "./test-dom";
import { act, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { MemberAvatar } from "./MemberAvatar";

/**
 * Stands in for the browser's image loader: every picture stays loading
 * until the test lets it load or fail.
 */
class FakeImage extends EventTarget {
  static created: FakeImage[] = [];
  complete = false;
  naturalWidth = 0;
  referrerPolicy = "";
  crossOrigin: string | null = null;
  src = "";
  constructor() {
    super();
    FakeImage.created.push(this);
  }
  finish(ok: boolean) {
    this.complete = true;
    this.naturalWidth = ok ? 64 : 0;
    this.dispatchEvent(new Event(ok ? "load" : "error"));
  }
}

const realImage = window.Image;
beforeEach(() => {
  FakeImage.created = [];
  window.Image = FakeImage as unknown as typeof window.Image;
});
afterEach(() => {
  window.Image = realImage;
});

const initials = () => document.querySelector('[data-slot="member-avatar-initials"]');
const picture = () => document.querySelector<HTMLImageElement>('[data-slot="member-avatar-image"]');

describe("MemberAvatar", () => {
  it("shows the initials on the name's colour without a picture", () => {
    render(<MemberAvatar name="Anna Maria Schmidt" size="5rem" textSize="1.5rem" />);
    const shown = initials() as HTMLElement;
    expect(shown.textContent).toBe("AS");
    expect(shown.dataset.color).toBe("petrol");
    expect(shown.style.backgroundColor).toBe("rgb(66, 159, 161)");
    expect(shown.style.fontSize).toBe("1.5rem");
    const circle = document.querySelector<HTMLElement>('[data-slot="member-avatar"]')!;
    expect([circle.style.width, circle.style.height]).toEqual(["5rem", "5rem"]);
    expect(FakeImage.created).toHaveLength(0);
  });

  it("keeps the initials while the picture loads and replaces them once it has loaded", () => {
    render(<MemberAvatar name="jonas" path="u1/avatar.png" alt="jonas" />);
    expect(initials()?.textContent).toBe("J");
    expect(picture()).toBeNull();

    const loader = FakeImage.created.at(-1)!;
    expect(loader.src).toMatch(/\/storage\/v1\/object\/public\/avatars\/u1\/avatar\.png$/);
    act(() => loader.finish(true));

    expect(initials()).toBeNull();
    expect(picture()?.getAttribute("src")).toBe(loader.src);
    expect(screen.getByRole("img", { name: "jonas" })).toBe(picture());
  });

  it("keeps the initials when the picture fails to load", () => {
    render(<MemberAvatar name="jonas" src="blob:preview-1" />);
    const loader = FakeImage.created.at(-1)!;
    expect(loader.src).toBe("blob:preview-1");
    act(() => loader.finish(false));
    expect(initials()?.textContent).toBe("J");
    expect(picture()).toBeNull();
  });

  it("prefers a ready picture address over the stored path", () => {
    render(<MemberAvatar name="?" path="u1/old.png" src="blob:new" />);
    expect(FakeImage.created.at(-1)?.src).toBe("blob:new");
  });

  it("falls back to the initials when the picture changes to none", () => {
    const { rerender } = render(<MemberAvatar name="Kim Weber" src="blob:a" />);
    act(() => FakeImage.created.at(-1)!.finish(true));
    expect(picture()).not.toBeNull();
    rerender(<MemberAvatar name="Kim Weber" src={null} />);
    expect(picture()).toBeNull();
    expect(initials()?.textContent).toBe("KW");
  });
});
