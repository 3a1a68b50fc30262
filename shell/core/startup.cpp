#include "startup.hpp"

#include <pthread.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <string_view>
#include <utility>

#include "asset_handler.hpp"
#include "crash_recovery.hpp"
#include "page_channels.hpp"
#include "web_view_policy.hpp"

namespace kellenglanz {
namespace {

// Holds plain pointers into the frame of runOnWorkerThread, which stays alive because that
// function joins the thread before returning.
struct WorkerArgs {
  const std::function<void()>* work;
  const char* name;
};

void* workerMain(void* raw) {
  auto* args = static_cast<WorkerArgs*>(raw);
#if defined(__APPLE__)
  // macOS can name only the calling thread, so naming happens inside the worker on both platforms.
  pthread_setname_np(args->name);
#else
  pthread_setname_np(pthread_self(), args->name);
#endif
  (*args->work)();
  return nullptr;
}

// Takes the response by value so that headers and body can be moved out rather than copied.
platform::Response toPlatform(AssetResponse r) {
  platform::Response out;
  out.status = r.status;
  for (auto& h : r.headers) out.headers.emplace_back(std::move(h.name), std::move(h.value));
  out.body = std::move(r.body);
  return out;
}

// A link leaves the application by one of two routes, and both end in
// LinkOpener::open, which checks the URL and hands it to the system's
// default handler (platform::openWithDefaultHandler).

// Route 1: the link opener's page script caught a click on a link meant
// for a new window and posted the URL over its channel; the message counts
// only when it comes from a document of the application.
void openLinkFromPageScript(LinkOpener& opener, const std::string& message, const std::string& senderOrigin) {
  opener.handleMessage(message, senderOrigin);
}

// Route 2: the web view is about to navigate. The policy decides; a link
// the user clicked that leads out of the application is opened outside,
// and the web view stays where it is.
platform::NavigationDecision decideNavigation(const WebViewPolicy& policy, LinkOpener& opener,
                                              const platform::NavigationRequest& request) {
  const platform::NavigationDecision decision = policy.navigation(request);
  if (decision == platform::NavigationDecision::OpenOutside) opener.open(request.url);
  return decision;
}

}  // namespace

ParsedArguments parseArguments(const std::vector<std::string>& args, bool testBuild) {
  ParsedArguments parsed;
  // Returning the defaults here keeps the deliberate failures out of reach in release builds.
  if (!testBuild) return parsed;
  // A bad argument does not end the loop; if several are wrong, the message of the last one
  // remains.
  for (const auto& a : args) {
    if (a == "--automation") {
      parsed.options.automation = true;
    } else if (a.starts_with("--fail-startup=")) {
      const std::string row = a.substr(std::strlen("--fail-startup="));
      auto& f = parsed.options.faults;
      if (row == "linkopener") f.rejectLinkOpener = true;
      else if (row == "thread") f.failWorkerThread = true;
      else if (row == "config") f.failConfiguration = true;
      else if (row == "app") f.failApplication = true;
      else parsed.error = "unknown start-up failure \"" + row + "\" (linkopener, thread, config or app)";
    } else if (a.starts_with("--print-to-pdf=")) {
      const std::string file = a.substr(std::strlen("--print-to-pdf="));
      // "/tmp/a.pdf" is accepted; "a.pdf" is not absolute and "/tmp/" names a directory, so both
      // are errors.
      if (!file.starts_with("/") || file.ends_with("/"))
        parsed.error = "--print-to-pdf needs the absolute path of a file, not \"" + file + "\"";
      else parsed.options.printToPdf = file;
    } else {
      parsed.error = "unknown argument \"" + a + "\"";
    }
  }
  return parsed;
}

int runOnWorkerThread(std::size_t stackSize, const char* name, const std::function<void()>& work) {
  pthread_attr_t attr;
  if (int rc = pthread_attr_init(&attr); rc != 0) return rc;
  // pthread functions return their error number instead of setting errno. A rejected stack size
  // skips the creation below and is reported the same way.
  int rc = pthread_attr_setstacksize(&attr, stackSize);
  pthread_t thread{};
  WorkerArgs args{&work, name};
  if (rc == 0) rc = pthread_create(&thread, &attr, &workerMain, &args);
  // The attributes matter only while the thread is created, so they can go on success and failure
  // alike, before the join.
  pthread_attr_destroy(&attr);
  if (rc != 0) return rc;
  pthread_join(thread, nullptr);
  return 0;
}

int runShell(const StartupOptions& options, const ConfigInputs& inputs, const PlatformHooks& platform,
             std::ostream& err) {
  const StartupFaults& faults = options.faults;

  // 1. Builder: no commands of our own (the platform builds its standard menu).
  AppBuilder builder;

  // 2-3. LinkOpener and the page fetch, each checked before it is registered.
  LinkOpenerDescription linkOpener = LinkOpener::describe();
  if (faults.rejectLinkOpener) linkOpener.pageScript.clear();
  const std::pair<std::string_view, LinkOpenerDescription> modules[] = {
      {"link opener", linkOpener}, {"page fetch", PageFetch::describe()}};
  for (const auto& [name, module] : modules) {
    if (auto problem = LinkOpener::validate(module)) {
      err << "valid plugin: " << name << " rejected: " << *problem << std::endl;
      return kStartupFailureStatus;
    }
    builder.modules.push_back(module);
  }

  // 4. The configuration, built on its own thread with a large stack.
  static const AssetTable kEmptyTable{};
  ConfigInputs configInputs = inputs;
  if (faults.failConfiguration) configInputs.assets = &kEmptyTable;

  std::optional<AppConfig> config;
  std::string panic;
  const std::function<void()> work = [&] {
    try {
      config = buildConfiguration(builder, configInputs);
    } catch (const std::exception& e) {
      panic = e.what();
    } catch (...) {
      panic = "unknown error";
    }
  };
  const int threadError = faults.failWorkerThread ? EAGAIN : runOnWorkerThread(kConfigThreadStack, kConfigThreadName, work);
  if (threadError != 0) {
    err << "unable to create thread with 8MiB stack: " << std::strerror(threadError) << std::endl;
    return kStartupFailureStatus;
  }
  if (!config) {
    err << "configuration panicked during creation: " << panic << std::endl;
    return kStartupFailureStatus;
  }

  // 5. The application: window, web view with its page scripts, menu.
  const WindowConfig& window = config->windows.front();
  const std::string origin(app_origin::kOrigin);
  const AssetHandler assets(*config->assets, config->contentPolicy, origin, {}, platform.log);
  LinkOpener opener(origin, platform.openUrl, platform.log);
  // Answers go to the application once it exists; a fetch cannot have been
  // asked for before.
  platform::Application* shown = nullptr;
  PageFetch fetcher(
      origin, platform.fetchUrl,
      [&shown](const std::string& script) {
        if (shown) shown->runInAppDocument(script);
      },
      platform.log);
  const WebViewPolicy policy(origin, platform.log);
  CrashRecovery recovery(config->startUrl(window));

  platform::AppSetup setup;
  setup.productName = config->productName;
  setup.version = config->version;
  setup.description = config->description;
  setup.maker = config->maker;
  setup.identifier = config->identifier;
  setup.scheme = std::string(app_origin::kScheme);
  setup.startUrl = config->startUrl(window);
  setup.window = window.settings;
  setup.appOrigin = origin;
  setup.appDocuments = std::string(app_origin::kDocuments);
  setup.documentStartScripts = config->pageScripts();
  setup.scriptWorld = std::string(page_channels::kScriptWorld);
  setup.messageChannel = std::string(LinkOpener::kChannel);
  setup.serve = [&assets](const std::string& url) { return toPlatform(assets.handle(url)); };
  // The page fetch's requests come over the link opener's channel; their
  // command tells them apart.
  setup.onMessage = [&opener, &fetcher](const std::string& message, const std::string& sender) {
    if (PageFetch::isFetchMessage(message)) fetcher.handleMessage(message, sender);
    else openLinkFromPageScript(opener, message, sender);
  };
  setup.decideNavigation = [&policy, &opener](const platform::NavigationRequest& request) {
    return decideNavigation(policy, opener, request);
  };
  setup.showResponse = [&policy](const platform::ResponseInfo& response) { return policy.showResponse(response); };
  setup.allowDownload = [&policy](const std::string& url) { return policy.allowDownload(url); };
  setup.grantPermission = [&policy](platform::PermissionKind kind) { return policy.grantPermission(kind); };
  setup.onContentProcessGone = [&recovery, log = platform.log] {
    const platform::RecoveryStep step = recovery.onProcessEnded(CrashRecovery::Clock::now());
    if (log)
      log(LogLevel::Warning, step.reload ? "web content process ended; reloading in " + std::to_string(step.delayMs) + " ms"
                                         : "web content process ended repeatedly; showing the error page");
    return step;
  };
  if (config->assets->find(AppConfig::kEmblemPath))
    setup.emblemUrl = origin + std::string(AppConfig::kEmblemPath);
  setup.iconRgba = config->windowIcon;
  setup.iconSize = static_cast<int>(kWindowIconSize);
  setup.automation = options.automation;
  setup.printToPdf = options.printToPdf;
  setup.failBeforeShow = faults.failApplication;

  platform::BuildResult built = platform.createApplication(setup);
  if (!built.app) {
    err << "running the application failed: " << built.error << std::endl;
    return kStartupFailureStatus;
  }

  // 6. The event loop, until the window closes or Quit is chosen.
  shown = built.app.get();
  const int status = built.app->run();
  shown = nullptr;
  return status;
}

}  // namespace kellenglanz
