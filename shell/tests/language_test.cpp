// Which locale variables the shell sets so that the toolkit's and the web
// engine's own texts come in German, from the variables it finds.
#include <gtest/gtest.h>

#include "language.hpp"

namespace kellenglanz::language {
namespace {

TEST(Language, SetsWhatMakesTranslatedTextsGerman) {
  struct Case {
    const char* what;
    Environment environment;
    std::vector<Setting> settings;
  };
  const Setting german{"LANGUAGE", "de_DE:de"};
  const Case cases[] = {
      {"an English system", {.messagesLocale = "en_GB.UTF-8"}, {german}},
      {"a German system", {.messagesLocale = "de_DE.UTF-8"}, {}},
      {"an Austrian system", {.messagesLocale = "de_AT.UTF-8"}, {}},
      {"plain German", {.messagesLocale = "de"}, {}},
      {"a German system whose LANGUAGE puts English first", {.language = "en:de", .messagesLocale = "de_DE.UTF-8"}, {german}},
      {"an English system whose LANGUAGE puts German first", {.language = "de:en", .messagesLocale = "en_US.UTF-8"}, {}},
      {"Danish is not German", {.messagesLocale = "da_DK.UTF-8"}, {german}},
      {"Lower Sorbian is not German", {.messagesLocale = "dsb_DE.UTF-8"}, {german}},
      {"the UTF-8 C locale", {.messagesLocale = "C.UTF-8"}, {german}},
      {"the C locale (no variable, or a locale not installed)", {.messagesLocale = "C"}, {german, {"LC_MESSAGES", "C.UTF-8"}}},
      {"POSIX", {.messagesLocale = "POSIX"}, {german, {"LC_MESSAGES", "C.UTF-8"}}},
      {"LC_ALL giving the C locale", {.lcAll = "C", .messagesLocale = "C"}, {german, {"LC_ALL", "C.UTF-8"}}},
      {"a locale that is not installed", {.messagesLocale = "C", .accepted = false}, {german, {"LC_ALL", "C.UTF-8"}}},
      {"LANGUAGE German under the C locale", {.language = "de", .messagesLocale = "C"}, {{"LC_MESSAGES", "C.UTF-8"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(germanTexts(c.environment), c.settings) << c.what;
}

}  // namespace
}  // namespace kellenglanz::language
