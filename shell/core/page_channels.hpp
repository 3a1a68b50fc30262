// The names by which the shell's page scripts and the shell reach each
// other: the script world the shell's scripts run in, and the message
// channels (window.webkit.messageHandlers.<name>) the platform registers.
// Both the platform's registration and the scripts' texts are made from
// these constants, so a script cannot post to a channel that is not
// registered under the name it uses (text::kJoined puts them together).
#pragma once

#include <string_view>

namespace kellenglanz::page_channels {

// The shell's own script world: its scripts share the application's
// documents with the page's scripts but not their globals, and the channels
// registered in it are not seen by the page's scripts.
inline constexpr std::string_view kScriptWorld = "kellenglanz-shell";

// The link opener's channel, in the shell's script world (link_opener.hpp).
inline constexpr std::string_view kLinkOpener = "kellenglanz";

// The print channel, in the page's world, where window.print() is
// (print_bridge.hpp).
inline constexpr std::string_view kPrint = "kellenglanzPrint";

}  // namespace kellenglanz::page_channels
