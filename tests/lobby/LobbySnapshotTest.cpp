// The sign-in screen and the lobby's home drawn offscreen with our art and compared with their
// stored pictures (tests/snapshots/images), so a layout change shows up as a picture to review.

#include "tests/lobby/MainSceneTestFixture.hpp"
#include "tests/snapshots/Snapshot.hpp"

#include "art/GameArt.hpp"
#include "engine/render/FontLibrary.hpp"
#include "engine/render/SoftwareRenderer.hpp"

namespace Velmora::test {
namespace {

class LobbySnapshotTest : public MainSceneTest {
 protected:
  LobbySnapshotTest() {
    for (GameData& game : config.games) game.squareIcon = game.roundIcon = "icon";
  }
  const tp::engine::PixelSurface& render() {
    renderer.render(tester->world());
    return renderer.surface();
  }

  tp::engine::FontLibrary fonts;
  tp::art::GameArt art{fonts};
  tp::engine::SoftwareRenderer renderer{fonts, &art, 540, 960};
};

TEST_F(LobbySnapshotTest, LobbyHome) {
  openLobby();
  tester->frames(3);  // laid out
  EXPECT_TRUE(tp::test::matchesSnapshot(render(), "lobby_home"));
}

TEST_F(LobbySnapshotTest, PointsRoomList) {
  openLobby();
  ASSERT_TRUE(tester->tap(std::string(kHomeRows) + "/Category_1/GameBox_Parent/Game_points_rummy"));
  tester->frames(5);
  ASSERT_TRUE(panelActive("Rooms"));
  EXPECT_TRUE(tp::test::matchesSnapshot(render(), "lobby_rooms"));
}

TEST_F(LobbySnapshotTest, SignIn) {
  openLobby();
  tester->loadScreen("LoginScene");
  tester->frames(3);
  EXPECT_TRUE(tp::test::matchesSnapshot(render(), "login"));
}

}  // namespace
}  // namespace Velmora::test
