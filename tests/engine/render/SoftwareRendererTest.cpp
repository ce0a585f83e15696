/*
 * Draws small scenes with the software renderer and checks single pixels, colour counts or the
 * bounds of inked text. The fixture joins a world, fonts and a counting sprite source to a 100 x
 * 100 renderer, so one screen unit is one pixel unless a test resizes it. Tests build boxes or
 * labels, call draw and read the picture; screen y runs up while picture rows run down, so screen
 * height 0 is row 99. The sprite source's counts show when the renderer asks for a picture again.
 */
#include "engine/render/FontLibrary.hpp"
#include "engine/render/SoftwareRenderer.hpp"
#include "engine/render/SpriteSource.hpp"
#include "engine/core/VirtualClock.hpp"
#include "engine/scene/World.hpp"
#include "engine/ui/CanvasGroup.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectMask.hpp"
#include "engine/ui/Text.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace tp::engine {
namespace {

constexpr Pixel kBlack = packPixel(0, 0, 0);
constexpr Pixel kRed = packPixel(255, 0, 0);
constexpr Pixel kGreen = packPixel(0, 255, 0);
constexpr Color kRedColour{1, 0, 0, 1};
constexpr Color kGreenColour{0, 1, 0, 1};

// A sprite source with one picture, "half": its left half blue, its right half white; it
// counts how often each size is asked for.
class CountingSprites final : public SpriteSource {
 public:
  bool draw(std::string_view name, PixelSurface& target) override {
    // Counted before the name is checked, so requests for unknown sprites count too.
    ++asked[std::to_string(target.width()) + "x" + std::to_string(target.height())];
    // False tells the renderer there is no such picture, and it then fills the box with the plain
    // colour.
    if (name != "half") return false;
    for (int y = 0; y < target.height(); ++y) {
      for (int x = 0; x < target.width(); ++x) {
        target.row(y)[x] = x < target.width() / 2 ? packPixel(0, 0, 255) : packPixel(255, 255, 255);
      }
    }
    return true;
  }
  std::map<std::string, int> asked;
};

class SoftwareRendererTest : public ::testing::Test {
 protected:
  // A 100 x 100 screen drawn into a 100 x 100 picture unless a test changes it.
  GameObject& box(const char* name, Rect rect, Color colour, GameObject* parent = nullptr) {
    // Anchors and pivot all sit at the lower left, so rect.x and rect.y are the box's lower left
    // corner in screen units.
    GameObject& object = world.createObject(name, parent);
    object.transform().anchorMin = {0, 0};
    object.transform().anchorMax = {0, 0};
    object.transform().pivot = {0, 0};
    object.transform().anchoredPosition = {rect.x, rect.y};
    object.transform().sizeDelta = {rect.width, rect.height};
    object.addComponent<Image>().color = colour;
    return object;
  }
  // Hands back the renderer's own picture, not a copy; tests comparing several draws reduce each
  // one to numbers before the next.
  const PixelSurface& draw() {
    renderer.render(world);
    return renderer.surface();
  }
  // Pixels of `colour` in the picture.
  static int count(const PixelSurface& surface, Pixel colour) {
    // Counts exact matches only, so a blended edge pixel belongs to neither colour.
    int n = 0;
    for (Pixel p : surface.pixels()) n += p == colour ? 1 : 0;
    return n;
  }

