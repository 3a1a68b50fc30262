#include "gtk_engine.hpp"

#include <string>

#include "gpu_probe.hpp"
#include "platform.hpp"

namespace kellenglanz::platform {
namespace {

std::string variable(const char* name) {
  const char* value = g_getenv(name);
  return value ? value : "";
}

}  // namespace

void applyEngineSettings(WebKitWebContext* context, WebKitSettings* settings) {
  const gpu::Environment environment{
      .disableCompositing = variable("WEBKIT_DISABLE_COMPOSITING_MODE"),
      .forceCompositing = variable("WEBKIT_FORCE_COMPOSITING_MODE"),
      .glAlwaysSoftware = variable("LIBGL_ALWAYS_SOFTWARE"),
      .galliumDriver = variable("GALLIUM_DRIVER"),
  };
  const gpu::Choice choice = gpu::chooseAcceleration(gpu::findRenderNodes(), environment);
  webkit_settings_set_hardware_acceleration_policy(
      settings, choice.accelerate ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  writeLog(LogLevel::Debug, std::string("accelerated compositing ") + (choice.accelerate ? "on: " : "off: ") + choice.reason);

  // One document that never navigates away: no back-forward cache, and the
  // smaller memory cache of a document browser (the disk cache, which keeps
  // the recipe photos between runs, stays).
  webkit_settings_set_enable_page_cache(settings, FALSE);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
}

}  // namespace kellenglanz::platform
