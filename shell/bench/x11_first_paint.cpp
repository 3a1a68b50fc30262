// Benchmark helper: starts a program and measures, on the X display, how
// long it takes until its window is shown and until the page is first
// painted: the first moment the window, below its menu bar, shows dark
// pixels (the page's text; before that the area is empty and light).
// With --colour it also waits for the first pixel of that colour (for
// instance a button that only a later screen draws).
//
//   kg-first-paint [--colour RRGGBB] [--memory-after MS] <window title> <timeout ms> <program> [args...]
//   kg-first-paint --anywhere --colour RRGGBB [--memory-after MS] <timeout ms> <program> [args...]
//
// Prints "window_ms=<n> paint_ms=<n>" (and " colour_ms=<n>") and ends the
// program again. --anywhere looks for the colour anywhere on the root
// window instead (any program, any window, no title needed) and prints only
// "colour_ms=<n>". --memory-after waits that long after the last figure and
// adds " pss_kb=<n> tree_kb=<n> processes=<n>": the proportional set size
// summed over the program and every process below it (each process once,
// its threads not apart), and the resident memory of that tree with every
// page counted once, whoever else maps it (the physical frames of the
// tree's resident pages, from /proc/<pid>/pagemap; -1 where the frames
// cannot be read, which needs root). The proportional figure splits a page
// shared with a process outside the tree (another engine started on the
// same machine maps the same libraries) between the two, so it falls while
// another such program runs; the tree's figure is what the program costs
// alone. The program and the processes below it are ended at the end.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>
#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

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

// Whether some pixel of the window below its menu bar (of the whole root
// window: top 0) passes `match`.
template <typename Match>
bool anyPixel(Display* display, Window window, Match match, int top = 48) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(display, window, &a) || a.width < 4 || a.height < 64) return false;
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
bool showsColour(Display* display, Window window, long rgb, int top = 48) {
  const int want[3] = {static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                       static_cast<int>(rgb & 0xFF)};
  return anyPixel(display, window, [&](int r, int g, int b) {
    return std::abs(r - want[0]) <= 12 && std::abs(g - want[1]) <= 12 && std::abs(b - want[2]) <= 12;
  }, top);
}

// The parent of every process, from /proc.
std::map<pid_t, pid_t> parents() {
  std::map<pid_t, pid_t> out;
  DIR* proc = opendir("/proc");
  if (!proc) return out;
  while (dirent* entry = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (pid <= 0 || *end) continue;
    std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid ...; comm may hold blanks and parentheses.
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    long ppid = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &ppid) == 2) out[static_cast<pid_t>(pid)] = static_cast<pid_t>(ppid);
  }
  closedir(proc);
  return out;
}

// `root` and every process below it.
std::vector<pid_t> processTree(pid_t root) {
  const auto parent = parents();
  std::set<pid_t> tree{root};
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [pid, ppid] : parent)
      if (tree.count(ppid) && tree.insert(pid).second) grew = true;
  }
  return {tree.begin(), tree.end()};
}

// Proportional set size of one process in KiB (0 when it is gone).
long pssKb(pid_t pid) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string line;
  while (std::getline(rollup, line))
    if (line.rfind("Pss:", 0) == 0) return std::atol(line.c_str() + 4);
  return 0;
}

// Adds the physical frames of `pid`'s resident pages to `frames`; false
// when they cannot be read (the process is gone, or frame numbers read as 0
// without the right to see them).
bool addFrames(pid_t pid, std::unordered_set<std::uint64_t>& frames) {
  const std::string dir = "/proc/" + std::to_string(pid);
  std::ifstream smaps(dir + "/smaps");
  const int pagemap = open((dir + "/pagemap").c_str(), O_RDONLY | O_CLOEXEC);
  if (!smaps || pagemap < 0) {
    if (pagemap >= 0) close(pagemap);
    return false;
  }
  const long pageSize = sysconf(_SC_PAGESIZE);
  bool readable = true;
  std::uint64_t from = 0, to = 0;
  std::vector<std::uint64_t> entries;
  std::string line;
  while (readable && std::getline(smaps, line)) {
    unsigned long long start = 0, end = 0;
    if (std::sscanf(line.c_str(), "%llx-%llx ", &start, &end) == 2) {
      from = start;
      to = end;
      continue;
    }
    // Only mappings with resident pages are read, and each only until as
    // many present pages as it has resident were found: the engine reserves
    // gigabytes of address space it touches only here and there.
    if (line.rfind("Rss:", 0) != 0) continue;
    std::uint64_t resident = static_cast<std::uint64_t>(std::atol(line.c_str() + 4)) * 1024 / static_cast<std::uint64_t>(pageSize);
    const std::uint64_t pages = (to - from) / static_cast<std::uint64_t>(pageSize);
    for (std::uint64_t done = 0; done < pages && resident > 0;) {
      const std::uint64_t batch = std::min<std::uint64_t>(pages - done, 1 << 16);
      entries.resize(batch);
      const off_t at = static_cast<off_t>((from / static_cast<std::uint64_t>(pageSize) + done) * sizeof(std::uint64_t));
      const ssize_t got = pread(pagemap, entries.data(), batch * sizeof(std::uint64_t), at);
      if (got <= 0) break;
      const auto count = static_cast<std::uint64_t>(got) / sizeof(std::uint64_t);
      for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t entry = entries[i];
        if (!(entry >> 63 & 1)) continue;  // not present
        const std::uint64_t frame = entry & ((std::uint64_t{1} << 55) - 1);
        if (frame == 0) readable = false;
        frames.insert(frame);
        if (--resident == 0) break;
      }
      done += count;
    }
  }
  close(pagemap);
  return readable;
}

