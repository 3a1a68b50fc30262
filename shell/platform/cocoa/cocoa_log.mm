// The macOS log: the shell's log lines go to the unified log under the
// subsystem "kellenglanz", category "shell".
#include <os/log.h>

#include <string>
#include <string_view>

#include "platform.hpp"

namespace kellenglanz::platform {

void writeLog(LogLevel level, std::string_view line) {
  static os_log_t log = os_log_create("kellenglanz", "shell");
  os_log_type_t type = OS_LOG_TYPE_DEBUG;
  switch (level) {
    case LogLevel::Debug: type = OS_LOG_TYPE_DEBUG; break;
    case LogLevel::Info: type = OS_LOG_TYPE_INFO; break;
    case LogLevel::Warning: type = OS_LOG_TYPE_DEFAULT; break;
    case LogLevel::Error: type = OS_LOG_TYPE_ERROR; break;
  }
  const std::string text(line);
  os_log_with_type(log, type, "%{public}s", text.c_str());
}

}  // namespace kellenglanz::platform
