// The choice of accelerated compositing from render nodes and environment,
// and finding the render nodes in a device and a driver folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "gpu_probe.hpp"

namespace kellenglanz::gpu {
namespace {

// The first test passes lists of nodes and environment values to the choice and reads no real
// device or variable. The second builds a device and a driver folder out of plain files and links,
// lets the search read them, and hands its result to the same choice. Together they cover the path
// from folders to decision on machines without a graphics card.
const RenderNode kIntel{"renderD128", "i915", true};
// Same node name as kIntel: only the driver can make the difference between the two.
const RenderNode kVirtual{"renderD128", "vkms", true};
const RenderNode kLocked{"renderD129", "amdgpu", false};
const RenderNode kUnknown{"renderD130", "", true};

TEST(GpuProbe, ChoosesAccelerationFromNodesAndEnvironment) {
  struct Case {
    const char* what;
    std::vector<RenderNode> nodes;
    Environment environment;
    bool accelerate;
  };
  // The rows fix an order of precedence. The engine's never comes first, then its always, which
  // wins even without a node and with GL in software; then the software GL switches, and last the
  // nodes. A node counts only if it can be opened and has a known driver that is not a software
  // one.
  const Case cases[] = {
      {"no render node (virtual display, container)", {}, {}, false},
      {"a render node of a graphics driver", {kIntel}, {}, true},
      {"only a software driver's node", {kVirtual}, {}, false},
      {"a node this process may not open", {kLocked}, {}, false},
      {"a node whose driver is unknown", {kUnknown}, {}, false},
      {"one usable real node among others", {kVirtual, kLocked, {"renderD131", "nouveau", true}}, {}, true},
      {"GL forced into software", {kIntel}, {.glAlwaysSoftware = "1"}, false},
      {"GL software switch set to false", {kIntel}, {.glAlwaysSoftware = "false"}, true},
      {"GL software switch set to 0", {kIntel}, {.glAlwaysSoftware = "0"}, true},
      {"llvmpipe as Gallium driver", {kIntel}, {.galliumDriver = "llvmpipe"}, false},
      {"softpipe as Gallium driver", {kIntel}, {.galliumDriver = "softpipe"}, false},
      {"a hardware Gallium driver", {kIntel}, {.galliumDriver = "iris"}, true},
      {"engine told to never composite", {kIntel}, {.disableCompositing = "1"}, false},
      {"engine told to always composite, without a node", {}, {.forceCompositing = "1"}, true},
      {"engine told to always composite, GL in software", {}, {.forceCompositing = "1", .glAlwaysSoftware = "1"}, true},
      {"both engine variables: never wins, as in the engine", {kIntel}, {.disableCompositing = "1", .forceCompositing = "1"}, false},
      {"engine variables set to 0 count as unset", {kIntel}, {.disableCompositing = "0"}, true},
      {"engine variable 0 leaves the probe to decide", {}, {.forceCompositing = "0"}, false},
  };
  for (const auto& c : cases) {
    const Choice choice = chooseAcceleration(c.nodes, c.environment);
    EXPECT_EQ(choice.accelerate, c.accelerate) << c.what;
    EXPECT_FALSE(choice.reason.empty()) << c.what;
  }
}

TEST(GpuProbe, FindsRenderNodesWithTheirDrivers) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("kg-gpu-probe-" + std::to_string(::getpid()));
  fs::remove_all(root);
  const fs::path dev = root / "dev", drm = root / "drm";
  fs::create_directories(dev);
  // card0 is no render node and has to be skipped, and the others are created out of order because
  // the result is expected sorted by name.
  for (const char* name : {"card0", "renderD129", "renderD128", "renderD130"}) std::ofstream(dev / name).put('x');
  ::chmod((dev / "renderD130").c_str(), 0);  // still openable by root; only the driver matters below
  fs::create_directories(drm / "renderD128" / "device");
  fs::create_directories(root / "drivers" / "i915");
  fs::create_symlink(root / "drivers" / "i915", drm / "renderD128" / "device" / "driver");
  fs::create_directories(drm / "renderD129" / "device");
  // The target does not exist, unlike the one for renderD128, so the driver name has to come from
  // the link without the folder behind it.
  fs::create_symlink("../../../bus/platform/drivers/vkms", drm / "renderD129" / "device" / "driver");

  const auto nodes = findRenderNodes(dev, drm);
  ASSERT_EQ(nodes.size(), 3u);
  EXPECT_EQ(nodes[0].name, "renderD128");
  EXPECT_EQ(nodes[0].driver, "i915");
  EXPECT_TRUE(nodes[0].usable);
  EXPECT_EQ(nodes[1].driver, "vkms");
  EXPECT_EQ(nodes[2].name, "renderD130");
  EXPECT_EQ(nodes[2].driver, "");  // no driver link
  // The i915 node alone is enough; the vkms node and the one without a driver do not stand in its
  // way.
  EXPECT_TRUE(chooseAcceleration(nodes, {}).accelerate);

  // A missing device folder is an empty result, not an exception, so the choice then sees a
  // machine without nodes.
  EXPECT_TRUE(findRenderNodes(root / "missing", drm).empty());
  fs::remove_all(root);
}

}  // namespace
}  // namespace kellenglanz::gpu
