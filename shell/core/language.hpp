// The interface speaks German whatever the system's language is: the web
// view is told its languages, and the toolkit's and the web engine's own
// texts (print and file dialogs, form messages) come from their German
// translations. Those are chosen through the locale variables before the
// toolkit starts; the decision is a plain function of the variables found,
// and the platform layer applies it and gives outside programs the
// variables as they were.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kellenglanz::language {

// The web view's languages, most preferred first.
inline const std::vector<std::string> kWebViewLanguages = {"de-DE", "de"};

// What decides the language of translated texts: two variables as found
// in the environment (empty when unset) and the messages locale that the C
// library takes from the variables ("C" when they name none, or one that is
// not installed).
struct Environment {
  std::string language;        // LANGUAGE: a list of languages, "de_DE:en"
  std::string lcAll;           // LC_ALL
  std::string messagesLocale;  // "en_GB.UTF-8", "de_AT.UTF-8", "C", ...
  // Whether the C library took the locale the variables name; when one of
  // them names a locale that is not installed, it takes none and every
  // part of the locale stays "C".
  bool accepted = true;
};

// One variable to set; `value` empty never occurs.
struct Setting {
  std::string name;
  std::string value;
  bool operator==(const Setting&) const = default;
};

// What to set so that translated texts come in German. LANGUAGE names
// German first, unless the messages locale is German already and LANGUAGE
// names no other language first. The translations ignore LANGUAGE under the
// "C" or "POSIX" locale (also when no variable is set), so then the
// messages locale becomes "C.UTF-8", which differs from "C" only in reading
// text as UTF-8: through LC_MESSAGES, or through LC_ALL where that is set
// (it overrides the rest) or where the C library took none of the locale
// (LC_MESSAGES alone would leave the same locale refused).
std::vector<Setting> germanTexts(const Environment& environment);

}  // namespace kellenglanz::language
