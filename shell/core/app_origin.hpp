// The application's own origin: the scheme and host the web view loads the
// built-in interface from, to which its local storage (and with it the
// stored session) belongs. Everything that tells the application's own
// documents from others starts from here: the asset handler's answers, the
// web view policy, the link opener's and the menu's checks of a document,
// the allow list of the shell's page scripts and the print requests.
#pragma once

#include <string_view>

#include "text.hpp"

namespace kellenglanz::app_origin {

inline constexpr std::string_view kScheme = "kellenglanz";
inline constexpr std::string_view kHost = "app";

namespace parts {
inline constexpr std::string_view kSchemeEnd = "://";
inline constexpr std::string_view kEveryPath = "/*";
}  // namespace parts

// "kellenglanz://app"
inline constexpr std::string_view kOrigin = text::kJoined<kScheme, parts::kSchemeEnd, kHost>;

// Every document of the origin as a URL pattern of the web view's allow
// lists: "kellenglanz://app/*".
inline constexpr std::string_view kDocuments = text::kJoined<kOrigin, parts::kEveryPath>;

}  // namespace kellenglanz::app_origin
