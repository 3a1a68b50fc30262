// The web engine's settings of the app's web view, shared with the
// benchmark's bare engine window so that both run the engine alike.
#pragma once

#include <webkit2/webkit2.h>

namespace kellenglanz::platform {

// Compositing with the graphics processor only where there is a usable one
// (see gpu_probe.hpp; WEBKIT_DISABLE_COMPOSITING_MODE=1 and
// WEBKIT_FORCE_COMPOSITING_MODE=1 override it either way), and the cache
// model of an app that shows one document of its own.
// The web view's languages (German, see language.hpp) go with them.
void applyEngineSettings(WebKitWebContext* context, WebKitSettings* settings);

// Sets the locale variables that make the toolkit's and the web engine's own
// texts German (language::germanTexts); called before the toolkit starts,
// since it reads them then, and before the engine starts its processes,
// which inherit them.
void applyGermanTexts();

// Gives a program started through `context` the locale variables as they
// were before applyGermanTexts: the user's browser keeps the user's language.
void restoreOutsideLocale(GAppLaunchContext* context);

}  // namespace kellenglanz::platform
