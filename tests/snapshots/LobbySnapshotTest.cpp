// The portrait screens drawn offscreen with our art and compared with their stored pictures:
// sign-in, the lobby's home and a room list.

#include "art/GameArt.hpp"
#include "engine/render/FontLibrary.hpp"
#include "engine/render/SoftwareRenderer.hpp"
#include "tests/lobby/MainSceneTestFixture.hpp"
#include "tests/snapshots/Snapshot.hpp"

#include <gtest/gtest.h>

namespace Velmora::test {
namespace {

// The pictures are the phone layout at half size, as the window shows it by default.
struct OffscreenRender {
  tp::engine::FontLibrary fonts;
  tp::art::GameArt art{fonts};
  tp::engine::SoftwareRenderer renderer{fonts, &art, 540, 960};

  const tp::engine::PixelSurface& of(tp::engine::World& world) {
    renderer.render(world);
    return renderer.surface();
  }
};

class LoginSnapshotTest : public LobbyTest {
 protected:
  OffscreenRender render;
};

TEST_F(LoginSnapshotTest, SignIn) {
  server.on("GET", kUserDetailsPath).never();
  startPastVersionCheck();
  ASSERT_EQ(activeScreen(), "LoginScene");
  tester->advance(1.0);
  EXPECT_TRUE(tp::test::matchesSnapshot(render.of(tester->world()), "login"));
}

class LobbySnapshotTest : public MainSceneTest {
 protected:
  OffscreenRender render;
};

TEST_F(LobbySnapshotTest, LobbyHome) {
  openLobby();
  tester->advance(1.0);
  EXPECT_TRUE(tp::test::matchesSnapshot(render.of(tester->world()), "lobby"));
}

TEST_F(LobbySnapshotTest, RoomList) {
  openLobby();
  ASSERT_TRUE(tester->tap(std::string(kHomeRows) + "/Category_1/GameBox_Parent/Game_points_rummy"));
  tester->advance(1.0);
  ASSERT_TRUE(panelActive("Rooms"));
  EXPECT_TRUE(tp::test::matchesSnapshot(render.of(tester->world()), "room_list"));
}

}  // namespace
}  // namespace Velmora::test
