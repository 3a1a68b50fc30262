// The Linux page fetch against a local server of the test's own: the
// answers it hands on, the redirects it follows and refuses, and the limits
// on time and size.
#include <gtest/gtest.h>
#include <libsoup/soup.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <string>

#include "page_fetch.hpp"
#include "platform.hpp"

namespace kellenglanz {
namespace {

using platform::FetchFailure;
using platform::FetchResult;

// The server takes the first free port of these; a fixed one can be taken
// for a moment as the local end of some outgoing connection.
constexpr guint kFirstPort = 54520;
// Inclusive, so up to ten ports are tried.
constexpr guint kLastPort = 54529;
// Empty until `SetUpTestSuite` has found a port. Build addresses from it inside the tests, not in
// static initializers. It has no trailing slash, so paths are appended with theirs.
std::string kBase;

// `SOUP_MEMORY_COPY` makes libsoup take its own copy, which is needed because callers pass
// temporary strings that are gone once this returns.
void respond(SoupServerMessage* message, int status, const char* type, const std::string& body) {
  soup_server_message_set_status(message, static_cast<guint>(status), nullptr);
  soup_server_message_set_response(message, type, SOUP_MEMORY_COPY, body.data(), body.size());
}

// Called from the main loop that `fetch` runs, on the same thread as the fetch being tested.
// Blocking in here would therefore stop both sides.
void handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer) {
  const std::string p = path;
  if (p == "/recipe") return respond(message, 200, "text/html; charset=utf-8", "<h1>Linsensuppe</h1>");
  if (p == "/forbidden") return respond(message, 403, "text/html", "<h1>Access denied</h1>");
  // Over the size limit on purpose: the status has to win over the size.
  if (p == "/forbidden-and-big") return respond(message, 403, "text/html", std::string(6u * 1024u * 1024u, 'n'));
  if (p.starts_with("/hop/")) {
    // /hop/N redirects to /hop/N-1, /hop/0 to the recipe.
    const int n = std::stoi(p.substr(5));
    // `/hop/4` passes through 3, 2, 1 and 0 to the recipe, which makes five redirects; `/hop/N`
    // costs N + 1.
    const std::string next = n == 0 ? "/recipe" : "/hop/" + std::to_string(n - 1);
    return soup_server_message_set_redirect(message, 302, next.c_str());
  }
  if (p == "/to-file") return soup_server_message_set_redirect(message, 301, "file:///etc/passwd");
  if (p == "/big") return respond(message, 200, "text/html", std::string(6u * 1024u * 1024u, 'x'));
  // Chunked encoding announces no length, so the excess can only be noticed by counting what
  // arrives. `/big` sends the same six megabytes with a length.
  if (p == "/big-chunked") {
    soup_server_message_set_status(message, 200, nullptr);
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
    soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
    soup_message_headers_set_content_type(headers, "text/html", nullptr);
    const std::string piece(1024u * 1024u, 'y');
    SoupMessageBody* body = soup_server_message_get_response_body(message);
    for (int i = 0; i < 6; ++i) soup_message_body_append(body, SOUP_MEMORY_COPY, piece.data(), piece.size());
    // Marks the end of the body; without it the chunked answer would not be finished.
    soup_message_body_complete(body);
    return;
  }
  if (p == "/slow") {
    // Never answers: the message stays paused until the server goes.
    soup_server_message_pause(message);
    return;
  }
  respond(message, 404, "text/html", "not here");
}

class GtkPageFetch : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = soup_server_new(nullptr, nullptr);
    // No path means the handler receives every request.
    soup_server_add_handler(server_, nullptr, handle, nullptr, nullptr);
    // Each test runs in a process of its own, one after the other: the port
    // is taken again while the last one's connections are still closing.
    GError* error = nullptr;
    for (guint port = kFirstPort; port <= kLastPort && !listening_; ++port) {
      // GLib expects an empty error before each call that may set one. After the loop `error` thus
      // holds the failure of the last port tried.
      g_clear_error(&error);
      GSocket* socket = g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, &error);
      // Failing to create a socket has nothing to do with the port, so trying the next one would
      // not help.
      if (!socket) break;
      GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
      GSocketAddress* address = g_inet_socket_address_new(loopback, static_cast<guint16>(port));
      // The order is fixed: libsoup takes over a socket that is already bound and listening.
      if (g_socket_bind(socket, address, TRUE, &error) && g_socket_listen(socket, &error) &&
          soup_server_listen_socket(server_, socket, static_cast<SoupServerListenOptions>(0), &error)) {
        listening_ = true;
        kBase = "http://127.0.0.1:" + std::to_string(port);
      }
      // Released on every pass, successful or not; the server holds its own reference to the
      // socket it listens on.
      g_object_unref(address);
      g_object_unref(loopback);
      g_object_unref(socket);
    }
    if (!listening_) problem_ = error ? error->message : "cannot listen";
    g_clear_error(&error);
  }
  static void TearDownTestSuite() { g_clear_object(&server_); }
  // A fatal failure in `SetUp` makes googletest skip the test body, so no test fetches with an
  // empty `kBase`.
  void SetUp() override { ASSERT_TRUE(listening_) << "the test's server on ports " << kFirstPort << "-" << kLastPort << ": " << problem_; }

  // Fetches with the shell's own limits and waits for the outcome.
  static FetchResult fetch(const std::string& url, PageFetch::Kind kind = PageFetch::Kind::Page) {
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    FetchResult outcome;
    // The callback has to arrive after `g_main_loop_run` has started, because a quit before that
    // is forgotten and the loop would wait forever. Capturing the locals by reference works
    // because this function does not return until the callback has ended the loop.
    platform::fetchUrl(PageFetch::request(kind, url), [&](FetchResult result) {
      outcome = std::move(result);
      g_main_loop_quit(loop);
    });
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    return outcome;
  }

  static SoupServer* server_;
  static bool listening_;
  static std::string problem_;
};

