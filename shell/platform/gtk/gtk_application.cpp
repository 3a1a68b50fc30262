// Linux window platform: GTK 3 with a WebKitGTK web view. Builds the one
// window with its menu bar (gtk_menu.cpp) and web view, and turns the web
// view's signals into calls of the AppSetup's hooks: the application
// scheme, the page-to-shell channel, navigations, answers, downloads,
// permissions and the end of the content process. Printing is in
// gtk_print.cpp, opening links outside in gtk_links.cpp.
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "gtk_engine.hpp"
#include "gtk_window.hpp"
#include "platform.hpp"

namespace kellenglanz::platform {
namespace {

using gtk::State;

// --- application scheme -----------------------------------------------------

void onSchemeRequest(WebKitURISchemeRequest* request, gpointer data) {
  // The handler answers at once: setup.serve returns the whole response, and the rest packs it
  // into the objects WebKit reads from. The State behind `data` is the one createApplication
  // registered with the scheme.
  auto* state = static_cast<State*>(data);
  const Response r = state->setup.serve(webkit_uri_scheme_request_get_uri(request));

  // g_bytes_new copies the body. WebKit may still be reading the stream after this function has
  // returned and `r` is gone, so the stream must not point into `r`.
  GBytes* bytes = g_bytes_new(r.body.data(), r.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(r.body.size()));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(r.status), nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : r.headers) {
    // The content type is set on the response as well as among the headers, since WebKit takes the
    // document's type from the response object. The name is compared without case, so
    // "content-type" matches too.
    if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0)
      webkit_uri_scheme_response_set_content_type(response, value.c_str());
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  // Once the request has been finished it holds its own references, so the three released below
  // are only the ones made here. The headers are not among them, because the response owns them
  // already.
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// --- page to shell channel ----------------------------------------------------

// The text of one string property of a posted object, or empty.
std::string stringProperty(JSCValue* object, const char* name) {
  std::string out;
  // The property value comes back as a new reference and must be released below, whether or not it
  // is a string. The text from jsc_value_to_string is a separate allocation with its own g_free.
  JSCValue* value = jsc_value_object_get_property(object, name);
  if (value && jsc_value_is_string(value)) {
    gchar* text = jsc_value_to_string(value);
    out = text ? text : "";
    g_free(text);
  }
  if (value) g_object_unref(value);
  return out;
}

// The link opener's channel (AppSetup::onMessage). It exists only in the
// shell's own script world, whose script runs only in documents of the
// application: the page's scripts cannot post to it. That script sends its
// own document's origin with each message, so a message is judged by the
// frame that sent it, not by the address the view is showing or loading.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS
void onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* state = static_cast<State*>(data);
  // This value belongs to `result`, so unlike the values in stringProperty it is not released
  // here.
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  // A message that is not an object still reaches the hook, with empty body and origin, so the
  // hook decides about malformed messages too. The early return keeps stringProperty from being
  // called on a value without properties.
  if (!jsc_value_is_object(value)) {
    state->setup.onMessage("", "");
    return;
  }
  state->setup.onMessage(stringProperty(value, "body"), stringProperty(value, "origin"));
}
G_GNUC_END_IGNORE_DEPRECATIONS

// --- web view ---------------------------------------------------------------

// The web view never opens another window.
GtkWidget* onCreateWebView(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// window.close() from the page, or WebDriver closing its browsing context.
void onWebViewClose(WebKitWebView*, gpointer data) {
  auto* state = static_cast<State*>(data);
  // Destroying the window runs onWindowDestroy, which clears state->window and ends the main loop.
  // The check makes a close after that do nothing.
  if (state->window) gtk_widget_destroy(state->window);
}

// Timeout callback set by onWebProcessTerminated. It runs once: G_SOURCE_REMOVE drops the source
// after it returns.
gboolean reloadAfterPause(gpointer data) {
  auto* state = static_cast<State*>(data);
  // The id is cleared because this source ends with this call. A stale id would make
  // onWindowDestroy or the next process end call g_source_remove on a source that no longer
  // exists.
  state->reloadTimer = 0;
  webkit_web_view_reload(state->view);
  return G_SOURCE_REMOVE;
}

// The content process crashed, was killed or ran out of memory: reload after
// a pause that grows with each end, or show the app's error page when it
// keeps ending.
void onWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* state = static_cast<State*>(data);
  writeLog(LogLevel::Warning, reason == WEBKIT_WEB_PROCESS_CRASHED               ? "web process crashed"
                              : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "web process ran out of memory"
                                                                                   : "web process ended");
  // At most one reload is pending. If the process ends again while a timer is running, that timer
  // is dropped and the new step alone decides what follows.
  if (state->reloadTimer) g_source_remove(state->reloadTimer);
  state->reloadTimer = 0;
  // The hook does the counting and chooses the pause; this function only carries out the step.
  // With step.reload set, delayMs is used, otherwise errorPage is loaded in place of the document.
  const RecoveryStep step = state->setup.onContentProcessGone();
  if (step.reload)
    state->reloadTimer = g_timeout_add(static_cast<guint>(step.delayMs), reloadAfterPause, state);
  else
    webkit_web_view_load_html(view, step.errorPage.c_str(), "about:blank");
}

// Which document the view shows, for the debug log.
void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  // The signal fires for several stages of a load, and only the last one is logged. WebKit also
  // reports it when a load ended with an error, so the log line does not prove success.
  if (event != WEBKIT_LOAD_FINISHED) return;
  const gchar* uri = webkit_web_view_get_uri(view);
  writeLog(LogLevel::Debug, std::string("document loaded: ") + (uri ? uri : ""));
}

