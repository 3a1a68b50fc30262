// Which address a photo is shown from: a card's variant while it loads, the
// photo itself where there is no variant (without trying the variant again),
// and the offline copy's variant or photo while the service is out of reach.
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { createOfflineCopy, type OfflineCopy } from "./copy";
import { useConnectionStore } from "./instance";
import { useRecipePhoto, type PhotoVariant } from "./photos";
import { memoryCopyStorage } from "./storage";

vi.mock("@ui/backend/instance", () => ({ backend: {} }));

function Photo({ path, variant, copy = null }: { path: string; variant: PhotoVariant; copy?: OfflineCopy | null }) {
  const photo = useRecipePhoto(path, copy, variant);
  return photo.src ? <img alt={path} src={photo.src} onError={photo.broken} /> : <span>{photo.pending ? "pending" : "none"}</span>;
}

const shown = (name: string) => screen.getByRole("img", { name }).getAttribute("src")!.replace(/^.*\/recipe-images\//, "");

afterEach(() => {
  cleanup();
  act(() => useConnectionStore.getState().reachable());
});

describe("recipe photos on cards", () => {
  it("shows a card its variant, the detail its photo", () => {
    render(
      <>
        <Photo path="u1/1-a.jpg" variant="card" />
        <Photo path="u1/2-b.jpg" variant="photo" />
      </>,
    );
    expect([shown("u1/1-a.jpg"), shown("u1/2-b.jpg")]).toEqual(["u1/1-a.card.webp", "u1/2-b.jpg"]);
  });

  it("falls back to the photo where the variant is missing, and does not ask for that variant again", () => {
    const first = render(<Photo path="u1/3-old.png" variant="card" />);
    fireEvent.error(screen.getByRole("img"));
    expect(shown("u1/3-old.png")).toBe("u1/3-old.png");
    first.unmount();
    render(<Photo path="u1/3-old.png" variant="card" />);
    expect(shown("u1/3-old.png")).toBe("u1/3-old.png");
  });

  it("shows the kept variant offline, or the kept photo where only that is kept", async () => {
    const kept: Record<string, string> = { "u1/4-c.card.webp": "card", "u1/5-d.jpg": "photo" };
    const copy = createOfflineCopy(memoryCopyStorage(), {
      fetchPhoto: async (path) => {
        if (!kept[path]) throw new Error("404");
        return new Blob([kept[path]], { type: "image/webp" });
      },
      console: { warn: () => {} },
    });
    await copy.keepFavorites("m", ["r4", "r5"], []);
    await copy.keepRecipe({ id: "r4", image_path: "u1/4-c.jpg" } as never);
    await copy.keepRecipe({ id: "r5", image_path: "u1/5-d.jpg" } as never);
    await copy.idle();
    // Only the opened recipe's photos are in; the card variant is kept with the favourites.
    await copy.keepFavorites("m", ["r4"], [{ id: "r4", image_path: "u1/4-c.jpg" } as never]);
    await copy.idle();

    const created: Blob[] = [];
    vi.spyOn(URL, "createObjectURL").mockImplementation((blob) => {
      created.push(blob as Blob);
      return `blob:${created.length}`;
    });
    act(() => useConnectionStore.getState().unreachable());
    render(
      <>
        <Photo path="u1/4-c.jpg" variant="card" copy={copy} />
        <Photo path="u1/5-d.jpg" variant="card" copy={copy} />
      </>,
    );
    await waitFor(() => expect(screen.getAllByRole("img")).toHaveLength(2));
    expect(await Promise.all(created.map((blob) => blob.text()))).toEqual(expect.arrayContaining(["card", "photo"]));
    vi.restoreAllMocks();
  });
});