SoupServer* GtkPageFetch::server_ = nullptr;
bool GtkPageFetch::listening_ = false;
std::string GtkPageFetch::problem_;

TEST_F(GtkPageFetch, HandsOnAPageWithItsStatusTypeAndAddress) {
  const FetchResult r = fetch(kBase + "/recipe");
  EXPECT_EQ(r.failure, FetchFailure::None) << r.detail;
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.contentType, "text/html; charset=utf-8");
  EXPECT_EQ(r.body, "<h1>Linsensuppe</h1>");
  EXPECT_EQ(r.finalUrl, kBase + "/recipe");
}

TEST_F(GtkPageFetch, ReportsA403WhateverItsBody) {
  for (const char* path : {"/forbidden", "/forbidden-and-big"}) {
    const FetchResult r = fetch(kBase + path);
    EXPECT_EQ(r.failure, FetchFailure::None) << path << ": " << r.detail;
    EXPECT_EQ(r.status, 403) << path;
    // A 403 counts as a completed fetch, so `failure` stays `None`; it is `PageFetch::answer` that
    // turns the status into an error for the page.
    EXPECT_EQ(nlohmann::json::parse(PageFetch::answer("x", PageFetch::Kind::Page, r))["error"], "status") << path;
  }
}

TEST_F(GtkPageFetch, FollowsFiveRedirectsButNotASixth) {
  const FetchResult five = fetch(kBase + "/hop/4");
  EXPECT_EQ(five.failure, FetchFailure::None) << five.detail;
  EXPECT_EQ(five.body, "<h1>Linsensuppe</h1>");
  EXPECT_EQ(five.finalUrl, kBase + "/recipe");
  EXPECT_EQ(fetch(kBase + "/hop/5").failure, FetchFailure::Redirect);
}

TEST_F(GtkPageFetch, RefusesARedirectToAnotherScheme) {
  const FetchResult r = fetch(kBase + "/to-file");
  EXPECT_EQ(r.failure, FetchFailure::Redirect);
  // Nothing of the redirecting answer may be handed on either.
  EXPECT_EQ(r.body, "");
}

TEST_F(GtkPageFetch, RefusesSixMegabytesWithOrWithoutALength) {
  for (const char* path : {"/big", "/big-chunked"}) {
    const FetchResult r = fetch(kBase + path);
    EXPECT_EQ(r.failure, FetchFailure::TooLarge) << path;
    // What was received before the limit is dropped, not passed on as a shortened page.
    EXPECT_EQ(r.body, "") << path;
  }
}

TEST_F(GtkPageFetch, NamesAnUnreachableServerAndAnUnknownHost) {
  // Port 9 (discard) has no server on the loopback.
  EXPECT_EQ(fetch("http://127.0.0.1:9/").failure, FetchFailure::Unreachable);
  // The `.invalid` domain is reserved and never resolves, so this needs no particular network.
  const FetchResult unknown = fetch("http://no-such-host.invalid/");
  EXPECT_TRUE(unknown.failure == FetchFailure::NoHost) << unknown.detail;
}

TEST_F(GtkPageFetch, CutsASlowAnswerAfterFifteenSeconds) {
  const auto start = std::chrono::steady_clock::now();
  const FetchResult r = fetch(kBase + "/slow");
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(r.failure, FetchFailure::TimedOut) << r.detail;
  // Slightly under fifteen seconds to allow for timer inaccuracy. The upper bound leaves room for
  // a busy machine. The test really waits this long.
  EXPECT_GE(took, std::chrono::milliseconds(14900));
  EXPECT_LT(took, std::chrono::seconds(20));
}

}  // namespace
}  // namespace kellenglanz
