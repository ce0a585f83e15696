/*
 * Checks layout arithmetic and scrolling on a 1000 by 1000 screen. Objects are built under a
 * stretched canvas, laid out either by an explicit rebuild or by running a frame, and then
 * measured through their sizes and world rectangles. World y grows upwards, so the first row of a
 * column has the highest y. The scroll test goes on to drive the result with pointer drags and
 * taps.
 */
#include "engine/testing/ScreenTester.hpp"
#include "engine/ui/HorizontalLayout.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/LayoutRebuilder.hpp"
#include "engine/ui/RectMask.hpp"
#include "engine/ui/ScrollList.hpp"
#include "engine/ui/VerticalLayout.hpp"

#include <gtest/gtest.h>

namespace tp::engine {
namespace {

struct LayoutFixture : ::testing::Test {
  ScreenTester tester{Vec2{1000.0f, 1000.0f}};
  GameObject& canvas = tester.world().createObject("Canvas");
  void SetUp() override { canvas.transform().stretchToParent(); }
};

TEST_F(LayoutFixture, VerticalLayoutStacksActiveChildrenWithSpacingAndFitsContent) {
  GameObject& list = canvas.addChild("List");
  list.transform().sizeDelta = {400.0f, 0.0f};
  auto& layout = list.addComponent<VerticalLayout>();
  layout.spacing = 10.0f;
  // The sides come first, then top and bottom: the checks below find 5 at the left, 20 above the
  // first row and 30 under the last.
  layout.padding = Padding{5.0f, 5.0f, 20.0f, 30.0f};
  layout.controlCrossSize = true;
  layout.fitContent = true;
  for (int i = 0; i < 4; ++i) list.addChild("Row" + std::to_string(i)).transform().sizeDelta = {50.0f, 100.0f};
  // An inactive row takes neither height nor spacing: three rows and two gaps give 20 + 300 + 20 +
  // 30 = 370.
  list.find("Row2")->setActive(false);
  LayoutRebuilder::rebuild(list);
  EXPECT_FLOAT_EQ(list.transform().size().y, 20.0f + 3 * 100.0f + 2 * 10.0f + 30.0f);
  const Rect top = list.find("Row0")->transform().worldRect();
  const Rect third = list.find("Row3")->transform().worldRect();
  // controlCrossSize replaces the row's own width of 50 with the list's 400 less 5 on either side.
  EXPECT_FLOAT_EQ(top.width, 390.0f);
  EXPECT_FLOAT_EQ(list.transform().worldRect().max().y - top.max().y, 20.0f);
  EXPECT_FLOAT_EQ(top.y - third.max().y, 100.0f + 2 * 10.0f);  // Row1 between them
  EXPECT_FLOAT_EQ(third.x, list.transform().worldRect().x + 5.0f);
}

TEST_F(LayoutFixture, NestedLayoutsSettleInOneFrame) {
  GameObject& column = canvas.addChild("Column");
  column.addComponent<VerticalLayout>().fitContent = true;
  for (int r = 0; r < 2; ++r) {
    GameObject& row = column.addChild("Row" + std::to_string(r));
    row.transform().sizeDelta = {0.0f, 40.0f};
    auto& across = row.addComponent<HorizontalLayout>();
    across.fitContent = true;
    across.spacing = 5.0f;
    for (int c = 0; c < 3; ++c) row.addChild("Cell" + std::to_string(c)).transform().sizeDelta = {20.0f, 40.0f};
  }
  // The column's height depends on rows that are themselves laid out, and a single frame must
  // settle both levels.
  tester.frames(1);
  // Three cells of 20 and two gaps of 5 make 70. The column sets no spacing, so its two rows of 40
  // make 80.
  EXPECT_FLOAT_EQ(column.find("Row0")->transform().size().x, 70.0f);
  EXPECT_FLOAT_EQ(column.transform().size().y, 80.0f);
  const Rect c0 = column.find("Row1/Cell0")->transform().worldRect();
  const Rect c2 = column.find("Row1/Cell2")->transform().worldRect();
  // Two steps of cell plus gap: 2 * (20 + 5).
  EXPECT_FLOAT_EQ(c2.x - c0.x, 50.0f);
}

TEST_F(LayoutFixture, ScrollListDragMovesContentWithinItsExtentAndMaskClipsTaps) {
  GameObject& view = canvas.addChild("Scroll");
  view.transform().sizeDelta = {400.0f, 300.0f};  // y from 350 to 650
  view.addComponent<Image>();
  view.addComponent<RectMask>();
  auto& scroll = view.addComponent<ScrollList>();
  GameObject& content = view.addChild("Content");
  // Anchored along the top edge with the pivot there too, the content grows downwards as it is
  // fitted, and anchoredPosition.y equals the distance scrolled.
  content.transform().anchorMin = {0.0f, 1.0f};
  content.transform().anchorMax = {1.0f, 1.0f};
  content.transform().pivot = {0.5f, 1.0f};
  content.transform().sizeDelta = {0.0f, 0.0f};
  auto& layout = content.addComponent<VerticalLayout>();
  layout.fitContent = true;
  layout.controlCrossSize = true;
  for (int i = 0; i < 10; ++i) content.addChild("Item" + std::to_string(i)).addComponent<Image>();
  scroll.content = &content;
  LayoutRebuilder::rebuild(content);  // 1000 high: 700 to scroll
  std::vector<Vec2> positions;
  scroll.onValueChanged.add([&](Vec2 at) { positions.push_back(at); });

  // Item5 starts 500 below the content's top at 650, so it spans y 50 to 150, under the viewport's
  // lower edge at 350.
  EXPECT_FALSE(tester.tap("Canvas/Scroll/Content/Item5"));       // below the viewport: clipped
  tester.pointer().drag({500.0f, 400.0f}, {500.0f, 600.0f}, 4);  // push up by 200
  EXPECT_FLOAT_EQ(content.transform().anchoredPosition.y, 200.0f);
  // The normalised position is 1 at the top and 0 at the bottom, so 200 of 700 scrolled gives
  // about 0.714.
  EXPECT_NEAR(scroll.normalizedPosition().y, 1.0f - 200.0f / 700.0f, 1e-5f);
  tester.pointer().drag({500.0f, 400.0f}, {500.0f, 1400.0f}, 4);  // far past the end
  // The drag of 1000 would lead from 200 to 1200; the offset stops at 700, the content's 1000 less
  // the viewport's 300.
  EXPECT_FLOAT_EQ(content.transform().anchoredPosition.y, 700.0f);
  EXPECT_FLOAT_EQ(positions.back().y, 0.0f);
  // Scrolled by 700, the last item spans y 350 to 450 and can be tapped.
  EXPECT_TRUE(tester.tap("Canvas/Scroll/Content/Item9"));
  scroll.scrollToTop();
  EXPECT_FLOAT_EQ(content.transform().anchoredPosition.y, 0.0f);
}

}  // namespace
}  // namespace tp::engine
