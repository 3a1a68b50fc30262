// GNUstep's Foundation, built for GCC's Objective-C runtime, includes this
// header of the blocks runtime when the compiler has blocks; Debian ships it
// only with the other runtime. The check compiles without linking, so the
// two calls Foundation's headers name are enough.
#pragma once
#ifdef __cplusplus
extern "C" {
#endif
void* _Block_copy(const void* block);
void _Block_release(const void* block);
#ifdef __cplusplus
}
#endif
