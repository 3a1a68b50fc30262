import { useId, useRef, type ChangeEvent } from "react";
import { ImageIcon } from "lucide-react";
import { t } from "@ui/texts";
import { Button } from "./Button";

export type PhotoFieldProps = {
  /** The id of the file input, for the field's label. */
  id: string;
  /** The photo chosen here, if any. */
  chosen: File | null;
  /** Whether there is a photo already (shown as "Aktuelles Foto" until another is chosen). */
  hasCurrent?: boolean;
  onChoose: (file: File) => void;
};

/**
 * A photo chooser in the interface's own words: the button "Foto auswählen"
 * opens the system's file chooser (a file input, kept out of sight and out
 * of the Tab order); beside it the chosen file's name or the current photo.
 * A cancelled choice changes nothing.
 */
export function PhotoField({ id, chosen, hasCurrent = false, onChoose }: PhotoFieldProps) {
  const input = useRef<HTMLInputElement>(null);
  const statusId = useId();
  const status = chosen?.name ?? (hasCurrent ? t("components.imagePicker.current") : "");
  const pick = (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    if (file) onChoose(file);
  };
  return (
    <div data-slot="photo-field" className="flex min-w-0 items-center gap-3">
      <input ref={input} id={id} type="file" accept="image/*" tabIndex={-1} className="sr-only" onChange={pick} />
      <Button
        type="button"
        variant="outline"
        aria-describedby={status ? statusId : undefined}
        onClick={() => input.current?.click()}
      >
        <ImageIcon />
        {t("components.imagePicker.choose")}
      </Button>
      {status && (
        <span id={statusId} data-testid="photo-field-status" className="truncate text-sm text-muted-foreground">
          {status}
        </span>
      )}
    </div>
  );
}
