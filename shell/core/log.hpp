// Log sink shared by the platform-free parts of the shell. The platform
// layer decides where lines go (GLib's log on Linux, the unified log on
// macOS); tests capture them.
#pragma once

#include <functional>
#include <string_view>

namespace kellenglanz {

enum class LogLevel { Debug, Info, Warning, Error };

using LogSink = std::function<void(LogLevel, std::string_view)>;

}  // namespace kellenglanz
