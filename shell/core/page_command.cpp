#include "page_command.hpp"

#include "text.hpp"

namespace kellenglanz::page_command {

std::string_view eventName(Command command) {
  switch (command) {
    case Command::NewRecipe: return "kellenglanz:new-recipe";
    case Command::Print: return "kellenglanz:print";
    case Command::Info: return "kellenglanz:info";
  }
  return {};
}

std::optional<std::string> script(Command command, std::string_view documentUrl, std::string_view appOrigin) {
  if (appOrigin.empty() || text::urlOrigin(documentUrl) != appOrigin) return std::nullopt;
  return "window.dispatchEvent(new Event(\"" + std::string(eventName(command)) + "\"));";
}

}  // namespace kellenglanz::page_command
