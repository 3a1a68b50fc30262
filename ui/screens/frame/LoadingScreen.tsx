/**
 * The full-window waiting display shown instead of the frame until the
 * session store has looked at the stored session.
 */
export function LoadingScreen() {
  return (
    <div data-testid="loading-screen" className="flex min-h-screen items-center justify-center text-muted-foreground">
      Laden...
    </div>
  );
}
