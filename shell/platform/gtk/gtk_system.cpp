// Linux system services: opening URLs with the default handler (GIO) and
// the log (GLib).
#include <gio/gio.h>
#include <gtk/gtk.h>

#include <string>

#include "gtk_engine.hpp"
#include "platform.hpp"

namespace kellenglanz::platform {
namespace {

// Hands a URL to the desktop's default handler without waiting for it, and writes the shell's log
// lines to GLib's log; the two meet in onLaunched, which logs a launch that failed.
constexpr const char* kLogDomain = "kellenglanz";

void onLaunched(GObject*, GAsyncResult* result, gpointer data) {
  gchar* url = static_cast<gchar*>(data);
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
    writeLog(LogLevel::Warning, std::string("could not open ") + url + ": " + (error ? error->message : "unknown error"));
    g_clear_error(&error);
  }
  g_free(url);
}

}  // namespace

void openWithDefaultHandler(const std::string& url) {
  GdkDisplay* display = gdk_display_get_default();
  GAppLaunchContext* context = display ? G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display)) : nullptr;
  if (context) restoreOutsideLocale(context);
  // The launch ends after this function has returned, when url may be gone, so onLaunched gets a
  // copy of its own and frees it on success and failure alike.
  g_app_info_launch_default_for_uri_async(url.c_str(), context, nullptr, onLaunched, g_strdup(url.c_str()));
  if (context) g_object_unref(context);
}

void writeLog(LogLevel level, std::string_view line) {
  GLogLevelFlags flags = G_LOG_LEVEL_DEBUG;
  switch (level) {
    case LogLevel::Debug: flags = G_LOG_LEVEL_DEBUG; break;
    case LogLevel::Info: flags = G_LOG_LEVEL_INFO; break;
    case LogLevel::Warning: flags = G_LOG_LEVEL_WARNING; break;
    case LogLevel::Error: flags = G_LOG_LEVEL_CRITICAL; break;
  }
  // The explicit length is needed because a string_view need not end in a null byte.
  g_log(kLogDomain, flags, "%.*s", static_cast<int>(line.size()), line.data());
}

}  // namespace kellenglanz::platform
