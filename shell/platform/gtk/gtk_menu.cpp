// The Linux menu bar: the application, File, Edit, View, Window and Help
// menus with GTK's usual accelerators and German titles. The edit items run
// the web view's editing commands; "Neues Rezept", "Drucken…" and "Info" are
// page commands (page_command.hpp), which go to the application's own
// document only, as a DOM event dispatched from the shell's script world.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "gtk_window.hpp"
#include "page_command.hpp"
#include "platform.hpp"

namespace kellenglanz::platform::gtk {
namespace {

// Builds the menu bar and carries out its items. buildMenuBar creates the menus through addMenu
// and fills them through addItem, which ties an item's "activate" signal to one of the callbacks
// here. They share the State pointer as user data, so the State must outlive the bar. Window
// actions go to GTK, editing commands to the web view, and page commands become a script run in
// the page. "Beenden" and both "Fenster schließen" items end in closeWindow, which does nothing
// when State holds no window.
void closeWindow(GtkMenuItem*, gpointer data) {
  auto* state = static_cast<State*>(data);
  if (state->window) gtk_widget_destroy(state->window);
}

// The emblem from the built-in assets at the about dialog's logo size; null
// when it cannot be had.
GdkPixbuf* loadEmblem(const AppSetup& setup) {
  constexpr int kLogoSize = 128;
  if (setup.emblemUrl.empty()) return nullptr;
  const Response png = setup.serve(setup.emblemUrl);
  if (png.status != 200) return nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return nullptr;
  // A failed write has already filled the error, and GLib does not allow a set GError to be filled
  // again, so the close below then gets a null pointer instead.
  GError* error = nullptr;
  const bool written =
      gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.body.data()), png.body.size(), &error);
  // A loader is always closed; after a failed write only to end it.
  const bool read = gdk_pixbuf_loader_close(loader, written ? &error : nullptr) && written;
  GdkPixbuf* scaled = nullptr;
  // The loader owns the full image and merely lends it, so the scaled copy has to be made before
  // the loader is released.
  if (GdkPixbuf* full = read ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr)
    scaled = gdk_pixbuf_scale_simple(full, kLogoSize, kLogoSize, GDK_INTERP_HYPER);
  else
    writeLog(LogLevel::Warning, std::string("the emblem could not be read: ") + (error ? error->message : "no image"));
  g_clear_error(&error);
  g_object_unref(loader);
  return scaled;
}

void showAbout(GtkMenuItem*, gpointer data) {
  auto* state = static_cast<State*>(data);
  // The emblem is kept in State after the first success. A failed load leaves null, so the next
  // opening tries again and this one shows the window icon.
  if (!state->emblem) state->emblem = loadEmblem(state->setup);
  const std::string title = "Über " + state->setup.productName;
  const std::string copyright = "© " + state->setup.maker;
  // The title comes last: setting the program name sets a title of its own.
  gtk_show_about_dialog(GTK_WINDOW(state->window), "program-name", state->setup.productName.c_str(), "version",
                        state->setup.version.c_str(), "comments", state->setup.description.c_str(), "copyright",
                        copyright.c_str(), "logo", state->emblem ? state->emblem : state->icon, "title",
                        title.c_str(), nullptr);
}

template <const char* Command>
void editCommand(GtkMenuItem*, gpointer data) {
  webkit_web_view_execute_editing_command(static_cast<State*>(data)->view, Command);
}
// These are named arrays because a string literal cannot be a template argument; editCommand needs
// an object with static storage.
constexpr char kUndo[] = WEBKIT_EDITING_COMMAND_UNDO;
constexpr char kRedo[] = WEBKIT_EDITING_COMMAND_REDO;
constexpr char kCut[] = WEBKIT_EDITING_COMMAND_CUT;
constexpr char kCopy[] = WEBKIT_EDITING_COMMAND_COPY;
constexpr char kPaste[] = WEBKIT_EDITING_COMMAND_PASTE;
constexpr char kSelectAll[] = WEBKIT_EDITING_COMMAND_SELECT_ALL;

// A menu command for the page (page_command.hpp), dispatched from the
// shell's script world into the application's document.
template <kellenglanz::page_command::Command Command>
void pageCommand(GtkMenuItem*, gpointer data) {
  auto* state = static_cast<State*>(data);
  const gchar* uri = webkit_web_view_get_uri(state->view);
  const auto script = kellenglanz::page_command::script(Command, uri ? uri : "", state->setup.appOrigin);
  if (!script) return;
  // The length -1 means a null-terminated script. No callback is given, so neither a result nor a
  // script error comes back here.
  webkit_web_view_evaluate_javascript(state->view, script->c_str(), -1, state->setup.scriptWorld.c_str(), nullptr,
                                      nullptr, nullptr, nullptr);
}

// The direction comes from State's flag, which is read but not changed here, so the flag has to
// follow the window's real state.
void toggleFullScreen(GtkMenuItem*, gpointer data) {
  auto* state = static_cast<State*>(data);
  if (state->fullscreen) gtk_window_unfullscreen(GTK_WINDOW(state->window));
  else gtk_window_fullscreen(GTK_WINDOW(state->window));
}

