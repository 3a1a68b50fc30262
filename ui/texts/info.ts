// The texts of the info screen, added to the catalogue when it is loaded.
// The association's social-media handle is a build setting.
import { settings } from "@ui/settings";
import { addTexts } from "./index";

export const infoTexts = {
  info: {
    madeWith: "Made with",
    by: "by Dudozizovevov Lerch",
    instagram: settings.socialHandle,
    supportTitle: "Projekt unterstützen",
    supportDonate: "Trinkgeld geben",
    supportFeedback: "Feedback & Ideen",
    linksTitle: "Gut zu wissen",
    linkMeatless: "Fleischlose Ernährung im DV Lerch",
    linkProVeg: "ProVeg Deutschland",
    linkVeganuary: "Veganuary",
    linkEatThis: "eat this! – Vegane Rezepte",
  },
} as const;

addTexts(infoTexts);
