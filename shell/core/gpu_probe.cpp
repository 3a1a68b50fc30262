/*
 * Collects the DRM render nodes and decides from them and from environment settings whether to
 * accelerate. findRenderNodes reports no file system errors: what cannot be read is left out or
 * left empty. chooseAcceleration reads neither files nor the environment itself; its tests stand
 * in order of precedence, and the first that applies gives both answer and reason.
 */
#include "gpu_probe.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <system_error>

namespace kellenglanz::gpu {
namespace {

// Set and not "0", the way the engine reads its variables.
bool isSet(const std::string& value) { return !value.empty() && value != "0"; }

// LIBGL_ALWAYS_SOFTWARE counts when set to anything but a false value.
bool isTrue(std::string value) {
  // tolower is undefined for negative values, hence the unsigned parameter.
  std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return std::tolower(c); });
  return !value.empty() && value != "0" && value != "false" && value != "no" && value != "off";
}

// Kernel drivers that offer a render node without a graphics processor
// behind it: GL on them is rendered on the processor.
bool isSoftwareDriver(const std::string& driver) {
  static constexpr std::array<std::string_view, 3> software{"vgem", "vkms", "simpledrm"};
  return std::find(software.begin(), software.end(), driver) != software.end();
}

}  // namespace

Choice chooseAcceleration(const std::vector<RenderNode>& nodes, const Environment& environment) {
  // Switching off wins when both engine variables are set. Even "false" counts as set here, unlike
  // for LIBGL_ALWAYS_SOFTWARE below.
  if (isSet(environment.disableCompositing)) return {false, "WEBKIT_DISABLE_COMPOSITING_MODE is set"};
  if (isSet(environment.forceCompositing)) return {true, "WEBKIT_FORCE_COMPOSITING_MODE is set"};
  if (isTrue(environment.glAlwaysSoftware)) return {false, "LIBGL_ALWAYS_SOFTWARE is set"};
  if (environment.galliumDriver == "llvmpipe" || environment.galliumDriver == "softpipe")
    return {false, "GALLIUM_DRIVER is " + environment.galliumDriver};
  // A node with an unknown driver is passed over, so doubt leads to no acceleration.
  for (const auto& node : nodes)
    if (node.usable && !node.driver.empty() && !isSoftwareDriver(node.driver))
      return {true, node.name + " (" + node.driver + ") renders"};
  if (nodes.empty()) return {false, "no render node"};
  return {false, "no render node with a graphics driver that this process can open"};
}

std::vector<RenderNode> findRenderNodes(const std::filesystem::path& devices, const std::filesystem::path& drmClass) {
  namespace fs = std::filesystem;
  std::vector<RenderNode> nodes;
  std::error_code error;
  // The error-code forms keep a missing directory from throwing: the iterator then equals the end
  // and the list stays empty. An error midway keeps the nodes found so far.
  for (fs::directory_iterator it(devices, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with("renderD")) continue;
    RenderNode node{name, {}, ::access(it->path().c_str(), R_OK | W_OK) == 0};
    std::error_code linkError;
    // The last component of the link's target is the driver name: a target ending in
    // "drivers/i915" gives "i915".
    const fs::path driver = fs::read_symlink(drmClass / name / "device" / "driver", linkError);
    if (!linkError) node.driver = driver.filename().string();
    nodes.push_back(std::move(node));
  }
  // Directory order is unspecified; sorting makes the node named in the reason repeatable.
  std::sort(nodes.begin(), nodes.end(), [](const RenderNode& a, const RenderNode& b) { return a.name < b.name; });
  return nodes;
}

}  // namespace kellenglanz::gpu