void minimize(GtkMenuItem*, gpointer data) { gtk_window_iconify(GTK_WINDOW(static_cast<State*>(data)->window)); }

// Asks GTK for the current state instead of a flag, so a window maximized from its title bar is
// restored as well.
void zoom(GtkMenuItem*, gpointer data) {
  GtkWindow* window = GTK_WINDOW(static_cast<State*>(data)->window);
  if (gtk_window_is_maximized(window)) gtk_window_unmaximize(window);
  else gtk_window_maximize(window);
}

// Returns the submenu, not the item in the bar, because addItem and addSeparator append to it. The
// bar owns the item, and the item its submenu.
GtkWidget* addMenu(GtkWidget* bar, const char* label) {
  GtkWidget* item = gtk_menu_item_new_with_mnemonic(label);
  GtkWidget* menu = gtk_menu_new();
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), menu);
  gtk_menu_shell_append(GTK_MENU_SHELL(bar), item);
  return menu;
}

// G_CALLBACK drops the type of the action, so the compiler cannot check it: it must take
// (GtkMenuItem*, gpointer). With the default key 0 no accelerator is added; otherwise the key
// emits the same "activate" as a click.
void addItem(GtkWidget* menu, const char* label, GCallback action, State* state, GtkAccelGroup* accel = nullptr,
             guint key = 0, GdkModifierType mods = static_cast<GdkModifierType>(0)) {
  GtkWidget* item = gtk_menu_item_new_with_mnemonic(label);
  g_signal_connect(item, "activate", action, state);
  if (accel && key) gtk_widget_add_accelerator(item, "activate", accel, key, mods, GTK_ACCEL_VISIBLE);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
}

void addSeparator(GtkWidget* menu) { gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new()); }

}  // namespace

// The accelerator group is filled here but not attached; its keys work once it belongs to a
// window.
GtkWidget* buildMenuBar(State* state, GtkAccelGroup* accel) {
  const auto ctrl = GDK_CONTROL_MASK;
  const auto shiftCtrl = static_cast<GdkModifierType>(GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  const auto none = static_cast<GdkModifierType>(0);
  GtkWidget* bar = gtk_menu_bar_new();

  const std::string appLabel = "_" + state->setup.productName;
  GtkWidget* app = addMenu(bar, appLabel.c_str());
  const std::string about = "Über _" + state->setup.productName;
  addItem(app, about.c_str(), G_CALLBACK(showAbout), state);
  addSeparator(app);
  addItem(app, "_Beenden", G_CALLBACK(closeWindow), state, accel, GDK_KEY_q, ctrl);

  using kellenglanz::page_command::Command;
  GtkWidget* file = addMenu(bar, "_Datei");
  addItem(file, "_Neues Rezept", G_CALLBACK(pageCommand<Command::NewRecipe>), state, accel, GDK_KEY_n, ctrl);
  addItem(file, "_Drucken…", G_CALLBACK(pageCommand<Command::Print>), state, accel, GDK_KEY_p, ctrl);
  addSeparator(file);
  addItem(file, "Fenster _schließen", G_CALLBACK(closeWindow), state, accel, GDK_KEY_w, ctrl);

  GtkWidget* edit = addMenu(bar, "_Bearbeiten");
  addItem(edit, "_Rückgängig", G_CALLBACK(editCommand<kUndo>), state, accel, GDK_KEY_z, ctrl);
  // Same key value as undo; the Shift mask alone tells the two apart.
  addItem(edit, "_Wiederholen", G_CALLBACK(editCommand<kRedo>), state, accel, GDK_KEY_z, shiftCtrl);
  addSeparator(edit);
  addItem(edit, "_Ausschneiden", G_CALLBACK(editCommand<kCut>), state, accel, GDK_KEY_x, ctrl);
  addItem(edit, "_Kopieren", G_CALLBACK(editCommand<kCopy>), state, accel, GDK_KEY_c, ctrl);
  addItem(edit, "_Einfügen", G_CALLBACK(editCommand<kPaste>), state, accel, GDK_KEY_v, ctrl);
  addItem(edit, "Alles a_uswählen", G_CALLBACK(editCommand<kSelectAll>), state, accel, GDK_KEY_a, ctrl);

  GtkWidget* view = addMenu(bar, "_Ansicht");
  addItem(view, "_Vollbild", G_CALLBACK(toggleFullScreen), state, accel, GDK_KEY_F11, none);

  GtkWidget* window = addMenu(bar, "_Fenster");
  addItem(window, "_Minimieren", G_CALLBACK(minimize), state);
  addItem(window, "Ma_ximieren", G_CALLBACK(zoom), state);
  addSeparator(window);
  // No key here: Ctrl+W is already registered for the same action in "Datei".
  addItem(window, "Fenster _schließen", G_CALLBACK(closeWindow), state);

  GtkWidget* help = addMenu(bar, "_Hilfe");
  addItem(help, "_Info", G_CALLBACK(pageCommand<Command::Info>), state);
  return bar;
}

}  // namespace kellenglanz::platform::gtk
