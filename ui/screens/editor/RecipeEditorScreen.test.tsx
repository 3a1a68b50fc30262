import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import userEvent, { type UserEvent } from "@testing-library/user-event";
import { toast } from "sonner";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useRecipeStore, type FullRecipe, type RecipeFormValues } from "@ui/state";
import { renderAt, setStore, shownRoute, where } from "@ui/screens/test-utils";

const { CATEGORIES } = vi.hoisted(() => ({
  CATEGORIES: [
    { id: "c-main", name: "Hauptgericht", sort_order: 1 },
    { id: "c-soup", name: "Suppe", sort_order: 2 },
  ],
}));

vi.mock("@ui/backend/instance", async () => {
  const { createTestClient } = await import("@ui/backend/testing");
  const test = createTestClient();
  test.fetch.on("GET", "/rest/v1/categories", { body: CATEGORIES });
  return { backend: test.client };
});

const pristine = useRecipeStore.getState();
const createRecipe = vi.fn(async (_values: RecipeFormValues) => "r-new");
const updateRecipe = vi.fn(async (_id: string, _values: RecipeFormValues) => {});
const fetchRecipe = vi.fn(async (_id: string): Promise<FullRecipe | null> => null);

// Local addresses of picked photos, and which of them were given up.
let previews: string[];
const revoked = vi.fn();

beforeEach(() => {
  setStore({ signedIn: true });
  createRecipe.mockClear().mockImplementation(async () => "r-new");
  updateRecipe.mockClear().mockImplementation(async () => {});
  fetchRecipe.mockClear().mockImplementation(async () => null);
  useRecipeStore.setState({ ...pristine, createRecipe, updateRecipe, fetchRecipe }, true);
  previews = [];
  revoked.mockClear();
  URL.createObjectURL = vi.fn(() => {
    previews.push(`blob:preview-${previews.length + 1}`);
    return previews.at(-1)!;
  });
  URL.revokeObjectURL = revoked;
});

afterEach(() => {
  act(() => toast.dismiss());
});

// Typing through a whole form takes a while in jsdom.
vi.setConfig({ testTimeout: 30_000 });

/** A stored recipe as the store's fetchRecipe hands it over. */
function storedRecipe(changes: Partial<FullRecipe> = {}): FullRecipe {
  const base = { recipe_id: "r-1" };
  return {
    id: "r-1",
    title: "Linsensuppe",
    description: null,
    image_path: "u-1/100-abc.png",
    prep_time_minutes: null,
    servings: 2,
    category_id: "c-soup",
    author_id: "u-1",
    created_at: "2026-01-01T10:00:00.000Z",
    updated_at: null,
    category: CATEGORIES[1]!,
    ingredients: [
      { ...base, id: "i-1", amount: 1.5, unit: "l", name: "Brühe", sort_order: 0 },
      { ...base, id: "i-2", amount: null, unit: null, name: "Salz", sort_order: 1 },
    ],
    steps: [
      { ...base, id: "s-1", instruction: "Kochen", sort_order: 0 },
      { ...base, id: "s-2", instruction: "Würzen", sort_order: 1 },
    ],
    tags: [
      { ...base, id: "t-1", tag: "warm" },
      { ...base, id: "t-2", tag: "vegan" },
    ],
    utensils: [{ ...base, id: "u-1", name: "Topf" }],
    author: { display_name: "Anna Beispiel", avatar_path: null },
    favorites_count: 0,
    is_favorited: false,
    ...changes,
  };
}

const toasts = () =>
  [...document.querySelectorAll('[data-sonner-toast]:not([data-removed="true"]) [data-title]')].map((el) => el.textContent);
const textbox = (name: string) => screen.getByRole("textbox", { name }) as HTMLInputElement;
const textboxes = (name: string) => screen.getAllByRole("textbox", { name }) as HTMLInputElement[];
const button = (name: string) => screen.getByRole("button", { name }) as HTMLButtonElement;
/** A stepper's value button, whose name ends with the value it shows. */
const stepperValue = (label: string) =>
  screen.getByRole("button", { name: (name) => name.startsWith(`${label} direkt eingeben: `) });
