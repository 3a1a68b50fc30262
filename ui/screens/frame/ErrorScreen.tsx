import { Component, type ReactNode } from "react";
import { Button, Card, CardContent, CardHeader, CardTitle } from "@ui/elements";
import { t } from "@ui/texts";

type State = { failed: boolean };

/**
 * Catches a failure while drawing anything below it and shows a card with a
 * retry button instead; retrying draws the children again (the router then
 * shows the current path; the stores keep their state).
 */
export class ErrorScreen extends Component<{ children: ReactNode }, State> {
  override state: State = { failed: false };

  static getDerivedStateFromError(): State {
    return { failed: true };
  }

  override render() {
    if (!this.state.failed) return this.props.children;
    return (
      <div className="flex min-h-screen items-center justify-center p-4">
        <Card data-testid="error-screen" className="w-full max-w-md text-center">
          <CardHeader>
            <CardTitle>{t("common.errorBoundaryTitle")}</CardTitle>
          </CardHeader>
          <CardContent>
            <p className="text-muted-foreground">{t("common.errorBoundaryMessage")}</p>
            <Button className="mt-4" onClick={() => this.setState({ failed: false })}>
              {t("common.errorBoundaryRetry")}
            </Button>
          </CardContent>
        </Card>
      </div>
    );
  }
}
