/*
 * Compares small pictures holding one 8 x 8 square on a dark ground, checking the channel
 * tolerance, the count of differing pixels and the marked difference picture.
 */
#include "engine/render/ImageCompare.hpp"

#include <gtest/gtest.h>

namespace tp::engine {
namespace {

PixelSurface withSquare(int x, int y, Pixel colour) {
  PixelSurface surface(64, 64, packPixel(20, 20, 20));
  for (int dy = 0; dy < 8; ++dy) {
    for (int dx = 0; dx < 8; ++dx) surface.row(y + dy)[x + dx] = colour;
  }
  return surface;
}

TEST(ImageCompareTest, SmallChannelNoiseMatchesAMovedOrRecolouredShapeDoesNot) {
  const PixelSurface stored = withSquare(10, 10, packPixel(200, 40, 40));
  // The channels are off by 8, 4 and 4, all within the tolerance of 16, so not one pixel may
  // differ.
  EXPECT_TRUE(compareImages(stored, withSquare(10, 10, packPixel(208, 36, 44)), 16).matches(0.0));
  const auto moved = compareImages(stored, withSquare(14, 10, packPixel(200, 40, 40)), 16);
  // A shift of 4 uncovers four columns and covers four new ones, each 8 high: 64 pixels.
  EXPECT_EQ(moved.differingPixels, 2u * 4u * 8u);
  EXPECT_FALSE(moved.matches(0.001));
  EXPECT_FALSE(compareImages(stored, withSquare(10, 10, packPixel(40, 200, 40)), 16).matches(0.001));
}

TEST(ImageCompareTest, PicturesOfAnotherSizeNeverMatch) {
  // Even the widest tolerance and share cannot make up for a different size.
  EXPECT_FALSE(compareImages(PixelSurface(4, 4), PixelSurface(4, 5), 255).matches(1.0));
}

TEST(ImageCompareTest, DifferencePictureMarksOnlyTheChangedPixels) {
  const PixelSurface a = withSquare(0, 0, packPixel(255, 255, 255));
  const PixelSurface b = withSquare(0, 0, packPixel(0, 0, 0));
  const PixelSurface marks = differencePicture(a, b, 16);
  EXPECT_EQ(marks.at(3, 3), packPixel(255, 0, 0));
  EXPECT_NE(marks.at(30, 30), packPixel(255, 0, 0));
}

}  // namespace
}  // namespace tp::engine