const titleField = () => document.getElementById("title") as HTMLInputElement;
const fileField = () => document.getElementById("image") as HTMLInputElement;
const unitPickers = () => screen.getAllByRole("combobox", { name: "Einheit" });
const chips = (field: string) =>
  [...(textbox(field).closest('[data-slot="tag-list-input"]')?.querySelectorAll('[data-slot="chip"]') ?? [])].map(
    (chip) => chip.textContent,
  );

/** Opens the editor; in edit mode waits until the recipe has filled the form. */
async function openEditor(recipe?: FullRecipe) {
  if (recipe) fetchRecipe.mockImplementation(async () => recipe);
  renderAt(recipe ? `/recipes/${recipe.id}/edit` : "/recipes/new", ["/"]);
  if (recipe) await waitFor(() => expect(titleField().value).toBe(recipe.title));
  await waitFor(() => expect(screen.getByRole("combobox", { name: "Kategorie" })).toBeTruthy());
}

async function chooseUnit(user: UserEvent, row: number, label: string) {
  await user.click(unitPickers()[row]!);
  await user.click(screen.getByRole("option", { name: label }));
}

/** The smallest form that saves: a title, one ingredient and one step. */
async function fillRequired(user: UserEvent) {
  await user.type(titleField(), "Gurkensalat");
  await user.type(textbox("Zutat"), "Gurke");
  await user.type(textbox("Schritt 1 Anleitung"), "Schneiden");
}

const submitNew = () => button("Rezept speichern");

