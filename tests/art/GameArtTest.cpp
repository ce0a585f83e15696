/*
 * Draws the game's pictures by name into pixel buffers and checks properties of the result, such
 * as colour, opacity and difference, instead of comparing with stored images. The fixture holds
 * one GameArt and its fonts, and its helpers draw a named picture and count pixels that pass a
 * test. Names that are not known must be refused by both draw and knows.
 */
#include "art/GameArt.hpp"

#include "engine/render/FontLibrary.hpp"
#include "engine/render/ImageCompare.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tp::art {
namespace {

using tp::engine::PixelSurface;

// Rank comes first, then suit, with T for ten: 4 * 13 codes plus the joker JJ make 53.
std::vector<std::string> everyCardCode() {
  std::vector<std::string> codes;
  for (char suit : std::string("HDCS")) {
    for (char rank : std::string("A23456789TJQK")) codes.push_back({rank, suit});
  }
  codes.push_back("JJ");
  return codes;
}

class GameArtTest : public ::testing::Test {
 protected:
  // A refused name is reported but does not stop the test, and the surface is returned either way.
  PixelSurface drawn(const std::string& name, int width = 90, int height = 126) {
    PixelSurface picture(width, height);
    EXPECT_TRUE(art.draw(name, picture)) << name;
    return picture;
  }
  // The test is a plain function pointer, so only lambdas without captures can be passed.
  static int countWhere(const PixelSurface& p, bool (*test)(tp::engine::Pixel)) {
    int n = 0;
    for (auto pixel : p.pixels()) n += test(pixel) ? 1 : 0;
    return n;
  }

  // Must stay declared before art, which is constructed from it and destroyed first.
  tp::engine::FontLibrary fonts;
  GameArt art{fonts};
};

TEST_F(GameArtTest, EveryCardCodeHasItsOwnFace) {
  const auto codes = everyCardCode();
  std::vector<PixelSurface> faces;
  for (const auto& code : codes) faces.push_back(drawn(code));
  for (std::size_t i = 0; i < faces.size(); ++i) {
    // Starting at i + 1 compares each pair once: 53 faces give 1378 comparisons.
    for (std::size_t j = i + 1; j < faces.size(); ++j) {
      EXPECT_GT(tp::engine::compareImages(faces[i], faces[j], 16).differingPixels, 20u) << codes[i] << " " << codes[j];
    }
  }
}

TEST_F(GameArtTest, HeartsAndDiamondsAreRedClubsAndSpadesAreNot) {
  // The green limit rules out white, which is also high in red, and the alpha limit leaves out
  // faint edge pixels.
  auto reddish = [](tp::engine::Pixel p) {
    return tp::engine::redOf(p) > 150 && tp::engine::greenOf(p) < 80 && tp::engine::alphaOf(p) > 200;
  };
  for (const char* code : {"7H", "7D", "KH"}) EXPECT_GT(countWhere(drawn(code), reddish), 100) << code;
  for (const char* code : {"7C", "7S", "KS"}) EXPECT_EQ(countWhere(drawn(code), reddish), 0) << code;
}

TEST_F(GameArtTest, CardsFillTheirSizeWithRoundedTransparentCorners) {
  for (const auto& [w, h] : std::vector<std::pair<int, int>>{{30, 42}, {90, 126}, {240, 336}}) {
    const PixelSurface face = drawn("QS", w, h);
    // The corner may keep a faint trace of the edge, so it is held below 64 and not to exactly 0.
    // One pixel under the top edge the middle must already be fully opaque.
    EXPECT_LT(tp::engine::alphaOf(face.at(0, 0)), 64) << w;
    EXPECT_EQ(tp::engine::alphaOf(face.at(w / 2, h / 2)), 255) << w;
    EXPECT_EQ(tp::engine::alphaOf(face.at(w / 2, 1)), 255) << w;
  }
}

TEST_F(GameArtTest, WidgetPicturesAndAvatarsAreDrawnUnknownNamesAreRefused) {
  for (const char* name : {"card_back", "joker_mark", "felt", "chip", "button", "dialog_bg", "toast_bg", "timer",
                           "loading", "slider_bg", "dropdown", "avatar_0", "avatar_11", "icon"}) {
    const PixelSurface picture = drawn(name, 64, 64);
    EXPECT_GT(countWhere(picture, [](tp::engine::Pixel p) { return tp::engine::alphaOf(p) > 0; }), 64) << name;
  }
  EXPECT_GT(tp::engine::compareImages(drawn("avatar_1", 64, 64), drawn("avatar_2", 64, 64), 16).differingPixels, 100u);
  // Names are case-sensitive, so "Felt" fails where "felt" draws, and an ace is written A, so "1H"
  // is no card.
  for (const char* name : {"", "XX", "1H", "JJJ", "avatar_", "avatar_x", "avatar_-1", "avatar_99999", "Felt"}) {
    PixelSurface picture(16, 16);
    EXPECT_FALSE(art.draw(name, picture)) << name;
    EXPECT_FALSE(GameArt::knows(name)) << name;
  }
}

TEST_F(GameArtTest, ATinyPictureIsStillDrawnWithoutFault) {
  for (const char* name : {"AH", "JJ", "card_back", "avatar_3", "chip", "button", "icon"}) {
    // A single pixel leaves no room for margins or corner radii, so sizes worked out from it can
    // reach zero.
    PixelSurface picture(1, 1);
    EXPECT_TRUE(art.draw(name, picture)) << name;
  }
}

}  // namespace
}  // namespace tp::art
