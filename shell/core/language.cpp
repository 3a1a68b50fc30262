#include "language.hpp"

#include <string_view>

namespace kellenglanz::language {
namespace {

// "de", "de_AT.UTF-8", "de_CH@euro": the language part is "de".
bool isGerman(std::string_view name) {
  return name.starts_with("de") && (name.size() == 2 || name[2] == '_' || name[2] == '.' || name[2] == '@' || name[2] == ':');
}

// The plain C locale, under which translations are not looked up at all.
bool isPlain(std::string_view name) {
  return name.empty() || name == "C" || name == "POSIX";
}

}  // namespace

std::vector<Setting> germanTexts(const Environment& environment) {
  const std::string& messages = environment.messagesLocale;
  std::vector<Setting> out;
  const bool languageFirstGerman = environment.language.empty() ? isGerman(messages) : isGerman(environment.language);
  if (!languageFirstGerman) out.push_back({"LANGUAGE", "de_DE:de"});
  if (isPlain(messages))
    out.push_back({environment.lcAll.empty() && environment.accepted ? "LC_MESSAGES" : "LC_ALL", "C.UTF-8"});
  return out;
}

}  // namespace kellenglanz::language
