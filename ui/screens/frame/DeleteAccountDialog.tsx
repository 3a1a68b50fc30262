import { useRef } from "react";
import { toast } from "sonner";
import { ConfirmDialog } from "@ui/elements";
import { useSessionStore } from "@ui/state/session";
import { refusedOffline } from "@ui/screens/offline";
import { t } from "@ui/texts";
import "@ui/texts/account";

export type DeleteAccountDialogProps = {
  open: boolean;
  onClose: () => void;
};

/**
 * Asks before deleting the signed-in member's account. On success the dialog
 * closes and the store is signed out (the header and the route guard follow);
 * on failure it stays open and an error notification says so.
 */
export function DeleteAccountDialog({ open, onClose }: DeleteAccountDialogProps) {
  // A second click while the first deletion is still under way would send a
  // second request, which fails once the account is gone and would then
  // report an error for a deletion that succeeded; it is ignored instead.
  const running = useRef(false);

  const confirm = async () => {
    if (running.current || refusedOffline()) return;
    running.current = true;
    try {
      await useSessionStore.getState().deleteAccount();
      onClose();
    } catch (error) {
      console.error("[handleDeleteAccount] error:", error);
      toast.error(t("account.deleteAccount.errorDeleteFailed"));
    } finally {
      running.current = false;
    }
  };

  return (
    <ConfirmDialog
      open={open}
      title={t("account.deleteAccount.alertTitle")}
      message={t("account.deleteAccount.alertMessage")}
      cancelText={t("common.cancel")}
      confirmText={t("account.deleteAccount.alertConfirm")}
      onConfirm={() => void confirm()}
      onClose={onClose}
    />
  );
}