describe("RecipeEditorScreen: form rules", () => {
  type Case = {
    name: string;
    recipe?: FullRecipe;
    act: (user: UserEvent) => Promise<void>;
    /** The one notification shown, and nothing saved. */
    error?: string;
    /** What reaches the store. */
    saved?: Partial<RecipeFormValues>;
  };

  const cases: Case[] = [
    {
      name: "a title of blanks only",
      act: async (user) => {
        await fillRequired(user);
        await user.clear(titleField());
        await user.type(titleField(), "   ");
        await user.click(submitNew());
      },
      error: "Titel ist erforderlich",
    },
    {
      name: "a title with blanks around it",
      act: async (user) => {
        await fillRequired(user);
        await user.clear(titleField());
        await user.type(titleField(), "  Gurkensalat  ");
        await user.click(submitNew());
      },
      saved: { title: "Gurkensalat" },
    },
    {
      name: "checks stop at the first: no title and no ingredient give the title's message only",
      act: async (user) => {
        await user.type(textbox("Schritt 1 Anleitung"), "Schneiden");
        await user.click(submitNew());
      },
      error: "Titel ist erforderlich",
    },
    {
      name: "a row with amount and unit but a blank name is dropped; the rows kept go on as typed",
      act: async (user) => {
        await fillRequired(user);
        await user.type(textbox("Zutat"), "  ");
        await user.click(button("Zutat hinzufügen"));
        await user.type(textboxes("Menge")[1]!, "2");
        await chooseUnit(user, 1, "g");
        await user.type(textboxes("Zutat")[1]!, "   ");
        await user.click(button("Zutat hinzufügen"));
        await user.type(textboxes("Menge")[2]!, "1,5");
        await chooseUnit(user, 2, "EL");
        await user.type(textboxes("Zutat")[2]!, "Öl");
        await user.click(submitNew());
      },
      saved: {
        ingredients: [
          { amount: "", unit: "", name: "Gurke  " },
          { amount: "1,5", unit: "EL", name: "Öl" },
        ],
      },
    },
    {
      name: "the only row nameless, with amount and unit",
      act: async (user) => {
        await user.type(titleField(), "Gurkensalat");
        await user.type(textbox("Menge"), "2");
        await chooseUnit(user, 0, "Stück");
        await user.type(textbox("Schritt 1 Anleitung"), "Schneiden");
        await user.click(submitNew());
      },
      error: "Mindestens eine Zutat erforderlich",
    },
    {
      name: "a negative amount is refused",
      act: async (user) => {
        await fillRequired(user);
        await user.type(textbox("Menge"), "-1.5");
        await user.click(submitNew());
      },
      error: "Mengen dürfen nicht negativ sein",
    },
    {
      name: "a negative amount is refused when the recipe is edited, a fraction with a minus too",
      recipe: storedRecipe(),
      act: async (user) => {
        await user.type(textboxes("Menge")[1]!, "-½");
        await user.click(button("Rezept aktualisieren"));
      },
      error: "Mengen dürfen nicht negativ sein",
    },
    {
      name: "a negative amount in a dropped nameless row, and an amount of 0, are no failure",
      act: async (user) => {
        await fillRequired(user);
        await user.type(textbox("Menge"), "0");
        await user.click(button("Zutat hinzufügen"));
        await user.type(textboxes("Menge")[1]!, "-2");
        await user.click(submitNew());
      },
      saved: { ingredients: [{ amount: "0", unit: "", name: "Gurke" }] },
    },
    {
      name: "no step with text",
      act: async (user) => {
        await fillRequired(user);
        await user.clear(textbox("Schritt 1 Anleitung"));
        await user.type(textbox("Schritt 1 Anleitung"), "  ");
        await user.click(button("Schritt hinzufügen"));
        await user.click(submitNew());
      },
      error: "Mindestens ein Zubereitungsschritt erforderlich",
    },
    {
      name: "blank steps are dropped, the others numbered by position",
      act: async (user) => {
        await fillRequired(user);
        await user.click(button("Schritt hinzufügen"));
        await user.click(button("Schritt hinzufügen"));
        await user.type(textbox("Schritt 3 Anleitung"), " Anrichten ");
        await user.click(submitNew());
      },
      saved: { steps: [{ instruction: "Schneiden" }, { instruction: " Anrichten " }] },
    },
    {
      name: "time 0 is saved as none; servings go down to 1 and no further",
      act: async (user) => {
        await fillRequired(user);
        for (let i = 0; i < 3; i++) await user.click(button("Portionen * verringern"));
        expect(button("Portionen * verringern").disabled).toBe(true);
        expect(button("Zeit (Min) verringern").disabled).toBe(true);
        await user.click(submitNew());
      },
      saved: { prep_time_minutes: null, servings: 1, category_id: null, description: "", imageFile: null },
    },
    {
      name: "a time above 0 is saved as it is",
      act: async (user) => {
        await fillRequired(user);
        await user.click(button("Zeit (Min) erhöhen"));
        await user.click(button("Zeit (Min) erhöhen"));
        await user.click(submitNew());
      },
      saved: { prep_time_minutes: 2, servings: 4 },
    },
    {
      name: "the same tag twice leaves one entry; other letter case is a second one",
      act: async (user) => {
        await fillRequired(user);
        await user.type(textbox("Tags hinzufügen"), "vegan{Enter}vegan{Enter} vegan {Enter}Vegan{Enter}   {Enter}");
        expect(chips("Tags hinzufügen")).toEqual(["vegan", "Vegan"]);
        expect(textbox("Tags hinzufügen").value).toBe("");
        await user.click(submitNew());
      },
      saved: { tags: ["vegan", "Vegan"], utensils: [] },
    },
    {
      name: "text typed into a tag field and not confirmed is added when the submit button is clicked",
      act: async (user) => {
        await fillRequired(user);
        await user.type(textbox("Tags hinzufügen"), "Sommer");
        await user.type(textbox("Utensilien hinzufügen"), " Reibe ");
        await user.click(submitNew());
      },
      saved: { tags: ["Sommer"], utensils: ["Reibe"] },
    },
    {
      name: "Enter in a tag field only confirms the tag; Enter in the title field submits",
      act: async (user) => {
        await fillRequired(user);
        await user.type(textbox("Tags hinzufügen"), "scharf{Enter}");
        expect(createRecipe).not.toHaveBeenCalled();
        expect(chips("Tags hinzufügen")).toEqual(["scharf"]);
        await user.type(titleField(), "{Enter}");
      },
      saved: { title: "Gurkensalat", tags: ["scharf"] },
    },
    {
      name: "a stored unit outside the list stays in its row, unnamed, and is saved unchanged",
      recipe: storedRecipe({
        ingredients: [{ id: "i-1", recipe_id: "r-1", amount: 2, unit: "Tasse", name: "Reis", sort_order: 0 }],
      }),
      act: async (user) => {
        expect(unitPickers()[0]!.textContent).toBe("");
        await user.click(button("Rezept aktualisieren"));
      },
      saved: { ingredients: [{ amount: "2", unit: "Tasse", name: "Reis" }] },
    },
    {
      name: '"ohne Einheit" saves the row with the no-unit value',
      recipe: storedRecipe(),
      act: async (user) => {
        await chooseUnit(user, 0, "ohne Einheit");
        expect(unitPickers()[0]!.textContent).toBe("ohne Einheit");
        await user.click(button("Rezept aktualisieren"));
      },
      saved: {
        ingredients: [
          { amount: "1.5", unit: "__none__", name: "Brühe" },
          { amount: "", unit: "", name: "Salz" },
        ],
      },
    },
    {
      name: "a stored amount of 1.5 opens as 1.5; a typed comma goes on as typed",
      recipe: storedRecipe(),
      act: async (user) => {
        expect(textboxes("Menge").map((f) => f.value)).toEqual(["1.5", ""]);
        expect(unitPickers().map((p) => p.textContent)).toEqual(["l", "Einheit"]);
        await user.type(textboxes("Menge")[1]!, "0,5");
        await user.click(button("Rezept aktualisieren"));
      },
      saved: {
        ingredients: [
          { amount: "1.5", unit: "l", name: "Brühe" },
          { amount: "0,5", unit: "", name: "Salz" },
        ],
      },
    },
  ];

  it.each(cases)("$name", async ({ recipe, act: run, error, saved }) => {
    const user = userEvent.setup();
    await openEditor(recipe);
    await run(user);
    const save = recipe ? updateRecipe : createRecipe;
    if (error !== undefined) {
      await waitFor(() => expect(toasts()).toEqual([error]));
      expect(createRecipe).not.toHaveBeenCalled();
      expect(updateRecipe).not.toHaveBeenCalled();
      expect(shownRoute()).toBe(recipe ? "/recipes/:id/edit" : "/recipes/new");
    } else {
      await waitFor(() => expect(save).toHaveBeenCalledTimes(1));
      const values = save.mock.calls[0]!.at(-1) as RecipeFormValues;
      expect(values).toMatchObject(saved!);
      expect(toasts()).toEqual([]);
    }
  });
});

