// Linux: fetching an outside page or photo for the recipe import with
// libsoup 3 (which the web view already uses). Redirects are followed here,
// one by one, so that each is checked before it is taken; the whole fetch is
// cancelled when its time is up; the body is read in pieces and given up
// as soon as it is longer than allowed.
#include <libsoup/soup.h>

#include <memory>
#include <string>
#include <utility>

#include "platform.hpp"

namespace kellenglanz::platform {
namespace {

// Sends GET requests one after another until a page is read, refused or out of time, then hands
// the outcome to a callback. fetchUrl fills a Fetch and passes it to send; onSent judges the
// answer and either goes back to send for a redirect or starts the loop of onRead. A Fetch has one
// owner at a time: a unique_ptr inside these functions and, in between, the pending asynchronous
// call that carries it as raw user data. The paths that stop all end in finish.
constexpr gsize kChunk = 64 * 1024;
constexpr auto kUriFlags = static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS);

// One shared session without a cookie jar: an import carries no cookies
// from one site to the next and keeps none.
SoupSession* session() {
  static SoupSession* shared = soup_session_new();
  return shared;
}

struct Fetch {
  FetchRequest request;
  std::function<void(FetchResult)> done;
  GCancellable* cancellable = g_cancellable_new();
  guint timer = 0;
  bool timedOut = false;
  int redirects = 0;
  std::string url;
  SoupMessage* message = nullptr;
  GInputStream* stream = nullptr;
  FetchResult result;

  ~Fetch() {
    // A timer left running would fire with a pointer to the destroyed Fetch.
    if (timer) g_source_remove(timer);
    if (stream) g_object_unref(stream);
    if (message) g_object_unref(message);
    g_object_unref(cancellable);
  }
};

void send(std::unique_ptr<Fetch> fetch);

void finish(std::unique_ptr<Fetch> fetch, FetchFailure failure, std::string detail = {}) {
  fetch->result.failure = failure;
  // The last address requested: for a redirect that is not followed this is the redirecting page,
  // not its target.
  fetch->result.finalUrl = fetch->url;
  if (!detail.empty()) fetch->result.detail = std::move(detail);
  auto done = std::move(fetch->done);
  FetchResult result = std::move(fetch->result);
  // The callback and result were moved out first, so timer, stream and message are gone before the
  // callback runs.
  fetch.reset();
  done(std::move(result));
}

FetchFailure failureOf(const GError* error, bool timedOut) {
  // The flag goes first: running out of time cancels the request, and the "cancelled" error would
  // otherwise count as Unreachable.
  if (timedOut || g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) return FetchFailure::TimedOut;
  if (error && error->domain == G_RESOLVER_ERROR) return FetchFailure::NoHost;
  return FetchFailure::Unreachable;
}

void failWith(std::unique_ptr<Fetch> fetch, GError* error) {
  const FetchFailure failure = failureOf(error, fetch->timedOut);
  std::string detail = error ? error->message : "unknown error";
  g_clear_error(&error);
  finish(std::move(fetch), failure, std::move(detail));
}

void onRead(GObject* source, GAsyncResult* async, gpointer data) {
  std::unique_ptr<Fetch> fetch(static_cast<Fetch*>(data));
  GError* error = nullptr;
  GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), async, &error);
  if (!bytes) return failWith(std::move(fetch), error);
  gsize size = 0;
  const auto* piece = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  if (size == 0) {
    g_bytes_unref(bytes);
    return finish(std::move(fetch), FetchFailure::None);
  }
  fetch->result.body.append(piece, size);
  g_bytes_unref(bytes);
  // Checked after each piece, so the body passes the limit by at most one chunk: with 100000 bytes
  // allowed, two full pieces of 65536 make 131072 and end the fetch. Exactly the limit is still
  // accepted.
  if (fetch->result.body.size() > fetch->request.maxBytes) {
    fetch->result.body.clear();
    return finish(std::move(fetch), FetchFailure::TooLarge, "more than " + std::to_string(fetch->request.maxBytes) + " bytes");
  }
  Fetch* raw = fetch.release();
  g_input_stream_read_bytes_async(raw->stream, kChunk, G_PRIORITY_DEFAULT, raw->cancellable, onRead, raw);
}

