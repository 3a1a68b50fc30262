import { TextArea } from "@ui/elements";
import type { StepRow as StepRowValues } from "@ui/state";
import { t } from "@ui/texts";
import "@ui/texts/editor";
import { RemoveRowButton } from "./RemoveRowButton";

export type StepRowProps = {
  /** 1 for the first row. */
  number: number;
  row: StepRowValues;
  onChange: (row: StepRowValues) => void;
  onRemove: () => void;
  /** False while it is the only row. */
  canRemove: boolean;
  /** Puts the cursor into the text as the row appears. */
  autoFocus?: boolean;
};

/** The step's number, its text and its trash button. */
export function StepRow({ number, row, onChange, onRemove, canRemove, autoFocus }: StepRowProps) {
  return (
    <div data-slot="step-row" className="flex items-start gap-2">
      <span
        data-slot="step-number"
        className="flex size-9 shrink-0 items-center justify-center rounded-full bg-muted text-sm font-semibold tabular-nums"
      >
        {number}
      </span>
      <TextArea
        rows={2}
        className="min-h-10 flex-1"
        value={row.instruction}
        autoFocus={autoFocus}
        placeholder={t("components.stepRow.placeholder")}
        aria-label={t("components.stepRow.accessibilityLabel", { step: number })}
        onChange={(e) => onChange({ instruction: e.target.value })}
      />
      <RemoveRowButton label={t("components.stepRow.removeLabel")} canRemove={canRemove} onRemove={onRemove} />
    </div>
  );
}
