/*
 * Checks how anchors, pivot, size, scale, rotation and parents combine into screen positions and
 * hit tests, and how objects are found by path and reordered among siblings. The world measures
 * 1000 by 2000, which puts a default root object at (500, 1000). No frames are run: geometry is
 * read straight after a field changes, so it has to be current at once.
 */
#include "engine/core/VirtualClock.hpp"
#include "engine/scene/World.hpp"

#include <gtest/gtest.h>

namespace tp::engine {
namespace {

struct TransformFixture : ::testing::Test {
  VirtualClock clock;
  World world{clock, Vec2{1000.0f, 2000.0f}};
};

void expectNear(Vec2 actual, Vec2 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3f);
  EXPECT_NEAR(actual.y, expected.y, 1e-3f);
}

TEST_F(TransformFixture, AnchorsAndPivotPlaceTheRectangle) {
  GameObject& canvas = world.createObject("Canvas");
  canvas.transform().stretchToParent();
  expectNear(canvas.transform().position(), {500.0f, 1000.0f});
  expectNear(canvas.transform().size(), {1000.0f, 2000.0f});

  GameObject& bar = canvas.addChild("TopBar");  // stretched across the top, 200 high
  bar.transform().anchorMin = {0.0f, 1.0f};
  bar.transform().anchorMax = {1.0f, 1.0f};
  bar.transform().pivot = {0.5f, 1.0f};
  // The size adds to the span between the anchors: 1000 - 100 gives a width of 900, and 0 + 200 a
  // height of 200.
  bar.transform().sizeDelta = {-100.0f, 200.0f};
  expectNear(bar.transform().size(), {900.0f, 200.0f});
  // The pivot, top centre, lies at (500, 2000), so the box starts at 500 - 450 = 50 and 2000 - 200
  // = 1800, with y growing upwards.
  const Rect box = bar.transform().worldRect();
  EXPECT_NEAR(box.x, 50.0f, 1e-3f);
  EXPECT_NEAR(box.y, 1800.0f, 1e-3f);
  EXPECT_TRUE(bar.transform().containsScreenPoint({60.0f, 1900.0f}));
  EXPECT_FALSE(bar.transform().containsScreenPoint({40.0f, 1900.0f}));
}

TEST_F(TransformFixture, ScaleRotationAndFlipChangeWhatIsHit) {
  GameObject& card = world.createObject("Card");  // 100 x 100 around (500, 1000)
  // Doubling the half width of 50 makes the card reach x = 600; unscaled it would end at 550 and
  // miss 590.
  card.transform().setLocalScale(2.0f);
  EXPECT_TRUE(card.transform().containsScreenPoint({590.0f, 1000.0f}));
  card.transform().setLocalScale(1.0f);
  // The half diagonal is 50 times the square root of 2, about 70.7, so the corner reaches x =
  // 570.7.
  card.transform().localEulerAngles.z = 45.0f;
  EXPECT_TRUE(card.transform().containsScreenPoint({565.0f, 1000.0f}));  // corner now points right
  card.transform().localEulerAngles = {0.0f, 90.0f, 0.0f};               // edge-on
  EXPECT_FALSE(card.transform().containsScreenPoint({500.0f, 1000.0f}));
}

TEST_F(TransformFixture, ReparentKeepsScreenPositionUnlessAskedNot) {
  GameObject& row = world.createObject("Row");
  row.transform().anchoredPosition = {-300.0f, 0.0f};
  row.transform().setLocalScale(0.5f);
  GameObject& card = row.addChild("Card");
  card.transform().anchoredPosition = {100.0f, 40.0f};
  const Vec2 before = card.transform().position();
  // Row sits at (200, 1000), and its scale halves the card's offset of (100, 40) to (50, 20).
  expectNear(before, {250.0f, 1020.0f});
  GameObject& canvas = world.createObject("Canvas");
  ASSERT_TRUE(card.setParent(&canvas));
  expectNear(card.transform().position(), before);
  card.setParent(&row, false);
  expectNear(card.transform().localPosition(), card.transform().anchoredPosition);
  EXPECT_FALSE(row.setParent(&card));  // not under its own child
}

TEST_F(TransformFixture, FindBySiblingOrderAndPath) {
  GameObject& canvas = world.createObject("Canvas");
  GameObject& a = canvas.addChild("A");
  GameObject& b = canvas.addChild("B");
  a.addChild("OkButton").setActive(false);
  EXPECT_NE(world.find("Canvas/A/OkButton"), nullptr);  // inactive objects are found
  EXPECT_EQ(world.find("Canvas/B/OkButton"), nullptr);
  EXPECT_EQ(world.find("Nope/A"), nullptr);
  EXPECT_EQ(world.find("Canvas/A/OkButton")->path(), "Canvas/A/OkButton");
  b.setAsFirstSibling();
  EXPECT_EQ(&canvas.child(0), &b);
  EXPECT_EQ(a.siblingIndex(), 1u);
  // An index past the end is clamped, so B becomes the last of two children.
  b.setSiblingIndex(99);
  EXPECT_EQ(&canvas.child(1), &b);
}

}  // namespace
}  // namespace tp::engine