describe("RecipeEditorScreen: new recipe", () => {
  it("starts empty, with one row each, 0 minutes and 4 servings, and the categories in their order", async () => {
    const user = userEvent.setup();
    await openEditor();
    expect(screen.getByText("Neues Rezept")).toBeTruthy();
    expect(titleField().value).toBe("");
    expect(textboxes("Menge")).toHaveLength(1);
    expect(textboxes("Schritt 1 Anleitung")).toHaveLength(1);
    expect(stepperValue("Zeit (Min)").textContent).toBe("0");
    expect(stepperValue("Portionen *").textContent).toBe("4");
    expect(button("Zutat entfernen").disabled).toBe(true);
    expect(button("Schritt entfernen").disabled).toBe(true);
    expect(screen.queryByAltText("Preview")).toBeNull();
    expect(fileField().accept).toBe("image/*");

    const category = screen.getByRole("combobox", { name: "Kategorie" });
    expect(category.textContent).toBe("Kategorie wählen...");
    await user.click(category);
    expect(screen.getAllByRole("option").map((o) => o.textContent)).toEqual(["Hauptgericht", "Suppe"]);
    await user.click(screen.getByRole("option", { name: "Suppe" }));
    await fillRequired(user);
    await user.click(submitNew());
    await waitFor(() => expect(createRecipe).toHaveBeenCalledTimes(1));
    expect(createRecipe.mock.calls[0]![0]).toMatchObject({ category_id: "c-soup" });
  });

  it("opens the new recipe's detail in place of the editor's history entry", async () => {
    const user = userEvent.setup();
    await openEditor();
    await fillRequired(user);
    await user.click(submitNew());
    await waitFor(() => expect(where()).toEqual({ path: "/recipes/r-new", action: "REPLACE" }));
    expect(shownRoute()).toBe("/recipes/:id");
  });

  it.each([
    ["a refusal of the service", { message: "new row violates row-level security policy", status: 403 }],
    ["a store error with its own text", new Error("Nicht angemeldet")],
    ["a photo of another type", new Error("Unsupported file type: image/heic")],
  ])("%s shows the one save failure and keeps everything entered", async (_what, failure) => {
    const user = userEvent.setup();
    createRecipe.mockImplementation(async () => {
      throw failure;
    });
    await openEditor();
    await fillRequired(user);
    await user.type(textbox("Tags hinzufügen"), "vegan{Enter}");
    await user.click(submitNew());
    await waitFor(() => expect(toasts()).toEqual(["Rezept konnte nicht gespeichert werden"]));
    expect(where().path).toBe("/recipes/new");
    expect(titleField().value).toBe("Gurkensalat");
    expect(textbox("Zutat").value).toBe("Gurke");
    expect(chips("Tags hinzufügen")).toEqual(["vegan"]);

    // The member can try again.
    createRecipe.mockImplementation(async () => "r-again");
    await user.click(submitNew());
    await waitFor(() => expect(where()).toEqual({ path: "/recipes/r-again", action: "REPLACE" }));
  });

  it("the submit button follows the store's isSubmitting", async () => {
    await openEditor();
    act(() => useRecipeStore.setState({ isSubmitting: true }));
    const busy = button("Laden");
    expect(busy.disabled).toBe(true);
    expect(busy.type).toBe("submit");
    act(() => useRecipeStore.setState({ isSubmitting: false }));
    expect(submitNew().disabled).toBe(false);
  });

  it("cancel goes one step back without saving", async () => {
    const user = userEvent.setup();
    await openEditor();
    await fillRequired(user);
    await user.click(button("Abbrechen"));
    await waitFor(() => expect(where()).toEqual({ path: "/", action: "POP" }));
    expect(createRecipe).not.toHaveBeenCalled();
  });
});

