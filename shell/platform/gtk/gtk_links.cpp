// Opening a link outside the app on Linux: the URL goes to the default
// handler of its scheme (the user's browser, mail program or telephony
// handler) through GIO, asynchronously, with the user's own language (see
// restoreOutsideLocale). The link opener (link_opener.hpp) has checked the
// URL before it arrives here; a failure is logged and nothing else.
#include <gio/gio.h>
#include <gtk/gtk.h>

#include <string>

#include "gtk_engine.hpp"
#include "platform.hpp"

namespace kellenglanz::platform {
namespace {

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
  g_app_info_launch_default_for_uri_async(url.c_str(), context, nullptr, onLaunched, g_strdup(url.c_str()));
  if (context) g_object_unref(context);
}

}  // namespace kellenglanz::platform
