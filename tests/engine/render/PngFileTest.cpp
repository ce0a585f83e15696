/*
 * Writes pictures to a temp folder and reads them back, then checks that unreadable files raise a
 * runtime_error naming the path.
 */
#include "engine/render/PngFile.hpp"

#include "tests/support/TempFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace tp::engine {
namespace {

TEST(PngFileTest, WrittenPictureReadsBackPixelForPixelAlphaIncluded) {
  tp::test::TempFolder folder;
  PixelSurface picture(7, 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 7; ++x) {
      // Red follows the column, green the row and alpha falls from 255 to 249, so a swapped axis
      // or lost channel shows. The largest products, 180 and 160, still fit a byte.
      picture.row(y)[x] = packPixel(static_cast<std::uint8_t>(x * 30), static_cast<std::uint8_t>(y * 80), 7,
                                    static_cast<std::uint8_t>(255 - x));
    }
  }
  const std::string path = (folder.path() / "picture.png").string();
  writePng(picture, path);
  EXPECT_EQ(readPng(path), picture);
}

TEST(PngFileTest, FilesThatAreNotPicturesAreRefusedNamingTheFile) {
  tp::test::TempFolder folder;
  const std::string path = (folder.path() / "broken.png").string();
  // A correct PNG signature gets the reader past a first look, so the failure comes from the
  // missing content.
  std::ofstream(path) << "\x89PNG\r\n\x1a\n but then nothing of a picture";
  const std::string text = (folder.path() / "text.png").string();
  std::ofstream(text) << "hello";
  for (const std::string& file : {path, text, (folder.path() / "missing.png").string()}) {
    try {
      (void)readPng(file);
      ADD_FAILURE() << file << " was read";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace tp::engine
