#include "gtk_engine.hpp"

#include <clocale>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gpu_probe.hpp"
#include "language.hpp"
#include "platform.hpp"

namespace kellenglanz::platform {
namespace {

std::string variable(const char* name) {
  const char* value = g_getenv(name);
  return value ? value : "";
}

// The variables applyGermanTexts changed, with their values before (none: unset).
std::vector<std::pair<std::string, std::optional<std::string>>> changedVariables;

}  // namespace

void applyGermanTexts() {
  // The locale as the toolkit would take it from the variables.
  const bool accepted = setlocale(LC_ALL, "") != nullptr;
  const char* messages = setlocale(LC_MESSAGES, nullptr);
  const language::Environment environment{
      .language = variable("LANGUAGE"),
      .lcAll = variable("LC_ALL"),
      .messagesLocale = messages ? messages : "C",
      .accepted = accepted,
  };
  for (const auto& setting : language::germanTexts(environment)) {
    const char* before = g_getenv(setting.name.c_str());
    changedVariables.emplace_back(setting.name, before ? std::optional<std::string>(before) : std::nullopt);
    g_setenv(setting.name.c_str(), setting.value.c_str(), TRUE);
    writeLog(LogLevel::Debug, "German texts: " + setting.name + "=" + setting.value);
  }
}

void restoreOutsideLocale(GAppLaunchContext* context) {
  for (const auto& [name, before] : changedVariables) {
    if (before) g_app_launch_context_setenv(context, name.c_str(), before->c_str());
    else g_app_launch_context_unsetenv(context, name.c_str());
  }
}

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

  // The page's languages (navigator.languages, Accept-Language, the engine's
  // own texts in the page) are German whatever the system's are.
  std::vector<const gchar*> languages;
  for (const auto& name : language::kWebViewLanguages) languages.push_back(name.c_str());
  languages.push_back(nullptr);
  webkit_web_context_set_preferred_languages(context, languages.data());
}

}  // namespace kellenglanz::platform
