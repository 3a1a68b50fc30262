// The build-time settings of the program (see build-settings.json and docs/building.md).
export interface BuildSettings {
  projectUrl: string;
  publishableKey: string;
  backendOriginPattern: string;
  applicationIdentifier: string;
  clientInfo: string;
  emailPlaceholder: string;
  socialHandle: string;
  links: {
    instagram: string;
    feedback: string;
    meatless: string;
    proveg: string;
    veganuary: string;
    eatThis: string;
  };
}
