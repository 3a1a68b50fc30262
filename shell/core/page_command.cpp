/*
 * Builds the text that dispatches a menu command's DOM event, after comparing the document's
 * origin with the application's.
 */
#include "page_command.hpp"

#include "page_channels.hpp"
#include "text.hpp"

namespace kellenglanz::page_command {

std::string_view eventName(Command command) {
  switch (command) {
    case Command::NewRecipe: return page_channels::kNewRecipeEvent;
    case Command::Print: return page_channels::kPrintEvent;
    case Command::Info: return page_channels::kInfoEvent;
  }
  return {};
}

std::optional<std::string> script(Command command, std::string_view documentUrl, std::string_view appOrigin) {
  // An empty appOrigin matches no document, even if urlOrigin should give an empty text as well.
  if (appOrigin.empty() || text::urlOrigin(documentUrl) != appOrigin) return std::nullopt;
  return "window.dispatchEvent(new Event(\"" + std::string(eventName(command)) + "\"));";
}

}  // namespace kellenglanz::page_command
