// The texts of a recipe shown in full (on the detail and in the plan), of
// its comments and of their age, added to the catalogue when a module that
// shows them is loaded.
import { addTexts } from "./index";

export const detailTexts = {
  recipe: {
    detail: {
      headerTitle: "Rezept",
      notFound: "Rezept nicht gefunden.",
      edit: "Bearbeiten",
      noPhoto: "Kein Foto",
      removeFavorite: "Favorit entfernen",
      addFavorite: "Als Favorit merken",
      authorPrefix: "von",
      minuteShort: "Min",
      utensilsTitle: "Utensilien",
      ingredientsTitle: "Zutaten",
      servingsLabel: "Portionen",
      stepsTitle: "Zubereitung",
      deleteTitle: "Rezept löschen",
      deleteMessage: "Möchtest du dieses Rezept wirklich löschen? Diese Aktion kann nicht rückgängig gemacht werden.",
      deleteButton: "Löschen",
      deleteError: "Rezept konnte nicht gelöscht werden.",
    },
  },
  comments: {
    title: "Kommentare ({{count}})",
    loading: "Kommentare laden",
    empty: "Noch keine Kommentare. Schreib den ersten!",
    inputPlaceholder: "Kommentar schreiben...",
    inputLabel: "Kommentar schreiben",
    send: "Kommentar senden",
    deleteTitle: "Kommentar löschen",
    deleteMessage: "Möchtest du diesen Kommentar wirklich löschen?",
    deleteButton: "Löschen",
  },
  time: {
    justNow: "gerade eben",
    minutesSingular: "vor 1 Minute",
    minutesPlural: "vor {{count}} Minuten",
    hoursSingular: "vor 1 Stunde",
    hoursPlural: "vor {{count}} Stunden",
    daysSingular: "vor 1 Tag",
    daysPlural: "vor {{count}} Tagen",
    weeksSingular: "vor 1 Woche",
    weeksPlural: "vor {{count}} Wochen",
    monthsSingular: "vor 1 Monat",
    monthsPlural: "vor {{count}} Monaten",
    yearsSingular: "vor 1 Jahr",
    yearsPlural: "vor {{count}} Jahren",
  },
} as const;

addTexts(detailTexts);