// --- what the page may do -------------------------------------------------------

NavigationTrigger triggerOf(WebKitNavigationType type) {
  // There is no default case, so a compiler can point out an enumerator that is not handled. OTHER
  // and any value outside the list leave the switch and become Other below.
  switch (type) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED: return NavigationTrigger::Link;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED: return NavigationTrigger::FormSubmission;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD: return NavigationTrigger::BackForward;
    case WEBKIT_NAVIGATION_TYPE_RELOAD: return NavigationTrigger::Reload;
    case WEBKIT_NAVIGATION_TYPE_OTHER: break;
  }
  return NavigationTrigger::Other;
}

// Every navigation (of the top level and of inner frames, which WebKitGTK
// does not tell apart here), every new window and every document's answer.
gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                        gpointer data) {
  auto* state = static_cast<State*>(data);
  // The decision type fixes which subclass `decision` is, so the type must be checked before the
  // cast. Answers are settled here and never reach the navigation code below.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* answer = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    WebKitURIResponse* response = webkit_response_policy_decision_get_response(answer);
    ResponseInfo info;
    info.url = webkit_uri_response_get_uri(response);
    info.canShow = webkit_response_policy_decision_is_mime_type_supported(answer);
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    // An answer that did not come over HTTP may have no headers; it then has no disposition and
    // does not count as an attachment.
    const char* disposition = headers ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
    // Only the first ten characters are compared, without case, so "Attachment; filename=a.pdf"
    // counts as an attachment and "inline" does not.
    info.attachment = disposition && g_ascii_strncasecmp(disposition, "attachment", 10) == 0;
    if (state->setup.showResponse(info)) webkit_policy_decision_use(decision);
    else webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // FALSE leaves any other kind of decision to WebKit's default handling. Both kinds let through
  // here are navigation policy decisions, which the cast below relies on.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  NavigationRequest request;
  request.url = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  request.newWindow = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  request.trigger = triggerOf(webkit_navigation_action_get_navigation_type(action));
  request.userGesture = webkit_navigation_action_is_user_gesture(action);
  request.redirect = webkit_navigation_action_is_redirect(action);
  // Only an explicit Allow lets the navigation go on; every other value of the decision stops it
  // in the view. Returning TRUE tells WebKit that the decision has been made here.
  if (state->setup.decideNavigation(request) == NavigationDecision::Allow) webkit_policy_decision_use(decision);
  else webkit_policy_decision_ignore(decision);
  return TRUE;
}

