// Benchmark helper: starts a program and measures, on the X display, how
// long it takes until its window is shown and until the page is first
// painted: the first moment the window, below its menu bar, shows dark
// pixels (the page's text; before that the area is empty and light).
// With --colour it also waits for the first pixel of that colour (for
// instance a button that only a later screen draws).
//
//   kg-first-paint [--colour RRGGBB] <window title> <timeout ms> <program> [args...]
//
// Prints "window_ms=<n> paint_ms=<n>" (and " colour_ms=<n>") and ends the
// program again.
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

// Whether some pixel of the window below its menu bar passes `match`.
template <typename Match>
bool anyPixel(Display* display, Window window, Match match) {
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
      content = match(static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF));
    }
  XDestroyImage(image);
  return content;
}

bool painted(Display* display, Window window) {
  return anyPixel(display, window, [](int r, int g, int b) { return r < 0x90 && g < 0x90 && b < 0x90; });
}

// A pixel within a small distance of `rgb` on every channel (anti-aliased
// edges and text never come that close to a saturated colour).
bool showsColour(Display* display, Window window, long rgb) {
  const int want[3] = {static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                       static_cast<int>(rgb & 0xFF)};
  return anyPixel(display, window, [&](int r, int g, int b) {
    return std::abs(r - want[0]) <= 12 && std::abs(g - want[1]) <= 12 && std::abs(b - want[2]) <= 12;
  });
}

}  // namespace

int main(int argc, char** argv) {
  long colour = -1;
  if (argc > 2 && std::strcmp(argv[1], "--colour") == 0) {
    char* end = nullptr;
    colour = std::strtol(argv[2], &end, 16);
    if (std::strlen(argv[2]) != 6 || !end || *end != '\0') colour = -2;
    argv += 2;
    argc -= 2;
  }
  if (argc < 4 || colour == -2) {
    std::fprintf(stderr, "usage: kg-first-paint [--colour RRGGBB] <title> <timeout ms> <program> [args...]\n");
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

  long windowMs = -1, paintMs = -1, colourMs = -1;
  Window window = 0;
  const auto elapsed = [&] { return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(); };
  while (Clock::now() - start < timeout) {
    if (!window) {
      window = findWindow(display, DefaultRootWindow(display), title);
      if (window) windowMs = elapsed();
    }
    if (window && paintMs < 0 && painted(display, window)) paintMs = elapsed();
    if (window && colour >= 0 && colourMs < 0 && showsColour(display, window, colour)) colourMs = elapsed();
    if (paintMs >= 0 && (colour < 0 || colourMs >= 0)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }

  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  XCloseDisplay(display);
  if (paintMs < 0) {
    std::fprintf(stderr, "kg-first-paint: no paint within the timeout (window %s)\n", window ? "shown" : "not shown");
    return 1;
  }
  if (colour >= 0 && colourMs < 0) {
    std::fprintf(stderr, "kg-first-paint: the colour %06lX did not show within the timeout\n", colour);
    return 1;
  }
  if (colour >= 0)
    std::printf("window_ms=%ld paint_ms=%ld colour_ms=%ld\n", windowMs, paintMs, colourMs);
  else
    std::printf("window_ms=%ld paint_ms=%ld\n", windowMs, paintMs);
  return 0;
}
