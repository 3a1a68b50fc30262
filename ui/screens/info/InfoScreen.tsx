import type { ComponentType, ReactNode, SVGProps } from "react";
import { CalendarIcon, LeafIcon, MessageCircleIcon, SproutIcon, UtensilsCrossedIcon } from "lucide-react";
import { Card, CardContent, Separator } from "@ui/elements";
import { settings } from "@ui/settings";
import { t, type TextKey } from "@ui/texts";
import "@ui/texts/info";
import { logoImage } from "@ui/theme/logos";
import { InstagramGlyph } from "./InstagramGlyph";

/** One outside page: where it leads, its icon and the key of its label. */
export type InfoLinkEntry = {
  href: string;
  icon: ComponentType<SVGProps<SVGSVGElement>>;
  label: TextKey;
};

const { links } = settings;

export const SOCIAL_LINK: InfoLinkEntry = { href: links.instagram, icon: InstagramGlyph, label: "info.instagram" };
export const SUPPORT_LINKS: readonly InfoLinkEntry[] = [
  { href: links.feedback, icon: MessageCircleIcon, label: "info.supportFeedback" },
];
export const READING_LINKS: readonly InfoLinkEntry[] = [
  { href: links.meatless, icon: LeafIcon, label: "info.linkMeatless" },
  { href: links.proveg, icon: SproutIcon, label: "info.linkProVeg" },
  { href: links.veganuary, icon: CalendarIcon, label: "info.linkVeganuary" },
  { href: links.eatThis, icon: UtensilsCrossedIcon, label: "info.linkEatThis" },
];

/**
 * A row that opens an outside page in a new window, which the desktop shell
 * hands to the user's default browser; the new page gets no opener and no
 * referrer.
 */
export function InfoLink({ href, icon: Icon, label }: InfoLinkEntry) {
  return (
    <a
      href={href}
      target="_blank"
      rel="noopener noreferrer"
      data-slot="info-link"
      className="flex items-center gap-3 rounded-lg px-3 py-2.5 text-sm outline-none transition-colors hover:bg-accent focus-visible:ring-[3px] focus-visible:ring-ring/50"
    >
      <span className="flex size-8 shrink-0 items-center justify-center rounded-full bg-muted">
        <Icon className="size-4 text-muted-foreground" />
      </span>
      <span className="flex-1">{t(label)}</span>
    </a>
  );
}

function LinkList({ entries }: { entries: readonly InfoLinkEntry[] }) {
  return (
    // Widened by the rows' own padding, so their content lines up with the headings.
    <div className="-mx-3 flex flex-col gap-1">
      {entries.map((entry) => (
        <InfoLink key={entry.label} {...entry} />
      ))}
    </div>
  );
}

function Section({ title, children }: { title: TextKey; children: ReactNode }) {
  return (
    <section>
      <h2 className="mb-2 font-semibold">{t(title)}</h2>
      {children}
    </section>
  );
}

/** Who made the program, where to give feedback, and pages about meat-free food. */
export function InfoScreen() {
  return (
    <div data-route="/info" className="flex justify-center">
      <Card className="w-full max-w-md">
        <CardContent className="flex flex-col gap-6">
          <h1 className="sr-only">{t("tabs.info")}</h1>
          <div className="text-center">
            <img {...logoImage("full", 96)} alt="Dudozizovevov" className="mx-auto mb-4 h-24 w-auto" />
            <p data-testid="made-with" className="text-muted-foreground">
              {t("info.madeWith")} <span className="text-primary">♥</span> {t("info.by")}
            </p>
          </div>
          <Separator />
          <LinkList entries={[SOCIAL_LINK]} />
          <Separator />
          <Section title="info.supportTitle">
            <LinkList entries={SUPPORT_LINKS} />
          </Section>
          <Separator />
          <Section title="info.linksTitle">
            <LinkList entries={READING_LINKS} />
          </Section>
        </CardContent>
      </Card>
    </div>
  );
}