describe("RecipeEditorScreen: editing", () => {
  it("fills every field from the stored recipe, in order, without its photo", async () => {
    const recipe = storedRecipe({ description: "Wärmt", prep_time_minutes: 25 });
    await openEditor(recipe);
    expect(fetchRecipe).toHaveBeenCalledWith("r-1");
    expect(screen.getByText("Rezept bearbeiten")).toBeTruthy();
    expect((document.getElementById("description") as HTMLTextAreaElement).value).toBe("Wärmt");
    expect(stepperValue("Zeit (Min)").textContent).toBe("25");
    expect(stepperValue("Portionen *").textContent).toBe("2");
    await waitFor(() => expect(screen.getByRole("combobox", { name: "Kategorie" }).textContent).toBe("Suppe"));
    expect(chips("Tags hinzufügen")).toEqual(["warm", "vegan"]);
    expect(chips("Utensilien hinzufügen")).toEqual(["Topf"]);
    expect(textboxes("Zutat").map((f) => f.value)).toEqual(["Brühe", "Salz"]);
    expect(textbox("Schritt 1 Anleitung").value).toBe("Kochen");
    expect(textbox("Schritt 2 Anleitung").value).toBe("Würzen");
    expect(screen.queryByAltText("Preview")).toBeNull();
  });

  it("a recipe without time or description opens with 0 and an empty field and saves them as none", async () => {
    const user = userEvent.setup();
    await openEditor(storedRecipe());
    expect(stepperValue("Zeit (Min)").textContent).toBe("0");
    expect((document.getElementById("description") as HTMLTextAreaElement).value).toBe("");
    await user.click(button("Rezept aktualisieren"));
    await waitFor(() => expect(updateRecipe).toHaveBeenCalledTimes(1));
    expect(updateRecipe.mock.calls[0]).toEqual([
      "r-1",
      expect.objectContaining({ prep_time_minutes: null, description: "", imageFile: null, category_id: "c-soup" }),
    ]);
    await waitFor(() => expect(where()).toEqual({ path: "/recipes/r-1", action: "REPLACE" }));
  });

  it("the loaded recipe replaces whatever was typed while it loaded", async () => {
    const user = userEvent.setup();
    let deliver: (recipe: FullRecipe) => void = () => {};
    fetchRecipe.mockImplementation(() => new Promise((resolve) => (deliver = resolve)));
    renderAt("/recipes/r-1/edit");
    await user.type(titleField(), "Schon getippt");
    act(() => deliver(storedRecipe()));
    await waitFor(() => expect(titleField().value).toBe("Linsensuppe"));
  });

  it("a recipe that cannot be loaded leaves an empty form whose save updates that id", async () => {
    const user = userEvent.setup();
    renderAt("/recipes/gone/edit");
    await waitFor(() => expect(toasts()).toEqual(["Rezept konnte nicht geladen werden"]));
    expect(titleField().value).toBe("");
    await fillRequired(user);
    await user.click(button("Rezept aktualisieren"));
    await waitFor(() => expect(updateRecipe).toHaveBeenCalledTimes(1));
    expect(updateRecipe.mock.calls[0]![0]).toBe("gone");
  });

  it("a failed update shows the save failure and stays", async () => {
    const user = userEvent.setup();
    updateRecipe.mockImplementation(async () => {
      throw new Error("Rezept konnte nicht erstellt werden");
    });
    await openEditor(storedRecipe());
    await user.click(button("Rezept aktualisieren"));
    await waitFor(() => expect(toasts()).toEqual(["Rezept konnte nicht gespeichert werden"]));
    expect(where().path).toBe("/recipes/r-1/edit");
    expect(titleField().value).toBe("Linsensuppe");
  });
});

