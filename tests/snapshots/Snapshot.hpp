#pragma once
// Snapshot checks: a render compared with its stored picture in tests/snapshots/images.
// TP_UPDATE_SNAPSHOTS=1 in the environment stores the render instead (review the new picture
// before committing it). A mismatch leaves the render and a picture of the differing pixels in
// the build's snapshot-failures folder.

#include "engine/render/PixelSurface.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tp::test {

// Pixels may differ by this much in a channel (font rasteriser and blend rounding)...
inline constexpr int kSnapshotChannelTolerance = 24;
// ...and this share of the pixels may differ by more.
inline constexpr double kSnapshotPixelShare = 0.001;

[[nodiscard]] std::string snapshotPath(const std::string& name);
// True while TP_UPDATE_SNAPSHOTS=1 stores renders instead of comparing them.
[[nodiscard]] bool updatingSnapshots();
[[nodiscard]] ::testing::AssertionResult matchesSnapshot(const tp::engine::PixelSurface& render,
                                                         const std::string& name);

}  // namespace tp::test
