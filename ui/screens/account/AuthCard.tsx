import type { ReactNode } from "react";
import { Link } from "react-router";
import { Card, CardContent, CardHeader, CardTitle } from "@ui/elements";
import { cn } from "@ui/theme/cn";
import { logoImage } from "@ui/theme/logos";

export type AuthCardProps = {
  /** The route pattern the screen serves. */
  route: string;
  title: string;
  /** The line under the form: a question and a link to another screen. */
  footer: { text: string; linkText: string; to: string };
  /** Extra room above and below, for the long registration form. */
  roomy?: boolean;
  children: ReactNode;
};

/**
 * The card of the invitation, sign-in and registration screens, centred in
 * the window: the emblem and a title, the form, and a line leading to the
 * neighbouring screen.
 */
export function AuthCard({ route, title, footer, roomy = false, children }: AuthCardProps) {
  return (
    <div
      data-route={route}
      className={cn("flex min-h-[calc(100vh-8rem)] items-center justify-center px-4", roomy && "py-8")}
    >
      <Card className="w-full max-w-md">
        <CardHeader className="text-center">
          <img {...logoImage("compact", 96)} alt="Kellenglanz" className="mx-auto mb-4 h-24 w-auto" />
          <CardTitle as="h1">{title}</CardTitle>
        </CardHeader>
        <CardContent>
          {children}
          <p className="mt-4 text-center text-sm text-muted-foreground">
            {footer.text}{" "}
            <Link to={footer.to} className="text-link underline">
              {footer.linkText}
            </Link>
          </p>
        </CardContent>
      </Card>
    </div>
  );
}