describe("RecipeEditorScreen: rows", () => {
  it("the add buttons append a row and put the cursor into its first field", async () => {
    const user = userEvent.setup();
    await openEditor();
    await user.click(button("Zutat hinzufügen"));
    expect(textboxes("Menge")).toHaveLength(2);
    expect(document.activeElement).toBe(textboxes("Menge")[1]);
    await user.click(button("Schritt hinzufügen"));
    expect(document.activeElement).toBe(textbox("Schritt 2 Anleitung"));
    expect(within(screen.getByTestId("steps")).getAllByText(/^[12]$/).map((n) => n.textContent)).toEqual(["1", "2"]);
  });

  it("the trash button removes its row; the last row cannot be removed; steps are renumbered", async () => {
    const user = userEvent.setup();
    await openEditor(storedRecipe());
    const trash = () => screen.getAllByRole("button", { name: "Schritt entfernen" }) as HTMLButtonElement[];
    expect(trash().map((b) => b.disabled)).toEqual([false, false]);
    await user.click(trash()[0]!);
    expect(textbox("Schritt 1 Anleitung").value).toBe("Würzen");
    expect(trash().map((b) => b.disabled)).toEqual([true]);

    const trashIngredient = () => screen.getAllByRole("button", { name: "Zutat entfernen" }) as HTMLButtonElement[];
    await user.click(trashIngredient()[1]!);
    expect(textboxes("Zutat").map((f) => f.value)).toEqual(["Brühe"]);
    expect(trashIngredient()[0]!.disabled).toBe(true);
  });
});

describe("RecipeEditorScreen: photo", () => {
  const photo = (name: string, type = "image/png") => new File([new Uint8Array([1, 2, 3])], name, { type });

  it("previews the picked photo, gives up a replaced preview at once and the last one when the screen closes", async () => {
    const user = userEvent.setup();
    const view = renderAt("/recipes/new");
    await user.upload(fileField(), photo("erstes.png"));
    expect((screen.getByAltText("Preview") as HTMLImageElement).src).toBe("blob:preview-1");
    expect(revoked).not.toHaveBeenCalled();

    await user.upload(fileField(), photo("zweites.jpg", "image/jpeg"));
    expect((screen.getByAltText("Preview") as HTMLImageElement).src).toBe("blob:preview-2");
    expect(revoked.mock.calls).toEqual([["blob:preview-1"]]);
    expect(screen.getByTestId("photo-field-status").textContent).toBe("zweites.jpg");

    // A cancelled choice changes nothing.
    fireEvent.change(fileField(), { target: { files: [] } });
    expect((screen.getByAltText("Preview") as HTMLImageElement).src).toBe("blob:preview-2");

    await fillRequired(user);
    await user.click(submitNew());
    await waitFor(() => expect(createRecipe).toHaveBeenCalledTimes(1));
    expect(createRecipe.mock.calls[0]![0].imageFile?.name).toBe("zweites.jpg");

    view.unmount();
    expect(revoked.mock.calls).toEqual([["blob:preview-1"], ["blob:preview-2"]]);
  });
});