// Maps the request's GObject type to the shell's own kind, so that the hook needs no WebKit types.
// A request of a type not listed becomes Other and is still put to the hook.
PermissionKind permissionKind(WebKitPermissionRequest* request) {
  if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return PermissionKind::Geolocation;
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return PermissionKind::Notifications;
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return PermissionKind::Media;
  if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request)) return PermissionKind::PointerLock;
  if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) return PermissionKind::Clipboard;
  if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) return PermissionKind::DeviceInfo;
  if (WEBKIT_IS_MEDIA_KEY_SYSTEM_PERMISSION_REQUEST(request)) return PermissionKind::MediaKeySystem;
  if (WEBKIT_IS_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request)) return PermissionKind::WebsiteDataAccess;
  return PermissionKind::Other;
}

gboolean onPermissionRequest(WebKitWebView*, WebKitPermissionRequest* request, gpointer data) {
  auto* state = static_cast<State*>(data);
  // The request is answered before the handler returns, with no prompt to the user; TRUE keeps
  // WebKit's default handler from answering it as well.
  if (state->setup.grantPermission(permissionKind(request))) webkit_permission_request_allow(request);
  else webkit_permission_request_deny(request);
  return TRUE;
}

// The Permissions API's queries get the answer the requests would get.
gboolean onQueryPermissionState(WebKitWebView*, WebKitPermissionStateQuery* query, gpointer) {
  webkit_permission_state_query_finish(query, WEBKIT_PERMISSION_STATE_DENIED);
  return TRUE;
}

void onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  auto* state = static_cast<State*>(data);
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  // A download without a request or address is put to the hook as an empty string, so it is still
  // judged rather than let through unasked.
  if (!state->setup.allowDownload(uri ? uri : "")) webkit_download_cancel(download);
}

// Context menu items that would download or open another window do nothing
// here; they are left out.
gboolean onContextMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
  // The loop runs from the last item to the first, because removing an item shifts those after it.
  // With five items it visits 4, 3, 2, 1, 0, and removing 3 leaves 2 to 0 in place. The test comes
  // before the decrement takes effect in the body, so an empty menu is not entered although `i` is
  // unsigned.
  for (guint i = webkit_context_menu_get_n_items(menu); i-- > 0;) {
    WebKitContextMenuItem* item = webkit_context_menu_get_item_at_position(menu, i);
    switch (webkit_context_menu_item_get_stock_action(item)) {
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK:
      case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK:
        webkit_context_menu_remove(menu, item);
        break;
      default:
        break;
    }
  }
  return FALSE;  // show what is left
}

WebKitWebView* onAutomationCreateWebView(WebKitAutomationSession*, gpointer data) {
  // The one window's web view is the only browsing context there is.
  auto* state = static_cast<State*>(data);
  // A session gets the view once; a further request for a new browsing context gets null, because
  // there is no second view to give. onAutomationStarted resets the flag for each new session.
  if (state->automationViewHandedOut) return nullptr;
  state->automationViewHandedOut = true;
  return state->view;
}

void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* state = static_cast<State*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, state->setup.productName.c_str());
  // The numbers start at zero because sscanf leaves those it cannot read untouched: "1.4" gives 1,
  // 4, 0, and a text without a leading number gives 0, 0, 0.
  unsigned major = 0, minor = 0, micro = 0;
  std::sscanf(state->setup.version.c_str(), "%u.%u.%u", &major, &minor, &micro);
  webkit_application_info_set_version(info, static_cast<guint64>(major), static_cast<guint64>(minor),
                                      static_cast<guint64>(micro));
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // The reset comes before the signal is connected, so a session started after an earlier one can
  // be handed the view again.
  state->automationViewHandedOut = false;
  g_signal_connect(session, "create-web-view", G_CALLBACK(onAutomationCreateWebView), state);
}

// --- window ------------------------------------------------------------------

void onWindowDestroy(GtkWidget*, gpointer data) {
  auto* state = static_cast<State*>(data);
  state->window = nullptr;
  // A pending reload would otherwise fire after the window, and the web view inside it, had been
  // destroyed.
  if (state->reloadTimer) g_source_remove(state->reloadTimer);
  state->reloadTimer = 0;
  // gtk_main_quit is only valid while a main loop runs. If the window goes before run() has
  // started it, run() sees the null window and returns at once.
  if (state->looping) gtk_main_quit();
}

gboolean onWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  // The event carries the complete new state, so the flag follows every change, including one made
  // by the window manager. FALSE lets other handlers see the event.
  static_cast<State*>(data)->fullscreen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  return FALSE;
}

