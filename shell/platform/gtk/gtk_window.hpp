// What the Linux layer's files share about the one window: the state its
// callbacks reach, and what gtk_print.cpp and gtk_menu.cpp hand to
// gtk_application.cpp, which builds the window and its web view from them.
// Internal to platform/gtk; main thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "platform.hpp"

namespace kellenglanz::platform::gtk {

// Everything the window's callbacks need; lives as long as the program.
struct State {
  AppSetup setup;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  GdkPixbuf* icon = nullptr;
  GdkPixbuf* emblem = nullptr;  // the about dialog's logo, made when first shown
  bool fullscreen = false;
  bool looping = false;
  bool automationViewHandedOut = false;
  // What the print dialog was last left with, offered again by the next one.
  GtkPrintSettings* printSettings = nullptr;
  GtkPageSetup* pageSetup = nullptr;
  guint reloadTimer = 0;  // a pending reload after the content process ended
};

// --- gtk_print.cpp ---

// Places the print script into the top frame of the documents `allowList`
// names and registers its channel, whose requests print the web view.
// Returns why the channel could not be registered, or nothing.
std::optional<std::string> addPrintChannel(WebKitUserContentManager* content, const gchar* const* allowList,
                                           State* state);

// The web view's "print" signal: a print request WebKit hands over itself.
gboolean onPrint(WebKitWebView* view, WebKitPrintOperation* operation, gpointer data);

// --- gtk_menu.cpp ---

// The standard menu bar with the platform's usual accelerators, in the
// interface's language; its items act on `state`'s window and web view.
GtkWidget* buildMenuBar(State* state, GtkAccelGroup* accel);

}  // namespace kellenglanz::platform::gtk