void onSent(GObject* source, GAsyncResult* async, gpointer data) {
  std::unique_ptr<Fetch> fetch(static_cast<Fetch*>(data));
  GError* error = nullptr;
  GInputStream* stream = soup_session_send_finish(SOUP_SESSION(source), async, &error);
  if (!stream) return failWith(std::move(fetch), error);
  fetch->stream = stream;
  const int status = static_cast<int>(soup_message_get_status(fetch->message));
  SoupMessageHeaders* headers = soup_message_get_response_headers(fetch->message);
  fetch->result.status = status;
  const char* type = soup_message_headers_get_one(headers, "Content-Type");
  fetch->result.contentType = type ? type : "";

  if (SOUP_STATUS_IS_REDIRECTION(status)) {
    const char* location = soup_message_headers_get_one(headers, "Location");
    // A 3xx answer without Location falls through and is reported with its status.
    if (location) {
      // Location may be relative, so it is resolved against the address just requested: "../c"
      // seen from path /a/b gives /c.
      GUri* next = g_uri_parse_relative(soup_message_get_uri(fetch->message), location, kUriFlags, nullptr);
      std::string target;
      if (next) {
        gchar* text = g_uri_to_string(next);
        target = text;
        g_free(text);
        g_uri_unref(next);
      }
      if (target.empty()) return finish(std::move(fetch), FetchFailure::Redirect, "unreadable Location " + std::string(location));
      // With a limit of 5, five redirects are taken and the sixth ends the fetch.
      if (fetch->redirects >= fetch->request.maxRedirects)
        return finish(std::move(fetch), FetchFailure::Redirect, "more than " + std::to_string(fetch->request.maxRedirects) + " redirects");
      if (fetch->request.followRedirect && !fetch->request.followRedirect(fetch->url, target))
        return finish(std::move(fetch), FetchFailure::Redirect, "redirect to " + target + " not followed");
      fetch->redirects += 1;
      fetch->url = target;
      g_input_stream_close(fetch->stream, nullptr, nullptr);
      // send and onSent overwrite these pointers without releasing the old objects, so both are
      // dropped here first.
      g_clear_object(&fetch->stream);
      g_clear_object(&fetch->message);
      fetch->result = {};
      return send(std::move(fetch));
    }
  }
  // A refusal's status is the answer; its body is not needed.
  if (status < 200 || status > 299) return finish(std::move(fetch), FetchFailure::None);
  const goffset length = soup_message_headers_get_content_length(headers);
  // A missing header gives 0 and passes. This check merely saves reading a body announced as too
  // long; onRead counts in either case.
  if (length > 0 && static_cast<std::size_t>(length) > fetch->request.maxBytes)
    return finish(std::move(fetch), FetchFailure::TooLarge, "Content-Length " + std::to_string(length));
  Fetch* raw = fetch.release();
  g_input_stream_read_bytes_async(raw->stream, kChunk, G_PRIORITY_DEFAULT, raw->cancellable, onRead, raw);
}

void send(std::unique_ptr<Fetch> fetch) {
  GError* error = nullptr;
  GUri* uri = g_uri_parse(fetch->url.c_str(), kUriFlags, &error);
  if (!uri) {
    std::string detail = error ? error->message : "unreadable address";
    g_clear_error(&error);
    return finish(std::move(fetch), FetchFailure::Other, std::move(detail));
  }
  fetch->message = soup_message_new_from_uri(SOUP_METHOD_GET, uri);
  g_uri_unref(uri);
  if (!fetch->message) return finish(std::move(fetch), FetchFailure::Other, "not an http or https address");
  // Without this flag libsoup would follow redirects itself, and followRedirect and the limit
  // would not be consulted.
  soup_message_add_flags(fetch->message, SOUP_MESSAGE_NO_REDIRECT);
  SoupMessageHeaders* headers = soup_message_get_request_headers(fetch->message);
  soup_message_headers_replace(headers, "User-Agent", fetch->request.userAgent.c_str());
  soup_message_headers_replace(headers, "Accept", fetch->request.accept.c_str());
  soup_message_headers_replace(headers, "Accept-Language", "de-DE,de;q=0.9,en;q=0.5");
  Fetch* raw = fetch.release();
  soup_session_send_async(session(), raw->message, G_PRIORITY_DEFAULT, raw->cancellable, onSent, raw);
}

gboolean onTimeUp(gpointer data) {
  auto* fetch = static_cast<Fetch*>(data);
  // The source ends with this call, so ~Fetch must not remove it again. The Fetch still belongs to
  // the pending call, whose callback takes it back, so it is not freed here.
  fetch->timer = 0;
  fetch->timedOut = true;
  g_cancellable_cancel(fetch->cancellable);
  return G_SOURCE_REMOVE;
}

}  // namespace

void fetchUrl(const FetchRequest& request, std::function<void(FetchResult)> done) {
  auto fetch = std::make_unique<Fetch>();
  fetch->request = request;
  fetch->done = std::move(done);
  fetch->url = request.url;
  // One timer covers the whole chain of redirects; moving the unique_ptr does not move the Fetch,
  // so the pointer stays valid. An unreadable address ends in finish straight away, so done can
  // run before fetchUrl returns.
  fetch->timer = g_timeout_add(static_cast<guint>(request.timeoutMs), onTimeUp, fetch.get());
  send(std::move(fetch));
}

}  // namespace kellenglanz::platform