// Owns the State that the signal handlers reach through raw pointers, so this object has to
// outlive the window and the web view's callbacks.
class GtkApplication final : public Application {
 public:
  explicit GtkApplication(std::unique_ptr<State> state) : state_(std::move(state)) {}
  int run() override {
    // The window may have been destroyed between createApplication and this call. onWindowDestroy
    // did not quit any loop then, so a loop entered now would have nothing to end it.
    if (!state_->window) return 0;
    state_->looping = true;
    gtk_main();
    state_->looping = false;
    return 0;
  }

 private:
  std::unique_ptr<State> state_;
};

// Folder below `base` named by the application identifier.
std::string appFolder(const gchar* base, const std::string& identifier) {
  // g_build_filename puts the separator in, so base "/a/b" and identifier "c.d" give "/a/b/c.d".
  // The result is copied into a std::string so that it can be freed here.
  gchar* path = g_build_filename(base, identifier.c_str(), nullptr);
  std::string out = path;
  g_free(path);
  return out;
}

}  // namespace

// Builds everything in a fixed order: texts, toolkit, State, web context, content manager, view,
// window, and the first load last. On failure the returned application is null and the text says
// why.
BuildResult createApplication(const AppSetup& setup) {
  g_set_prgname(setup.identifier.c_str());
  g_set_application_name(setup.productName.c_str());
  // This must come before gtk_init_check: it changes environment variables that decide the
  // language of the toolkit's texts, and GTK reads the locale when it is initialised.
  applyGermanTexts();
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = g_getenv("DISPLAY");
    return {nullptr, std::string("cannot open the display") + (display && *display ? std::string(" ") + display
                                                                                  : std::string(" (DISPLAY is not set)"))};
  }

  auto state = std::make_unique<State>();
  // The State keeps its own copy of the setup, since the handlers use it long after this function
  // has returned.
  state->setup = setup;
  State* s = state.get();

  // Local storage, cookies and caches live in folders named by the
  // application identifier, so they persist between runs.
  const std::string dataDir = appFolder(g_get_user_data_dir(), setup.identifier);
  const std::string cacheDir = appFolder(g_get_user_cache_dir(), setup.identifier);
  // Mode 0700 keeps the stored data readable by its owner only. A folder that already exists
  // counts as success, so later runs pass here too.
  if (g_mkdir_with_parents(dataDir.c_str(), 0700) != 0)
    return {nullptr, "cannot create the data folder " + dataDir + ": " + g_strerror(errno)};
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", dataDir.c_str(), "base-cache-directory", cacheDir.c_str(), nullptr);
  const std::string cookies = dataDir + "/cookies.sqlite";
  webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(data), cookies.c_str(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);

  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  // The application scheme is a secure origin (local storage, fetch to the
  // backend) whose documents may load their module script with CORS.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, setup.scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, setup.scheme.c_str());
  // The handler gets the raw State pointer and no destroy function, because the State is owned by
  // the application object and not by the context.
  webkit_web_context_register_uri_scheme(context, setup.scheme.c_str(), onSchemeRequest, s, nullptr);
  if (setup.automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(onAutomationStarted), s);
  }
  g_signal_connect(context, "download-started", G_CALLBACK(onDownloadStarted), s);

  // The shell's scripts run in their own script world and only in the
  // application's documents.
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // The list must end with a null pointer, which is how WebKit finds its end. The print channel
  // below is given the same list.
  const gchar* const allowList[] = {setup.appDocuments.c_str(), nullptr};
  for (const auto& source : setup.documentStartScripts) {
    WebKitUserScript* script = webkit_user_script_new_for_world(
        source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
        setup.scriptWorld.c_str(), allowList, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
  if (auto problem = gtk::addPrintChannel(content, allowList, s)) return {nullptr, *problem};
  const std::string signal = "script-message-received::" + setup.messageChannel;
  // The handler is connected before the channel is registered, so no message can arrive while
  // nobody listens. The part after "::" is the signal's detail and limits the handler to this one
  // channel.
  g_signal_connect(content, signal.c_str(), G_CALLBACK(onScriptMessage), s);
  if (!webkit_user_content_manager_register_script_message_handler_in_world(content, setup.messageChannel.c_str(),
                                                                            setup.scriptWorld.c_str()))
    return {nullptr, "cannot register the message channel " + setup.messageChannel};

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  // The web inspector is available only in runs under automation.
  webkit_settings_set_enable_developer_extras(settings, setup.automation);
  applyEngineSettings(context, settings);

  // The context, the content manager and the automation flag can only be set while the view is
  // constructed, so all three have to be ready by now. The view holds its own references, which is
  // why the settings and the content manager are released right after.
  s->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                         content, "settings", settings, "is-controlled-by-automation",
                                         setup.automation ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  g_object_unref(content);
  g_signal_connect(s->view, "create", G_CALLBACK(onCreateWebView), s);
  g_signal_connect(s->view, "close", G_CALLBACK(onWebViewClose), s);
  g_signal_connect(s->view, "web-process-terminated", G_CALLBACK(onWebProcessTerminated), s);
  g_signal_connect(s->view, "print", G_CALLBACK(gtk::onPrint), s);
  g_signal_connect(s->view, "load-changed", G_CALLBACK(onLoadChanged), s);
  g_signal_connect(s->view, "decide-policy", G_CALLBACK(onDecidePolicy), s);
  g_signal_connect(s->view, "permission-request", G_CALLBACK(onPermissionRequest), s);
  g_signal_connect(s->view, "query-permission-state", G_CALLBACK(onQueryPermissionState), s);
  g_signal_connect(s->view, "context-menu", G_CALLBACK(onContextMenu), s);

  // Window: initial and minimum size, title, icon.
  s->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(s->window);
  gtk_window_set_title(window, setup.window.title.c_str());
  gtk_window_set_default_size(window, setup.window.width, setup.window.height);
  gtk_window_set_resizable(window, setup.window.resizable);
  GdkGeometry limits{};
  limits.min_width = setup.window.minWidth;
  limits.min_height = setup.window.minHeight;
  gtk_window_set_geometry_hints(window, nullptr, &limits, GDK_HINT_MIN_SIZE);
  // The buffer must be exactly four bytes per pixel: a 32-pixel icon needs 32 * 32 * 4 = 4096
  // bytes, with rows of 128. Any other size, or no icon, leaves the window without one instead of
  // letting the pixbuf read past the data.
  if (setup.iconSize > 0 && setup.iconRgba.size() == static_cast<std::size_t>(setup.iconSize * setup.iconSize * 4)) {
    GBytes* pixels = g_bytes_new(setup.iconRgba.data(), setup.iconRgba.size());
    s->icon = gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, setup.iconSize, setup.iconSize,
                                        setup.iconSize * 4);
    // The pixbuf keeps its own reference to the bytes, so only the local one goes.
    g_bytes_unref(pixels);
    gtk_window_set_default_icon(s->icon);
  }
  g_signal_connect(s->window, "destroy", G_CALLBACK(onWindowDestroy), s);
  g_signal_connect(s->window, "window-state-event", G_CALLBACK(onWindowState), s);

  GtkAccelGroup* accel = gtk_accel_group_new();
  gtk_window_add_accel_group(window, accel);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  // The menu bar keeps its natural height, while the web view, packed with expand and fill, takes
  // all remaining space.
  gtk_box_pack_start(GTK_BOX(box), gtk::buildMenuBar(s, accel), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(s->view), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(s->window), box);
  g_object_unref(accel);

  if (setup.failBeforeShow) {
    // The destroy signal runs onWindowDestroy while the State still exists. `looping` is false at
    // this point, so it does not try to quit a loop.
    gtk_widget_destroy(s->window);
    return {nullptr, "the window could not be set up (failure requested by --fail-startup=app)"};
  }

  // The load starts only after the scheme, the scripts, the message channels and the view's
  // signals are in place, so the first document already passes through all of them.
  webkit_web_view_load_uri(s->view, setup.startUrl.c_str());
  gtk_widget_show_all(s->window);
  gtk_widget_grab_focus(GTK_WIDGET(s->view));
  gtk_window_present(window);
  // Moving the unique_ptr changes the owner but not the address of the State, so the pointer `s`
  // given to the handlers stays valid.
  return {std::make_unique<GtkApplication>(std::move(state)), {}};
}

}  // namespace kellenglanz::platform
