import { useState } from "react";
import { DownloadIcon } from "lucide-react";
import { toast } from "sonner";
import { Button, Label, TextArea, TextField } from "@ui/elements";
import { importFromAddress, readPastedRecipe, refusalText, webAddressOf, type ImportedRecipe } from "@ui/recipe/import";
import { t } from "@ui/texts";
import "@ui/texts/editor";

/** Where an import came from: a page's final address and host, or pasted text (null). */
export interface ImportOrigin {
  source: string;
  host: string;
}

export interface RecipeImportProps {
  onImported: (recipe: ImportedRecipe, origin: ImportOrigin | null, photo: File | null) => void;
}

/**
 * "Rezept importieren" on the new-recipe screen: a page address or a pasted
 * text fills the editor's form; nothing is saved until the author saves.
 * The address wins when both are given. A refusal is one notification.
 */
export function RecipeImport({ onImported }: RecipeImportProps) {
  const [address, setAddress] = useState("");
  const [text, setText] = useState("");
  const [running, setRunning] = useState(false);

  const run = async () => {
    if (address.trim() !== "") {
      setRunning(true);
      try {
        const outcome = await importFromAddress(address);
        if ("failure" in outcome) {
          toast.error(refusalText(outcome));
          return;
        }
        onImported(outcome.recipe, { source: outcome.source, host: outcome.host }, outcome.photo);
      } catch {
        // Whatever went wrong on the way, the author hears of it.
        toast.error(refusalText({ failure: "failed", status: 0, host: webAddressOf(address)?.host ?? "" }));
        return;
      } finally {
        setRunning(false);
      }
    } else if (text.trim() !== "") {
      const recipe = readPastedRecipe(text);
      if (recipe === null) {
        toast.error(t("importing.errorNoRecipeText"));
        return;
      }
      onImported(recipe, null, null);
    } else {
      toast.error(t("importing.errorEmpty"));
      return;
    }
    toast.success(t("importing.success"));
  };

  return (
    <section data-testid="recipe-import" className="flex flex-col gap-4 rounded-md border border-dashed p-4">
      <div className="flex flex-col gap-1">
        <h2 className="text-base font-semibold">{t("importing.title")}</h2>
        <p className="text-muted-foreground text-sm">{t("importing.hint")}</p>
      </div>
      <div className="flex flex-col gap-2">
        <Label htmlFor="import-address">{t("importing.addressLabel")}</Label>
        <TextField
          id="import-address"
          type="url"
          inputMode="url"
          autoComplete="off"
          value={address}
          placeholder={t("importing.addressPlaceholder")}
          onChange={(e) => setAddress(e.target.value)}
          onKeyDown={(e) => {
            // Enter imports; it must not save the half-filled recipe form.
            if (e.key === "Enter") {
              e.preventDefault();
              if (!running) void run();
            }
          }}
        />
      </div>
      <div className="flex flex-col gap-2">
        <Label htmlFor="import-text">{t("importing.textLabel")}</Label>
        <TextArea
          id="import-text"
          rows={4}
          value={text}
          placeholder={t("importing.textPlaceholder")}
          onChange={(e) => setText(e.target.value)}
        />
      </div>
      <Button variant="outline" className="self-start" disabled={running} onClick={() => void run()}>
        <DownloadIcon />
        {running ? t("common.loading") : t("importing.submit")}
      </Button>
    </section>
  );
}
