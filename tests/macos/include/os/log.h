// The unified logging calls the macOS layer uses, as the os_log reference
// (developer.apple.com/documentation/os/logging) declares them. The check
// only compiles, so nothing here is defined.
#pragma once
#include <stdint.h>

#ifdef __OBJC__
// typedef NSObject<OS_os_log> *os_log_t;  (an object under ARC)
@protocol OS_os_log
@end
typedef id<OS_os_log> os_log_t;
#else
typedef struct os_log_s* os_log_t;
#endif

// typedef uint8_t os_log_type_t;
typedef uint8_t os_log_type_t;
// OS_LOG_TYPE_DEFAULT 0x00, OS_LOG_TYPE_INFO 0x01, OS_LOG_TYPE_DEBUG 0x02,
// OS_LOG_TYPE_ERROR 0x10, OS_LOG_TYPE_FAULT 0x11
enum : os_log_type_t {
  OS_LOG_TYPE_DEFAULT = 0x00,
  OS_LOG_TYPE_INFO = 0x01,
  OS_LOG_TYPE_DEBUG = 0x02,
  OS_LOG_TYPE_ERROR = 0x10,
  OS_LOG_TYPE_FAULT = 0x11,
};

// os_log_t os_log_create(const char *subsystem, const char *category);
extern "C" os_log_t os_log_create(const char* subsystem, const char* category);

// #define os_log_with_type(log, type, format, ...)
// As on Apple, the arguments are packed by clang's os_log builtins, which
// check the format string (with its {public} and {private} annotations).
#define os_log_with_type(log, type, format, ...)                                          \
  __extension__({                                                                         \
    (void)(log);                                                                          \
    (void)(type);                                                                         \
    unsigned char kg_os_log_buffer[__builtin_os_log_format_buffer_size(format, ##__VA_ARGS__)]; \
    (void)__builtin_os_log_format(kg_os_log_buffer, format, ##__VA_ARGS__);               \
  })
