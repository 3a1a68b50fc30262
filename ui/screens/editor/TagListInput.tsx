import { useState, type KeyboardEvent } from "react";
import { XIcon } from "lucide-react";
import { Chip, TextField } from "@ui/elements";
import { t } from "@ui/texts";
import "@ui/texts/editor";

export type TagListInputProps = {
  values: readonly string[];
  onChange: (values: string[]) => void;
  placeholder?: string;
  /** The field's visible label; names the entry field for assistive technology. */
  label: string;
  id?: string;
};

/**
 * A list of short texts as chips, each with a button that removes it, and a
 * field below for the next one. Enter or leaving the field takes the trimmed
 * text unless it is empty or already listed (letter case counts); the field
 * is emptied either way.
 */
export function TagListInput({ values, onChange, placeholder, label, id }: TagListInputProps) {
  const [text, setText] = useState("");

  const confirm = () => {
    const entry = text.trim();
    if (entry !== "" && !values.includes(entry)) onChange([...values, entry]);
    setText("");
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key !== "Enter") return;
    // Takes the entry only; the surrounding form is not submitted.
    event.preventDefault();
    confirm();
  };

  return (
    <div data-slot="tag-list-input" className="flex flex-col gap-2">
      {values.length > 0 && (
        <ul className="flex flex-wrap gap-1.5">
          {values.map((value) => (
            <li key={value}>
              <Chip variant="secondary" className="gap-1 pr-1">
                {value}
                <button
                  type="button"
                  className="rounded-full p-0.5 outline-none hover:bg-background focus-visible:ring-2 focus-visible:ring-ring/50"
                  aria-label={t("components.tagInput.removeTag", { tag: value })}
                  onClick={() => onChange(values.filter((v) => v !== value))}
                >
                  <XIcon className="size-3" />
                </button>
              </Chip>
            </li>
          ))}
        </ul>
      )}
      <TextField
        id={id}
        value={text}
        placeholder={placeholder ?? t("components.tagInput.addPlaceholder")}
        aria-label={t("components.tagInput.addButton", { label })}
        onChange={(e) => setText(e.target.value)}
        onKeyDown={onKeyDown}
        onBlur={confirm}
      />
    </div>
  );
}
