import { Trash2Icon } from "lucide-react";
import { Button } from "@ui/elements";

/** The trash button at the end of an editor row; disabled while its row is the only one. */
export function RemoveRowButton({ label, canRemove, onRemove }: { label: string; canRemove: boolean; onRemove: () => void }) {
  return (
    <Button variant="ghost" size="icon" className="shrink-0" aria-label={label} disabled={!canRemove} onClick={onRemove}>
      <Trash2Icon />
    </Button>
  );
}
