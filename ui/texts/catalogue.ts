// The German texts of the interface, addressed by dotted key
// (`recipe.editor.titleLabel`). Placeholders are written {{name}}.
//
// This module holds the texts of what the entry script draws: the browser,
// the frame with its header, notifications and error screen, and the stores
// loaded with it. The texts of the screens loaded later are in modules of
// their own (named beside their groups below), which add them to the
// catalogue when a module that shows them is loaded; every group keeps its
// place here, so the order of the groups stays the same.

export const catalogue = {
  common: {
    back: "Zurück",
    cancel: "Abbrechen",
    save: "Speichern",
    delete: "Löschen",
    loading: "Laden",
    error: "Fehler",
    ok: "OK",
    notAuthenticated: "Nicht angemeldet",
    unknownUser: "Unbekannt",
    morventLogo: "Logo der Dudozizovevov",
    notFoundTitle: "Seite nicht gefunden",
    notFoundLink: "Zurück zur Startseite",
    errorBoundaryTitle: "Etwas ist schiefgelaufen",
    errorBoundaryMessage: "Ein unerwarteter Fehler ist aufgetreten.",
    errorBoundaryRetry: "Erneut versuchen",
  },
  tabs: {
    recipes: "Rezepte",
    appTitle: "Kellenglanz",
    favorites: "Favoriten",
    new: "Neu",
    newShortcut: "Strg+N",
    newShortcutMac: "⌘N",
    profile: "Profil",
    info: "Info",
  },
  auth: {
    // The sign-in, registration and account texts: ./account.ts.
    required: {
      title: "Anmeldung nötig",
      message: "Melde dich an, um diese Funktion zu nutzen.",
      login: "Anmelden",
    },
  },
  // ./info.ts
  info: {},
  recipe: {
    // The rest of the editor's texts: ./editor.ts; the detail's: ./detail.ts.
    editor: {
      errorCreateFailed: "Rezept konnte nicht erstellt werden",
    },
    card: {
      noPhoto: "Kein Foto",
      minuteShort: "Min",
      authorPrefix: "von",
    },
  },
  favorites: {
    searchPlaceholder: "Favoriten durchsuchen",
    empty: "Noch keine Favoriten.",
    emptyHint: "Finde dein Lieblingsrezept in der Rezeptliste!",
    guestTitle: "Favoriten",
    guestHint: "Melde dich an, um Rezepte zu favorisieren.",
  },
  recipes: {
    empty: "Keine Rezepte gefunden.",
  },
  // ./detail.ts
  comments: {},
  // ./account.ts
  account: {},
  components: {
    // combobox: ./account.ts; tagInput, ingredientRow, stepRow: ./editor.ts.
    searchBar: {
      placeholder: "Rezept suchen...",
      accessibilityLabel: "Rezepte durchsuchen",
      clearLabel: "Suche leeren",
    },
    imagePicker: {
      alertTitleExisting: "Bild",
      takeNewPhoto: "Neues Foto aufnehmen",
      chooseFromGallery: "Aus Galerie wählen",
      remove: "Entfernen",
      alertTitleNew: "Foto hinzufügen",
      takePhoto: "Foto aufnehmen",
      accessibilityLabel: "Bild hinzufügen",
      placeholderText: "Foto hinzufügen",
      choose: "Foto auswählen",
      current: "Aktuelles Foto",
    },
    dialog: {
      close: "Schließen",
    },
    numberStepper: {
      decrease: "{{label}} verringern",
      increase: "{{label}} erhöhen",
      edit: "{{label}} direkt eingeben: {{value}}",
    },
    textInput: {
      hidePassword: "Passwort verbergen",
      showPassword: "Passwort anzeigen",
    },
    categoryFilter: {
      all: "Alle",
      ariaLabel: "Kategoriefilter",
    },
    sortPicker: {
      newest: "Neueste",
      mostPopular: "Beliebteste",
      label: "Sortierung:",
      ariaLabel: "Sortierung wählen",
    },
    pagination: {
      previous: "Zurück",
      next: "Weiter",
      morePages: "Weitere Seiten",
    },
  },
  units: {
    g: "g",
    kg: "kg",
    ml: "ml",
    l: "l",
    EL: "EL",
    TL: "TL",
    Stk: "Stück",
    Prise: "Prise(n)",
    Bund: "Bund",
    Packung: "Packung(en)",
    Dose: "Dose(n)",
    Becher: "Becher",
    Scheibe: "Scheibe(n)",
    none: "ohne Einheit",
  },
  offline: {
    banner: "Du bist offline",
    actionUnavailable: "Diese Funktion ist offline nicht verfügbar.",
  },
  // ./detail.ts
  time: {},
  plan: {
    // The plan screen's and the detail's texts: ./plan.ts.
    title: "Kochplan",
    headerLabelSingular: "Kochplan, 1 Rezept",
    headerLabelPlural: "Kochplan, {{count}} Rezepte",
  },
  allergens: {
    gluten: "Glutenhaltiges Getreide",
    crustaceans: "Krebstiere",
    eggs: "Eier",
    fish: "Fisch",
    peanuts: "Erdnüsse",
    soy: "Soja",
    milk: "Milch",
    nuts: "Schalenfrüchte",
    celery: "Sellerie",
    mustard: "Senf",
    sesame: "Sesamsamen",
    sulphites: "Schwefeldioxid und Sulphite",
    lupin: "Lupinen",
    molluscs: "Weichtiere",
  },
  allergenMarks: {
    sectionTitle: "Allergene",
    vegan: "Vegan",
    suggestion: "Vorschlag: {{allergen}} ({{ingredients}})",
    takeSuggestions: "Vorschlag übernehmen",
    errorVeganWithAnimal: "Ein veganes Rezept enthält weder Milch noch Eier: Bitte „Vegan“ oder die Allergene korrigieren.",
    contains: "Enthält: {{allergens}}",
    noneMarked: "Keine Allergene angegeben",
    filterWithout: "Ohne …",
    filterWithoutChosen: "Ohne {{allergens}}",
    filterWithoutGroup: "Ohne Allergene",
    filterVeganOnly: "Nur vegan",
    filterHint: "Rezepte ohne Allergenangaben werden auch gezeigt.",
  },
  // ./plan.ts
  camp: {},
  // ./editor.ts
  importing: {},
} as const;
