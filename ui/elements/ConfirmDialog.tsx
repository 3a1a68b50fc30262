import type { ReactNode } from "react";
import { Dialog } from "radix-ui";
import { XIcon } from "lucide-react";
import { cn } from "@ui/theme/cn";
import { t } from "@ui/texts";
import { Button } from "./Button";

export type ConfirmDialogProps = {
  open: boolean;
  title: ReactNode;
  message: ReactNode;
  cancelText: ReactNode;
  confirmText: ReactNode;
  /** Runs on the confirming button only; the caller decides whether to close. */
  onConfirm: () => void;
  /** Runs when the dialog is dismissed: cancel, close button, Escape, overlay. */
  onClose: () => void;
  /** Disables the confirming button, e.g. while the confirmed action runs. */
  confirmDisabled?: boolean;
  className?: string;
};

/** Modal question with a cancel and a destructive confirming button. */
export function ConfirmDialog({
  open,
  title,
  message,
  cancelText,
  confirmText,
  onConfirm,
  onClose,
  confirmDisabled = false,
  className,
}: ConfirmDialogProps) {
  return (
    <Dialog.Root
      open={open}
      onOpenChange={(next) => {
        if (!next) onClose();
      }}
    >
      <Dialog.Portal>
        <Dialog.Overlay
          data-slot="confirm-dialog-overlay"
          className="fixed inset-0 z-50 bg-black/50 data-[state=closed]:animate-out data-[state=closed]:fade-out-0 data-[state=open]:animate-in data-[state=open]:fade-in-0"
        />
        <Dialog.Content
          data-slot="confirm-dialog"
          className={cn(
            "fixed top-[50%] left-[50%] z-50 grid w-full max-w-[calc(100%-2rem)] translate-x-[-50%] translate-y-[-50%] gap-4 rounded-lg border bg-background p-6 shadow-lg duration-200 sm:max-w-lg",
            "data-[state=closed]:animate-out data-[state=closed]:fade-out-0 data-[state=closed]:zoom-out-95 data-[state=open]:animate-in data-[state=open]:fade-in-0 data-[state=open]:zoom-in-95",
            className,
          )}
        >
          <div className="flex flex-col gap-2 text-center sm:text-left">
            <Dialog.Title className="text-lg leading-none font-semibold">{title}</Dialog.Title>
            <Dialog.Description className="text-sm text-muted-foreground">{message}</Dialog.Description>
          </div>
          <div className="flex flex-col-reverse gap-2 sm:flex-row sm:justify-end">
            <Dialog.Close asChild>
              <Button variant="outline">{cancelText}</Button>
            </Dialog.Close>
            <Button variant="destructive" disabled={confirmDisabled} onClick={onConfirm}>
              {confirmText}
            </Button>
          </div>
          <Dialog.Close
            data-slot="confirm-dialog-close"
            className="absolute top-4 right-4 rounded-xs opacity-70 transition-opacity outline-none hover:opacity-100 focus-visible:ring-[3px] focus-visible:ring-ring/50 disabled:pointer-events-none [&_svg]:pointer-events-none [&_svg]:size-4"
          >
            <XIcon />
            <span className="sr-only">{t("components.dialog.close")}</span>
          </Dialog.Close>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
