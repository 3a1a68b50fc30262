// The page's print requests. WebKit drops window.print() in a web view that
// automation drives (the test builds on Linux) and WKWebView leaves it
// unanswered (macOS), so this script, placed into the main frame of every
// document, hands the request to the shell over a channel of its own, and
// each platform prints its web view: the system's print dialog, or in test
// builds a PDF file.
#pragma once

#include <string_view>

namespace kellenglanz::platform {

// window.webkit.messageHandlers.<kPrintChannel>; the message carries nothing.
inline constexpr std::string_view kPrintChannel = "kellenglanzPrint";

inline constexpr std::string_view kPrintScript =
    "(function(){var m=window.webkit&&window.webkit.messageHandlers;"
    "var h=m&&m.kellenglanzPrint;if(!h)return;"
    "window.print=function(){h.postMessage('print')};})();\n";

}  // namespace kellenglanz::platform
