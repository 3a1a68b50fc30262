// The page's print requests. WebKit drops window.print() in a web view that
// automation drives (the test builds on Linux) and WKWebView leaves it
// unanswered (macOS), so this script, placed into the main frame of every
// document, hands the request to the shell over a channel of its own
// (page_channels::kPrint), and each platform prints its web view: the
// system's print dialog, or in test builds a PDF file.
#pragma once

#include <string_view>

#include "page_channels.hpp"
#include "text.hpp"

namespace kellenglanz::platform {

namespace print_script {
inline constexpr std::string_view kHead =
    "(function(){var m=window.webkit&&window.webkit.messageHandlers;"
    "var h=m&&m.";
inline constexpr std::string_view kTail =
    ";if(!h)return;"
    "window.print=function(){h.postMessage('print')};})();\n";
}  // namespace print_script

// Posts to window.webkit.messageHandlers.<page_channels::kPrint>; the
// message carries nothing.
inline constexpr std::string_view kPrintScript =
    text::kJoined<print_script::kHead, page_channels::kPrint, print_script::kTail>;

}  // namespace kellenglanz::platform
