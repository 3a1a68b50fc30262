// The Linux log: the shell's log lines go to GLib's log under the domain
// "kellenglanz" (G_MESSAGES_DEBUG=kellenglanz shows the debug lines).
#include <glib.h>

#include <string_view>

#include "platform.hpp"

namespace kellenglanz::platform {
namespace {

constexpr const char* kLogDomain = "kellenglanz";

}  // namespace

void writeLog(LogLevel level, std::string_view line) {
  GLogLevelFlags flags = G_LOG_LEVEL_DEBUG;
  switch (level) {
    case LogLevel::Debug: flags = G_LOG_LEVEL_DEBUG; break;
    case LogLevel::Info: flags = G_LOG_LEVEL_INFO; break;
    case LogLevel::Warning: flags = G_LOG_LEVEL_WARNING; break;
    case LogLevel::Error: flags = G_LOG_LEVEL_CRITICAL; break;
  }
  g_log(kLogDomain, flags, "%.*s", static_cast<int>(line.size()), line.data());
}

}  // namespace kellenglanz::platform