  // Members are built in this order: the world needs the clock, and the renderer is given the
  // fonts and sprites declared before it.
  VirtualClock clock;
  World world{clock, {100.0f, 100.0f}};
  FontLibrary fonts;
  CountingSprites sprites;
  SoftwareRenderer renderer{fonts, &sprites, 100, 100};
};

TEST_F(SoftwareRendererTest, BoxLandsWhereItsTransformPutsItWithYUp) {
  box("Box", {10, 0, 20, 30}, kRedColour);
  const PixelSurface& out = draw();
  EXPECT_EQ(count(out, kRed), 20 * 30);
  // Screen y 0 is the picture's bottom row.
  EXPECT_EQ(out.at(10, 99), kRed);
  // The far corner: x ends at 10 + 20 - 1 = 29, and 30 rows up from row 99 end at row 70.
  EXPECT_EQ(out.at(29, 70), kRed);
  EXPECT_EQ(out.at(29, 69), kBlack);
  EXPECT_EQ(out.at(9, 99), kBlack);
  EXPECT_EQ(out.at(30, 99), kBlack);
}

TEST_F(SoftwareRendererTest, ScreenUnitsScaleToThePictureSize) {
  renderer.resize(50, 200);  // half as wide, twice as high
  box("Box", {0, 0, 40, 40}, kRedColour);
  const PixelSurface& out = draw();
  // Each axis scales by itself: 40 units become 20 pixels across and 80 down.
  EXPECT_EQ(count(out, kRed), 20 * 80);
  EXPECT_EQ(out.at(19, 199), kRed);
  EXPECT_EQ(out.at(20, 199), kBlack);
}

TEST_F(SoftwareRendererTest, ChildrenDrawAboveParentsAndLaterSiblingsAboveEarlier) {
  GameObject& parent = box("Parent", {0, 0, 100, 100}, kRedColour);
  box("Under", {0, 0, 50, 50}, {0, 0, 1, 1}, &parent);
  box("Over", {25, 25, 50, 50}, kGreenColour, &parent);
  const PixelSurface& out = draw();
  // Row 70 is about 29 units up, inside both Under (0 to 50) and Over (25 to 75).
  EXPECT_EQ(out.at(30, 70), kGreen);                // overlap: the later sibling
  EXPECT_EQ(out.at(10, 90), packPixel(0, 0, 255));  // under only
  EXPECT_EQ(out.at(90, 10), kRed);                  // parent only
}

TEST_F(SoftwareRendererTest, InactiveObjectsAndDisabledGraphicsAreNotDrawn) {
  GameObject& hidden = box("Hidden", {0, 0, 50, 50}, kRedColour);
  box("Child", {0, 0, 10, 10}, kGreenColour, &hidden);
  hidden.setActive(false);
  box("Disabled", {50, 50, 50, 50}, kRedColour).getComponent<Image>()->setEnabled(false);
  // Child is active itself but goes with its hidden parent, so the whole picture stays black.
  EXPECT_EQ(count(draw(), kBlack), 100 * 100);
}

TEST_F(SoftwareRendererTest, RectMaskClipsItsSubtree) {
  GameObject& mask = world.createObject("Mask");
  // The mask has no image, so it clips without adding any colour of its own.
  mask.transform().anchorMin = mask.transform().anchorMax = mask.transform().pivot = {0, 0};
  mask.transform().sizeDelta = {50, 50};
  mask.addComponent<RectMask>();
  GameObject& inner = box("Wide", {0, 0, 100, 100}, kRedColour, &mask);
  box("Grandchild", {40, 40, 60, 60}, kGreenColour, &inner);
  const PixelSurface& out = draw();
  // Red and green together fill exactly the mask's 50 x 50 and nothing beyond it.
  EXPECT_EQ(count(out, kRed) + count(out, kGreen), 50 * 50);
  // The grandchild starts at 40 and is cut at 50, leaving 10 x 10; the mask reaches past its
  // direct child.
  EXPECT_EQ(count(out, kGreen), 10 * 10);
}

TEST_F(SoftwareRendererTest, CanvasGroupAlphaMultipliesDownTheTree) {
  // Outer's own colour is fully transparent, so only its group's alpha can affect the result.
  GameObject& outer = box("Outer", {0, 0, 100, 100}, {0, 0, 0, 0});
  outer.addComponent<CanvasGroup>().alpha = 0.5f;
  GameObject& inner = box("Inner", {0, 0, 100, 100}, {1, 1, 1, 1}, &outer);
  inner.addComponent<CanvasGroup>().alpha = 0.5f;
  const Pixel p = draw().at(50, 50);
  // 255 x 0.5 x 0.5 is 63.75; the margin of 1 allows for rounding.
  EXPECT_NEAR(redOf(p), 64, 1);  // white at a quarter over black
  // Zero at the top hides the subtree whatever the inner group's alpha is.
  outer.getComponent<CanvasGroup>()->alpha = 0.0f;
  EXPECT_EQ(draw().at(50, 50), kBlack);
}

TEST_F(SoftwareRendererTest, FillAmountCutsFromTheLeft) {
  box("Bar", {0, 0, 100, 10}, kRedColour).getComponent<Image>()->setFillAmount(0.25f);
  const PixelSurface& out = draw();
  EXPECT_EQ(count(out, kRed), 25 * 10);
  EXPECT_EQ(out.at(24, 95), kRed);
  EXPECT_EQ(out.at(25, 95), kBlack);
}

TEST_F(SoftwareRendererTest, RotationTurnsTheBoxAboutItsPivot) {
  GameObject& bar = box("Bar", {0, 0, 60, 10}, kRedColour);
  // With the pivot at the middle, the position below places the bar's centre, and the turn keeps
  // that centre at (50, 50).
  bar.transform().pivot = {0.5f, 0.5f};
  bar.transform().anchoredPosition = {50, 50};
  bar.transform().localEulerAngles = {0, 0, 90};
  const PixelSurface& out = draw();
  // Turned, the bar still covers 60 x 10 = 600 pixels; the margin of 30 allows for edge pixels.
  EXPECT_NEAR(count(out, kRed), 600, 30);
  EXPECT_EQ(out.at(50, 25), kRed);  // now tall
  EXPECT_EQ(out.at(25, 50), kBlack);
}

TEST_F(SoftwareRendererTest, SpritesAreDrawnForTheShownSizeAndKeptBetweenFrames) {
  GameObject& card = box("Card", {0, 0, 40, 20}, {1, 1, 1, 1});
  card.getComponent<Image>()->sprite = "half";
  // The sprite is 40 wide with its halves meeting at column 20, so columns 5 and 35 lie well
  // inside blue and white.
  const PixelSurface& out = draw();
  EXPECT_EQ(out.at(5, 95), packPixel(0, 0, 255));
  EXPECT_EQ(out.at(35, 95), packPixel(255, 255, 255));
  draw();
  // The second draw used the kept picture. Had this size never been asked for, the map lookup
  // would give 0.
  EXPECT_EQ(sprites.asked["40x20"], 1);
  card.transform().setLocalScale(2.0f);
  draw();
  // Doubling the scale changes the shown size, so the sprite is requested afresh at 80 x 40
  // instead of being stretched from the small one.
  EXPECT_EQ(sprites.asked["80x40"], 1);
}

TEST_F(SoftwareRendererTest, ASpriteOnAHalfPixelShowsEveryTexelOnce) {
  // The box spans 10.5 to 30.5. Pixel 10 has its centre at 10.5 and counts as inside, while pixel
  // 30 has its centre on the far edge and does not.
  box("Card", {10.5f, 0, 20, 10}, {1, 1, 1, 1}).getComponent<Image>()->sprite = "half";
  const PixelSurface& out = draw();
  // Pixels whose centres fall inside: 10 to 29, the first ten blue, the next ten white.
  EXPECT_EQ(out.at(9, 95), kBlack);
  EXPECT_EQ(out.at(10, 95), packPixel(0, 0, 255));
  EXPECT_EQ(out.at(19, 95), packPixel(0, 0, 255));
  EXPECT_EQ(out.at(20, 95), packPixel(255, 255, 255));
  EXPECT_EQ(out.at(29, 95), packPixel(255, 255, 255));
  EXPECT_EQ(out.at(30, 95), kBlack);
}

TEST_F(SoftwareRendererTest, SpriteIsTintedByTheImageColour) {
  GameObject& card = box("Card", {0, 0, 40, 20}, {1, 0, 0, 1});
  card.getComponent<Image>()->sprite = "half";
  const PixelSurface& out = draw();
  EXPECT_EQ(out.at(35, 95), kRed);               // white tinted red
  EXPECT_EQ(out.at(5, 95), packPixel(0, 0, 0));  // blue tinted red is black
}

TEST_F(SoftwareRendererTest, UnknownSpriteIsAPlainBoxInTheColour) {
  box("Box", {0, 0, 10, 10}, kGreenColour).getComponent<Image>()->sprite = "no_such_picture";
  EXPECT_EQ(count(draw(), kGreen), 100);
}

// Text: what is inked, where.
struct InkBox {
  // The bounds start inside out, so the first inked pixel sets all four; x1 still at -1 means
  // nothing was inked.
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  [[nodiscard]] bool any() const { return x1 >= 0; }
  [[nodiscard]] int width() const { return x1 - x0 + 1; }
  [[nodiscard]] int height() const { return y1 - y0 + 1; }
};
// Any pixel that is not pure black counts, so faint smoothed edges of letters widen the box too.
InkBox inkOf(const PixelSurface& surface) {
  InkBox box;
  for (int y = 0; y < surface.height(); ++y) {
    for (int x = 0; x < surface.width(); ++x) {
      if (surface.at(x, y) != kBlack) {
        box.x0 = std::min(box.x0, x);
        box.x1 = std::max(box.x1, x);
        box.y0 = std::min(box.y0, y);
        box.y1 = std::max(box.y1, y);
      }
    }
  }
  return box;
}

// Adds labels to the renderer fixture; nothing else is drawn, so all ink comes from the text under
// test.
class TextRenderTest : public SoftwareRendererTest {
 protected:
  // The label's box fills the whole screen, so alignment and wrapping are measured against the
  // picture's own edges.
  Text& label(const std::string& content, Text::Align align = Text::Align::Left) {
    GameObject& object = world.createObject("Label");
    object.transform().sizeDelta = {100, 100};
    object.transform().anchoredPosition = {0, 0};
    auto& text = object.addComponent<Text>(content);
    text.fontSize = 12;
    text.alignment = align;
    return text;
  }
};

TEST_F(TextRenderTest, AlignmentPlacesTheLine) {
  Text& text = label("ABC");
  const InkBox left = inkOf(draw());
  text.alignment = Text::Align::Center;
  const InkBox centre = inkOf(draw());
  text.alignment = Text::Align::Right;
  const InkBox right = inkOf(draw());
  // Without ink the bounds are only their starting values, so the comparisons below would mean
  // nothing.
  ASSERT_TRUE(left.any());
  // The slack of a few pixels at either side leaves room for the blank margin letters carry.
  EXPECT_LE(left.x0, 2);
  EXPECT_GE(right.x1, 96);
  EXPECT_NEAR((centre.x0 + centre.x1) / 2.0, 50.0, 3.0);
  EXPECT_NEAR((left.y0 + left.y1) / 2.0, 50.0, 5.0);  // the block is centred vertically
}

TEST_F(TextRenderTest, BoldRunsAreWiderThanRegularOnes) {
  Text& text = label("mmmm");
  const InkBox regular = inkOf(draw());
  // The same letters again, so the extra width comes from the bold run; four wide letters add up
  // the difference per letter.
  text.text = "<b>mmmm</b>";
  const InkBox bold = inkOf(draw());
  EXPECT_GT(bold.width(), regular.width());
}

TEST_F(TextRenderTest, WordsWrapToTheBoxAndNewlinesBreak) {
  Text& text = label("one two");
  const InkBox oneLine = inkOf(draw());
  text.text = "one\ntwo";
  const InkBox twoLines = inkOf(draw());
  // At font size 12 a second line must add well over 8 pixels of height.
  EXPECT_GT(twoLines.height(), oneLine.height() + 8);
  text.text = "wrapping words that cannot fit on one line";
  const InkBox wrapped = inkOf(draw());
  EXPECT_LE(wrapped.x1, 100);
  // Taller than three single lines, so the sentence really was broken up and not just cut off at
  // the edge.
  EXPECT_GT(wrapped.height(), 3 * oneLine.height());
}

TEST_F(TextRenderTest, TextScalesWithItsObject) {
  Text& text = label("Hi", Text::Align::Center);
  const InkBox plain = inkOf(draw());
  // The font size stays 12; only the object's scale doubles the letters, give or take 3 pixels for
  // rounding.
  text.gameObject().transform().setLocalScale(2.0f);
  const InkBox doubled = inkOf(draw());
  EXPECT_NEAR(doubled.height(), plain.height() * 2, 3);
}

TEST(FontLibraryTest, MissingFontsStopStartUpNamingTheFile) {
  try {
    FontLibrary missing("/nonexistent/fonts");
    ADD_FAILURE() << "opened fonts from a missing folder";
  } catch (const std::runtime_error& e) {
    // The message must hold the full path of the font file, not just the folder that was given.
    EXPECT_NE(std::string(e.what()).find("/nonexistent/fonts/DejaVuSans.ttf"), std::string::npos) << e.what();
  }
  FontLibrary fonts;  // the library still starts after a failed one
  EXPECT_GT(fonts.measure("Rummy", 20, false), 0);
  EXPECT_GT(fonts.measure("Rummy", 20, true), fonts.measure("Rummy", 20, false));
}

}  // namespace
}  // namespace tp::engine
