// Whether the web view should composite with the graphics processor. On a
// machine without a usable one, the engine's accelerated compositor runs in
// software and costs start-up time and memory for nothing, so acceleration
// is off there and on where a real device can take the work.
//
// The facts are gathered by findRenderNodes() and read from the process
// environment by the platform layer; the decision itself is a plain function
// of them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kellenglanz::gpu {

// A DRM render node (/dev/dri/renderD128, ...) and the kernel driver behind it.
struct RenderNode {
  std::string name;    // "renderD128"
  std::string driver;  // "i915", "amdgpu", "vkms", ...; empty when unknown
  bool usable = false; // this process may open it for reading and writing
};

// The variables of the web engine and of the GL library that decide how
// rendering happens, as found in the environment (empty when unset).
struct Environment {
  std::string disableCompositing;  // WEBKIT_DISABLE_COMPOSITING_MODE: the engine never accelerates
  std::string forceCompositing;    // WEBKIT_FORCE_COMPOSITING_MODE: the engine always accelerates
  std::string glAlwaysSoftware;    // LIBGL_ALWAYS_SOFTWARE: GL is rendered on the processor
  std::string galliumDriver;       // GALLIUM_DRIVER: llvmpipe and softpipe render on the processor
};

struct Choice {
  bool accelerate = false;
  std::string reason;  // one line for the log
};

// The engine's own variables decide first (they are the way to override the
// choice either way); then acceleration is on only when some usable render
// node is driven by a real graphics driver and GL is not forced into
// software.
Choice chooseAcceleration(const std::vector<RenderNode>& nodes, const Environment& environment);

// The render nodes under `devices` (normally /dev/dri), with their drivers
// read from `drmClass` (normally /sys/class/drm/<node>/device/driver).
std::vector<RenderNode> findRenderNodes(const std::filesystem::path& devices = "/dev/dri",
                                        const std::filesystem::path& drmClass = "/sys/class/drm");

}  // namespace kellenglanz::gpu
