import { useEffect, useState, type ComponentProps } from "react";
import { TextField } from "@ui/elements";
import { cn } from "@ui/theme/cn";

/**
 * A field for a value typed as text: the text is read when the field is
 * left or Enter is pressed, and taken when it reads as a value other than
 * the present one; text that does not read is kept and marked, with
 * `invalidText` as its hint. Escape puts the present value back.
 */
export function ReadField<T>({
  value,
  show,
  read,
  onTake,
  invalidText,
  label,
  className,
  ...props
}: {
  value: T;
  /** The value as the field writes it. */
  show: (value: T) => string;
  /** The value the text stands for; undefined when it stands for none. */
  read: (text: string) => T | undefined;
  onTake: (value: T) => void;
  invalidText: string;
  label: string;
} & Pick<ComponentProps<"input">, "placeholder" | "inputMode" | "className">) {
  const shown = show(value);
  const [text, setText] = useState(shown);
  const [invalid, setInvalid] = useState(false);
  useEffect(() => {
    setText(shown);
    setInvalid(false);
  }, [shown]);
  const take = () => {
    const typed = read(text);
    if (typed === undefined) setInvalid(true);
    else if (show(typed) === shown) setText(shown);
    else onTake(typed);
  };
  return (
    <TextField
      {...props}
      value={text}
      aria-label={label}
      aria-invalid={invalid || undefined}
      title={invalid ? invalidText : undefined}
      className={cn(className, invalid && "border-destructive")}
      onChange={(e) => {
        setText(e.target.value);
        setInvalid(false);
      }}
      onBlur={take}
      onKeyDown={(e) => {
        if (e.key === "Enter") take();
        if (e.key === "Escape") {
          setText(shown);
          setInvalid(false);
        }
      }}
    />
  );
}