// Ends `child` and every process below it, and waits until they are gone.
void endTree(pid_t child) {
  const auto tree = processTree(child);
  for (pid_t pid : tree) kill(pid, SIGTERM);
  waitpid(child, nullptr, 0);
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  for (pid_t pid : tree) {
    while (kill(pid, 0) == 0 && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (kill(pid, 0) == 0) kill(pid, SIGKILL);
  }
}

}  // namespace

int main(int argc, char** argv) {
  long colour = -1;
  bool anywhere = false;
  long memoryAfterMs = -1;
  bool bad = false;
  int at = 1;
  for (; at < argc && std::strncmp(argv[at], "--", 2) == 0; ++at) {
    const std::string option = argv[at];
    if (option == "--anywhere") anywhere = true;
    else if ((option == "--colour" || option == "--memory-after") && at + 1 < argc) {
      const char* value = argv[++at];
      char* end = nullptr;
      const long number = std::strtol(value, &end, option == "--colour" ? 16 : 10);
      if (!end || *end != '\0' || number < 0 || (option == "--colour" && std::strlen(value) != 6)) bad = true;
      (option == "--colour" ? colour : memoryAfterMs) = number;
    } else bad = true;
  }
  const char* title = nullptr;
  if (!anywhere && at < argc) title = argv[at++];
  if (bad || argc - at < 2 || (anywhere && colour < 0)) {
    std::fprintf(stderr,
                 "usage: kg-first-paint [--colour RRGGBB] [--memory-after MS] <title> <timeout ms> <program> [args...]\n"
                 "       kg-first-paint --anywhere --colour RRGGBB [--memory-after MS] <timeout ms> <program> [args...]\n");
    return 2;
  }
  const auto timeout = std::chrono::milliseconds(std::atoi(argv[at]));
  char** program = argv + at + 1;
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "kg-first-paint: cannot open the display\n");
    return 1;
  }

  XSetErrorHandler(ignoreErrors);
  const auto start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execvp(program[0], program);
    std::perror("kg-first-paint: exec");
    _exit(127);
  }

  long windowMs = -1, paintMs = -1, colourMs = -1;
  Window window = 0;
  const Window root = DefaultRootWindow(display);
  const auto elapsed = [&] { return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(); };
  while (Clock::now() - start < timeout) {
    if (anywhere) {
      if (showsColour(display, root, colour, 0)) {
        colourMs = elapsed();
        break;
      }
    } else {
      if (!window) {
        window = findWindow(display, root, title);
        if (window) windowMs = elapsed();
      }
      if (window && paintMs < 0 && painted(display, window)) paintMs = elapsed();
      if (window && colour >= 0 && colourMs < 0 && showsColour(display, window, colour)) colourMs = elapsed();
      if (paintMs >= 0 && (colour < 0 || colourMs >= 0)) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }

  const bool seen = anywhere ? colourMs >= 0 : paintMs >= 0 && (colour < 0 || colourMs >= 0);
  long pss = 0, treeKb = -1;
  std::size_t processes = 0;
  if (seen && memoryAfterMs >= 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(memoryAfterMs));
    const auto tree = processTree(child);
    for (pid_t pid : tree) pss += pssKb(pid);
    std::unordered_set<std::uint64_t> frames;
    bool readable = true;
    for (pid_t pid : tree) readable = addFrames(pid, frames) && readable;
    if (readable) treeKb = static_cast<long>(frames.size() * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) / 1024);
    processes = tree.size();
  }
  endTree(child);
  XCloseDisplay(display);
  if (!anywhere && paintMs < 0) {
    std::fprintf(stderr, "kg-first-paint: no paint within the timeout (window %s)\n", window ? "shown" : "not shown");
    return 1;
  }
  if (colour >= 0 && colourMs < 0) {
    std::fprintf(stderr, "kg-first-paint: the colour %06lX did not show within the timeout\n", colour);
    return 1;
  }
  if (anywhere)
    std::printf("colour_ms=%ld", colourMs);
  else if (colour >= 0)
    std::printf("window_ms=%ld paint_ms=%ld colour_ms=%ld", windowMs, paintMs, colourMs);
  else
    std::printf("window_ms=%ld paint_ms=%ld", windowMs, paintMs);
  if (memoryAfterMs >= 0) std::printf(" pss_kb=%ld tree_kb=%ld processes=%zu", pss, treeKb, processes);
  std::printf("\n");
  return 0;
}
