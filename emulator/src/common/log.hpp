#pragma once
// One line per event on standard error, with a UTC time stamp.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

namespace kg {

inline void logLine(const std::string& text) {
  static std::mutex m;
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  gmtime_r(&t, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &tm);
  std::lock_guard lock(m);
  std::fprintf(stderr, "%s.%03lldZ %s\n", stamp, static_cast<long long>(ms), text.c_str());
  std::fflush(stderr);
}

}  // namespace kg
