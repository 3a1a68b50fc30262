// Printing on Linux: the page's window.print() (through the print script of
// print_bridge.hpp) and WebKit's own print requests print the web view with
// the GTK print dialog over the window, which starts from what it was left
// with last time; test builds given a PDF file print into it without a
// dialog. Only the application's own documents can ask.
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <webkit2/webkit2.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>

#include "gtk_window.hpp"
#include "platform.hpp"
#include "print_bridge.hpp"
#include "web_view_policy.hpp"

namespace kellenglanz::platform::gtk {
namespace {

// One print operation from its start until WebKit reports it finished.
struct PrintJob {
  State* state = nullptr;
  std::string partialFile;  // test builds: the PDF being written
  bool failed = false;
};

void onPrintFailed(WebKitPrintOperation*, GError* error, gpointer data) {
  static_cast<PrintJob*>(data)->failed = true;
  writeLog(LogLevel::Warning, std::string("printing failed: ") + (error ? error->message : "unknown error"));
}

void onPrintFinished(WebKitPrintOperation* operation, gpointer data) {
  std::unique_ptr<PrintJob> job(static_cast<PrintJob*>(data));
  if (!job->partialFile.empty()) {
    // The file appears under its own name only once it is complete.
    const std::string& target = job->state->setup.printToPdf;
    if (job->failed || g_rename(job->partialFile.c_str(), target.c_str()) != 0) {
      if (!job->failed) writeLog(LogLevel::Warning, "printing: cannot move the PDF to " + target + ": " + g_strerror(errno));
      g_remove(job->partialFile.c_str());
    }
  }
  g_signal_handlers_disconnect_by_data(operation, job.get());
  g_object_unref(operation);
}

// Keeps the operation alive until it has finished.
PrintJob* trackPrintJob(State* state, WebKitPrintOperation* operation) {
  auto* job = new PrintJob{state, {}, false};
  g_object_ref(operation);
  g_signal_connect(operation, "failed", G_CALLBACK(onPrintFailed), job);
  g_signal_connect(operation, "finished", G_CALLBACK(onPrintFinished), job);
  return job;
}

// GTK's printer that writes files; its name depends on the user's
// language, so it is found by its backend.
GtkPrinter* findFilePrinter() {
  GtkPrinter* found = nullptr;
  gtk_enumerate_printers(
      [](GtkPrinter* printer, gpointer data) -> gboolean {
        if (g_strcmp0(G_OBJECT_TYPE_NAME(gtk_printer_get_backend(printer)), "GtkPrintBackendFile") != 0) return FALSE;
        *static_cast<GtkPrinter**>(data) = GTK_PRINTER(g_object_ref(printer));
        return TRUE;
      },
      &found, nullptr, TRUE);
  return found;
}

// Test builds: prints into the configured PDF file, A4 portrait, without a
// dialog. The file is written under a temporary name and renamed when done.
void printToPdf(State* state, WebKitPrintOperation* operation) {
  GtkPrinter* printer = findFilePrinter();
  if (!printer) {
    writeLog(LogLevel::Warning, "printing: GTK offers no printer that writes files");
    return;
  }
  const std::string partial = state->setup.printToPdf + ".part";
  gchar* uri = g_filename_to_uri(partial.c_str(), nullptr, nullptr);
  if (!uri) {
    g_object_unref(printer);
    writeLog(LogLevel::Warning, "printing: " + partial + " is not a file name");
    return;
  }
  GtkPrintSettings* settings = gtk_print_settings_new();
  gtk_print_settings_set_printer(settings, gtk_printer_get_name(printer));
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
  GtkPageSetup* page = gtk_page_setup_new();
  GtkPaperSize* a4 = gtk_paper_size_new(GTK_PAPER_NAME_A4);
  gtk_page_setup_set_paper_size_and_default_margins(page, a4);
  gtk_paper_size_free(a4);
  webkit_print_operation_set_print_settings(operation, settings);
  webkit_print_operation_set_page_setup(operation, page);
  g_object_unref(page);
  g_object_unref(settings);
  g_free(uri);
  g_object_unref(printer);

  trackPrintJob(state, operation)->partialFile = partial;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  webkit_print_operation_print(operation);
  G_GNUC_END_IGNORE_DEPRECATIONS
}

// Prints the page through the GTK print dialog over the window, starting
// from what the dialog was left with last time (saving as PDF is one of its
// printers); test builds given a PDF file print into it instead.
void printPage(State* state, WebKitPrintOperation* operation) {
  if (!state->setup.printToPdf.empty()) {
    printToPdf(state, operation);
    return;
  }
  if (state->printSettings) webkit_print_operation_set_print_settings(operation, state->printSettings);
  if (state->pageSetup) webkit_print_operation_set_page_setup(operation, state->pageSetup);
  PrintJob* job = trackPrintJob(state, operation);
  if (webkit_print_operation_run_dialog(operation, GTK_WINDOW(state->window)) == WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL) {
    // Nothing is printed, so no "finished" follows.
    onPrintFinished(operation, job);
    return;
  }
  if (GtkPrintSettings* chosen = webkit_print_operation_get_print_settings(operation)) {
    g_set_object(&state->printSettings, chosen);
  }
  if (GtkPageSetup* chosen = webkit_print_operation_get_page_setup(operation)) {
    g_set_object(&state->pageSetup, chosen);
  }
}

gboolean printFromPage(gpointer data) {
  auto* state = static_cast<State*>(data);
  if (!state->window) return G_SOURCE_REMOVE;  // closed meanwhile, web view and all
  WebKitPrintOperation* operation = webkit_print_operation_new(state->view);
  printPage(state, operation);
  g_object_unref(operation);
  return G_SOURCE_REMOVE;
}

// window.print() from the page script; taken only from the application's
// own documents, and run after the message has been handled, since the
// dialog runs a loop of its own.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS
void onPrintMessage(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer data) {
  auto* state = static_cast<State*>(data);
  const gchar* uri = webkit_web_view_get_uri(state->view);
  if (!uri || !isAppUrl(uri, state->setup.appOrigin)) {
    writeLog(LogLevel::Warning, "printing: refused a request from a page outside the application");
    return;
  }
  g_idle_add(printFromPage, state);
}
G_GNUC_END_IGNORE_DEPRECATIONS

}  // namespace

// A print request WebKit hands over itself.
gboolean onPrint(WebKitWebView*, WebKitPrintOperation* operation, gpointer data) {
  printPage(static_cast<State*>(data), operation);
  return TRUE;
}

std::optional<std::string> addPrintChannel(WebKitUserContentManager* content, const gchar* const* allowList,
                                           State* state) {
  // Printing is offered to the application's own documents only.
  WebKitUserScript* printScript =
      webkit_user_script_new(std::string(kPrintScript).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowList, nullptr);
  webkit_user_content_manager_add_script(content, printScript);
  webkit_user_script_unref(printScript);
  const std::string printSignal = "script-message-received::" + std::string(page_channels::kPrint);
  g_signal_connect(content, printSignal.c_str(), G_CALLBACK(onPrintMessage), state);
  if (!webkit_user_content_manager_register_script_message_handler(content, std::string(page_channels::kPrint).c_str()))
    return "cannot register the message channel " + std::string(page_channels::kPrint);
  return std::nullopt;
}

}  // namespace kellenglanz::platform::gtk
