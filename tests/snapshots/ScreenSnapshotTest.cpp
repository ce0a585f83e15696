// Screens drawn offscreen by the software renderer with our art, compared with their stored
// pictures (tests/snapshots/images). The pictures are 540 x 960: the phone layout at half
// size, as the desktop window shows it by default.

#include "art/GameArt.hpp"
#include "engine/render/FontLibrary.hpp"
#include "engine/render/SoftwareRenderer.hpp"
#include "engine/ui/CanvasGroup.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"
#include "tests/app/AppTestFixture.hpp"
#include "tests/snapshots/Snapshot.hpp"

#include <gtest/gtest.h>

namespace Velmora::test {
namespace {

constexpr int kWidth = 540;
constexpr int kHeight = 960;

class ScreenSnapshotTest : public AppTest {
 protected:
  const tp::engine::PixelSurface& render() {
    renderer.render(tester->world());
    return renderer.surface();
  }
  // The start-up check failing: the error, then the Retry / Quit dialog over it.
  void failTheStartupCheck() {
    server.on("GET", kLatestVersionPath).reply(503, "");
    start();
    ASSERT_TRUE(awaitAnswers(1));
    tester->advance(1.0);  // dialogs have finished opening
    ASSERT_EQ(dialogs().size(), 2u);
  }

  tp::engine::FontLibrary fonts;
  tp::art::GameArt art{fonts};
  tp::engine::SoftwareRenderer renderer{fonts, &art, kWidth, kHeight};
};

TEST_F(ScreenSnapshotTest, StartupCheckFailed) {
  failTheStartupCheck();
  EXPECT_TRUE(tp::test::matchesSnapshot(render(), "startup_check_failed"));
}

TEST_F(ScreenSnapshotTest, AWidgetMovedByAFewUnitsFailsTheComparison) {
  if (tp::test::updatingSnapshots()) GTEST_SKIP() << "pictures are being stored, not compared";
  failTheStartupCheck();
  tp::engine::GameObject* quit = dialogs().back()->find("Box/NoBtn");
  ASSERT_NE(quit, nullptr);
  quit->transform().anchoredPosition.x += 24.0f;  // 12 pixels in the picture
  const auto moved = tp::test::matchesSnapshot(render(), "startup_check_failed");
  EXPECT_FALSE(moved);
  quit->transform().anchoredPosition.x -= 24.0f;
  EXPECT_TRUE(tp::test::matchesSnapshot(render(), "startup_check_failed"));
}

// The art on a table: felt, a fanned hand of every suit with the printed joker and the joker
// mark, the closed and open piles, chips, seats with avatars and a toast with a bold run.
// The table screen itself is built elsewhere; this keeps the pictures it uses from drifting.
void buildArtTable(tp::engine::World& world) {
  using tp::engine::GameObject;
  using tp::engine::Image;
  auto place = [&](GameObject& parent, const char* name, const char* sprite, tp::engine::Vec2 at,
                   tp::engine::Vec2 size) -> GameObject& {
    GameObject& object = parent.addChild(name);
    object.transform().anchoredPosition = at;
    object.transform().sizeDelta = size;
    object.addComponent<Image>(sprite);
    return object;
  };
  GameObject& canvas = world.createObject("Canvas");
  canvas.transform().stretchToParent();
  canvas.addComponent<Image>("felt");
  const char* hand[] = {"AH", "2H", "3H", "TD", "JD", "QD", "5C", "5S", "5H", "KS", "9C", "JJ", "7D"};
  for (int i = 0; i < 13; ++i) {
    GameObject& card =
        place(canvas, hand[i], hand[i], {-420.0f + i * 70.0f, -620.0f + std::abs(i - 6) * 6.0f}, {150, 210});
    card.transform().localEulerAngles = {0, 0, (6 - i) * 3.0f};
  }
  place(canvas, "Mark", "joker_mark", {-420.0f + 11 * 70.0f - 40.0f, -545.0f}, {44, 44});
  place(canvas, "Closed", "card_back", {-110, 0}, {150, 210});
  place(canvas, "Open", "QS", {110, 0}, {150, 210});
  for (int i = 0; i < 5; ++i) place(canvas, "Chip", "chip", {-60.0f + i * 30.0f, 220.0f + i * 4.0f}, {80, 80});
  const tp::engine::Vec2 seats[] = {{-380, 560}, {0, 760}, {380, 560}, {-380, 220}, {380, 220}};
  for (int i = 0; i < 5; ++i) {
    GameObject& seat = place(canvas, "Seat", ("avatar_" + std::to_string(i)).c_str(), seats[i], {150, 150});
    GameObject& name = seat.addChild("Name");
    name.transform().anchoredPosition = {0, -105};
    name.transform().sizeDelta = {260, 50};
    auto& label = name.addComponent<tp::engine::Text>("Player " + std::to_string(i + 1));
    label.alignment = tp::engine::Text::Align::Center;
    label.fontSize = 30;
  }
  GameObject& toast = place(canvas, "Toast", "toast_bg", {0, -300}, {760, 100});
  auto& text = toast.addChild("Text").addComponent<tp::engine::Text>("Your turn: <b>pick a card</b>");
  text.gameObject().transform().sizeDelta = {700, 90};
  text.alignment = tp::engine::Text::Align::Center;
  text.fontSize = 36;
  GameObject& drop = place(canvas, "Drop", "button_red", {-300, -850}, {280, 100});
  drop.addComponent<tp::engine::CanvasGroup>().alpha = 0.6f;  // not the player's turn to drop
  auto& dropLabel = drop.addChild("Text").addComponent<tp::engine::Text>("<b>Drop</b>");
  dropLabel.gameObject().transform().sizeDelta = {280, 100};
  dropLabel.alignment = tp::engine::Text::Align::Center;
  dropLabel.fontSize = 40;
  place(canvas, "Declare", "button_green", {300, -850}, {280, 100});
}

TEST_F(ScreenSnapshotTest, TableArt) {
  tester->registerScreen("ArtTable", buildArtTable);
  tester->loadScreen("ArtTable");
  EXPECT_TRUE(tp::test::matchesSnapshot(render(), "table_art"));
}

}  // namespace
}  // namespace Velmora::test
