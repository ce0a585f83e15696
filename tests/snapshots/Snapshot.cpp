/*
 * Turns a render and a name into a test result by way of a PNG on disk. With storing switched on,
 * the picture is overwritten and the check succeeds without comparing anything; otherwise a
 * missing picture fails at once, and an existing one is read and compared channel by channel. A
 * mismatch writes its evidence under the same name, and a later pass deletes it.
 */
#include "tests/snapshots/Snapshot.hpp"

#include "engine/render/ImageCompare.hpp"
#include "engine/render/PngFile.hpp"

#include <cstdlib>
#include <filesystem>

namespace tp::test {

std::string snapshotPath(const std::string& name) { return std::string(TP_SNAPSHOT_FOLDER) + "/" + name + ".png"; }

bool updatingSnapshots() {
  const char* update = std::getenv("TP_UPDATE_SNAPSHOTS");
  // Only the exact value "1" switches storing on; unset, "0" or "true" all compare.
  return update != nullptr && std::string(update) == "1";
}

::testing::AssertionResult matchesSnapshot(const tp::engine::PixelSurface& render, const std::string& name) {
  const std::string stored = snapshotPath(name);
  if (updatingSnapshots()) {
    tp::engine::writePng(render, stored);
    return ::testing::AssertionSuccess() << "stored " << stored;
  }
  if (!std::filesystem::exists(stored)) {
    return ::testing::AssertionFailure() << "no stored picture " << stored << " (TP_UPDATE_SNAPSHOTS=1 makes it)";
  }
  const tp::engine::PixelSurface expected = tp::engine::readPng(stored);
  const auto difference = tp::engine::compareImages(render, expected, kSnapshotChannelTolerance);
  const std::filesystem::path failures = std::filesystem::path(TP_SNAPSHOT_FAILURES);
  // For a 540 x 960 picture, 518,400 pixels, a share of 0.001 lets about 518 pixels exceed the
  // channel tolerance.
  if (difference.matches(kSnapshotPixelShare)) {
    std::error_code ignored;  // an earlier failure's pictures no longer apply
    std::filesystem::remove(failures / (name + ".png"), ignored);
    std::filesystem::remove(failures / (name + ".diff.png"), ignored);
    return ::testing::AssertionSuccess();
  }
  std::filesystem::create_directories(failures);
  tp::engine::writePng(render, (failures / (name + ".png")).string());
  // A pixel-by-pixel picture needs equal sizes; for unequal ones the message gives both sizes
  // instead.
  if (difference.sameSize) {
    tp::engine::writePng(tp::engine::differencePicture(render, expected, kSnapshotChannelTolerance),
                         (failures / (name + ".diff.png")).string());
  }
  auto failure = ::testing::AssertionFailure() << name << ": ";
  if (!difference.sameSize) {
    return failure << "the render is " << render.width() << " x " << render.height() << ", the stored picture "
                   << expected.width() << " x " << expected.height();
  }
  return failure << difference.differingPixels << " of " << difference.totalPixels << " pixels differ (largest step "
                 << difference.largestChannelDelta << "); see " << failures.string();
}

}  // namespace tp::test
