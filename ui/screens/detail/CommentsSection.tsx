import { useEffect, useState, type FormEvent } from "react";
import { SendIcon, Trash2Icon } from "lucide-react";
import type { CommentWithAuthor, Id } from "@ui/backend/records";
import { Button, ConfirmDialog, MemberAvatar, TextField } from "@ui/elements";
import { useConnectionStore, useReadOnReconnect, useSessionStore } from "@ui/state";
import { formatRelativeTime, useCommentStore } from "@ui/state/comments";
import { refusedOffline } from "@ui/screens/offline";
import { t } from "@ui/texts";
import "@ui/texts/detail";

/**
 * The comments under a recipe, oldest first, with the form for a new one.
 * Members delete their own comments only. Failures of loading, sending and
 * deleting show no message: a refused comment stays in the field, a refused
 * deletion brings the comment back.
 */
export function CommentsSection({ recipeId }: { recipeId: Id }) {
  const held = useCommentStore((s) => s.comments);
  const isLoading = useCommentStore((s) => s.isLoading);
  const userId = useSessionStore((s) => s.user?.id ?? null);
  const [text, setText] = useState("");
  const [sending, setSending] = useState(false);
  const [deleting, setDeleting] = useState<Id | null>(null);

  useEffect(() => {
    useCommentStore.getState().fetchComments(recipeId).catch(() => {});
  }, [recipeId]);
  // Back online: read again, without the loading text.
  useReadOnReconnect(
    useConnectionStore,
    () => useCommentStore.getState().fetchComments(recipeId, { quiet: true }).catch(() => {}),
    [recipeId],
  );

  // The store holds the comments asked for last; after a failed load those
  // may still be another recipe's, which do not belong here.
  const comments = held.filter((comment) => comment.recipe_id === recipeId);

  const send = async (event?: FormEvent) => {
    event?.preventDefault();
    const content = text.trim();
    if (content === "" || sending || refusedOffline()) return;
    setSending(true);
    try {
      await useCommentStore.getState().addComment(recipeId, content);
      setText("");
    } catch {
      // The text stays in the field to be sent again.
    } finally {
      setSending(false);
    }
  };

  const confirmDelete = () => {
    const id = deleting;
    setDeleting(null);
    if (id !== null) useCommentStore.getState().deleteComment(id).catch(() => {});
  };

  return (
    <section data-testid="comments-section" className="flex flex-col gap-4">
      <h2 className="text-lg font-semibold">{t("comments.title", { count: comments.length })}</h2>
      {isLoading ? (
        <p className="text-sm text-muted-foreground">{t("comments.loading")}...</p>
      ) : comments.length === 0 ? (
        <p className="text-sm text-muted-foreground">{t("comments.empty")}</p>
      ) : (
        <ul className="flex flex-col gap-3">
          {comments.map((comment) => (
            <CommentItem
              key={comment.id}
              comment={comment}
              own={userId !== null && comment.author_id === userId}
              onDelete={() => {
                if (!refusedOffline()) setDeleting(comment.id);
              }}
            />
          ))}
        </ul>
      )}
      <form className="flex gap-2" onSubmit={(e) => void send(e)}>
        <TextField
          data-testid="comment-input"
          value={text}
          placeholder={t("comments.inputPlaceholder")}
          aria-label={t("comments.inputLabel")}
          disabled={sending}
          onChange={(e) => setText(e.target.value)}
        />
        <Button
          type="submit"
          size="icon"
          data-testid="comment-send"
          aria-label={t("comments.send")}
          disabled={sending || text.trim() === ""}
        >
          <SendIcon />
        </Button>
      </form>
      <ConfirmDialog
        open={deleting !== null}
        title={t("comments.deleteTitle")}
        message={t("comments.deleteMessage")}
        cancelText={t("common.cancel")}
        confirmText={t("comments.deleteButton")}
        onConfirm={confirmDelete}
        onClose={() => setDeleting(null)}
      />
    </section>
  );
}

function CommentItem({ comment, own, onDelete }: { comment: CommentWithAuthor; own: boolean; onDelete: () => void }) {
  return (
    <li data-testid="comment" className="flex gap-3">
      <MemberAvatar name={comment.author?.display_name ?? "?"} path={comment.author?.avatar_path} size="2rem" textSize="0.75rem" />
      <div className="min-w-0 flex-1">
        <div className="flex items-center gap-2">
          <span data-testid="comment-author" className="text-sm font-semibold">
            {comment.author?.display_name ?? t("common.unknownUser")}
          </span>
          <span data-testid="comment-age" className="text-xs text-muted-foreground">
            {formatRelativeTime(comment.created_at)}
          </span>
          {own && (
            <Button
              variant="ghost"
              size="icon"
              data-testid="comment-delete"
              className="ml-auto size-7 text-muted-foreground hover:text-destructive"
              aria-label={t("comments.deleteTitle")}
              onClick={onDelete}
            >
              <Trash2Icon className="size-3.5" />
            </Button>
          )}
        </div>
        <p data-testid="comment-content" className="text-sm break-words whitespace-pre-wrap">
          {comment.content}
        </p>
      </div>
    </li>
  );
}
