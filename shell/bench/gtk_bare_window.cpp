// Benchmark helper: the least a GTK window with a WebKitGTK web view can
// be, with the app's engine settings, showing a page of one orange
// element (#FF8800, the colour the benchmark waits for). What the app
// costs beyond this is the app's own.
//
//   kg-bare-window [--engine-defaults] [--uri <address>]
//
// --engine-defaults leaves the engine's settings as they come, to show
// what the app's settings change. --uri shows that address instead of the
// one-element page (the benchmark gives it the interface's markup and style
// sheet as a page without script).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>

#include "gtk_engine.hpp"

namespace {

constexpr const char* kPage =
    "<!doctype html><html lang=\"de\"><meta charset=\"utf-8\"><title>Kellenglanz</title>"
    "<div style=\"width:160px;height:40px;margin:24px;background:#FF8800\"></div></html>";

}  // namespace

int main(int argc, char** argv) {
  bool engineDefaults = false;
  const char* uri = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--engine-defaults") == 0) {
      engineDefaults = true;
    } else if (std::strcmp(argv[i], "--uri") == 0 && i + 1 < argc) {
      uri = argv[++i];
    } else {
      g_printerr("usage: kg-bare-window [--engine-defaults] [--uri <address>]\n");
      return 2;
    }
  }
  gtk_init(&argc, &argv);
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  WebKitSettings* settings = webkit_settings_new();
  if (!engineDefaults) kellenglanz::platform::applyEngineSettings(context, settings);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, nullptr));
  g_object_unref(settings);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Kellenglanz");
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  if (uri) webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri);
  else webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kPage, "about:blank");
  gtk_widget_show_all(window);
  gtk_main();
  g_object_unref(context);
  return 0;
}
