// What the shell's menu asks the page to do: start a new recipe, print
// what the screen's print button prints, show the info screen. The shell
// tells the page by dispatching a DOM event of the command's name on its
// window from the shell's own script world; the page's frame listens. The
// command goes only to a document of the application's own origin.
//
// The menu items are built in gtk_menu.cpp (pageCommand) and cocoa_menu.mm
// (sendPageCommand:); each asks script() for the text to run, and runs it
// in the shell's script world (page_channels::kScriptWorld). The interface
// listens for the events in its frame (GlobalShortcuts.tsx).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kellenglanz::page_command {

enum class Command { NewRecipe, Print, Info };

// The event's name: "kellenglanz:new-recipe", "kellenglanz:print", "kellenglanz:info".
std::string_view eventName(Command command);

// The script (for the shell's script world) that dispatches the command's
// event in the document at `documentUrl`; none when the document is not of
// `appOrigin`.
std::optional<std::string> script(Command command, std::string_view documentUrl, std::string_view appOrigin);

}  // namespace kellenglanz::page_command
