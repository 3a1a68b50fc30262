// The web engine's settings of the app's web view, shared with the
// benchmark's bare engine window so that both run the engine alike.
#pragma once

#include <webkit2/webkit2.h>

namespace kellenglanz::platform {

// Compositing with the graphics processor only where there is a usable one
// (see gpu_probe.hpp; WEBKIT_DISABLE_COMPOSITING_MODE=1 and
// WEBKIT_FORCE_COMPOSITING_MODE=1 override it either way), and the cache
// model of an app that shows one document of its own.
void applyEngineSettings(WebKitWebContext* context, WebKitSettings* settings);

}  // namespace kellenglanz::platform
