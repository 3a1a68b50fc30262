// Benchmark helper: starts a program and measures, on the X display, how
// long it takes until its window is shown and until the page is first
// painted: the first moment the window, below its menu bar, shows dark
// pixels (the page's text; before that the area is empty and light).
//
//   kg-first-paint <window title> <timeout ms> <program> [args...]
//
// Prints "window_ms=<n> paint_ms=<n>" and ends the program again.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

Window findWindow(Display* display, Window parent, const char* title) {
  Window root = 0, up = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, parent, &root, &up, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) && name) {
      if (std::strcmp(name, title) == 0) found = children[i];
      XFree(name);
    }
    if (!found) found = findWindow(display, children[i], title);
  }
  if (children) XFree(children);
  return found;
}

// Windows come and go while we look; their errors are not ours.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

bool painted(Display* display, Window window) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(display, window, &a) || a.width < 4 || a.height < 64) return false;
  const int top = 48;  // below the menu bar
  XImage* image = XGetImage(display, window, 0, top, static_cast<unsigned>(a.width),
                            static_cast<unsigned>(a.height - top), AllPlanes, ZPixmap);
  if (!image) return false;
  bool content = false;
  for (int y = 0; y < image->height && !content; y += 2)
    for (int x = 0; x < image->width && !content; x += 2)
    {
      const unsigned long p = XGetPixel(image, x, y);
      if (((p >> 16) & 0xFF) < 0x90 && ((p >> 8) & 0xFF) < 0x90 && (p & 0xFF) < 0x90) content = true;
    }
  XDestroyImage(image);
  return content;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: kg-first-paint <title> <timeout ms> <program> [args...]\n");
    return 2;
  }
  const char* title = argv[1];
  const auto timeout = std::chrono::milliseconds(std::atoi(argv[2]));
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "kg-first-paint: cannot open the display\n");
    return 1;
  }

  XSetErrorHandler(ignoreErrors);
  const auto start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[3], argv + 3);
    std::perror("kg-first-paint: exec");
    _exit(127);
  }

  long windowMs = -1, paintMs = -1;
  Window window = 0;
  while (Clock::now() - start < timeout) {
    if (!window) {
      window = findWindow(display, DefaultRootWindow(display), title);
      if (window)
        windowMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    }
    if (window && painted(display, window)) {
      paintMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }

  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  XCloseDisplay(display);
  if (paintMs < 0) {
    std::fprintf(stderr, "kg-first-paint: no paint within the timeout (window %s)\n", window ? "shown" : "not shown");
    return 1;
  }
  std::printf("window_ms=%ld paint_ms=%ld\n", windowMs, paintMs);
  return 0;
}
