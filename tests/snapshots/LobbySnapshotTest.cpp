// The portrait screens drawn offscreen with our art and compared with their stored pictures:
// sign-in, the lobby's home and a room list.

#include "art/GameArt.hpp"
#include "engine/render/FontLibrary.hpp"
#include "engine/render/SoftwareRenderer.hpp"
#include "tests/lobby/MainSceneTestFixture.hpp"
#include "tests/snapshots/Snapshot.hpp"

#include <gtest/gtest.h>

#include <algorithm>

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

// What a player types shows light on the field's dark face, clear of its left border: the
// rendered field holds bright glyph pixels, and none in the strip just inside the border.
TEST_F(LoginSnapshotTest, TypedTextReadsInsideItsField) {
  server.on("GET", kUserDetailsPath).never();
  startPastVersionCheck();
  ASSERT_EQ(activeScreen(), "LoginScene");
  tester->type("Canvas/LoginPanel/PhoneInput", "98765");
  tester->advance(1.0);
  const tp::engine::PixelSurface& picture = render.of(tester->world());
  for (const char* field : {"Canvas/LoginPanel/CountryCodeInput", "Canvas/LoginPanel/PhoneInput"}) {
    SCOPED_TRACE(field);
    const tp::engine::Rect box = tester->object(field).transform().worldRect();
    const float scale = static_cast<float>(picture.width()) / tester->world().screenSize().x;
    const int left = static_cast<int>(box.x * scale) + 3;
    const int right = static_cast<int>((box.x + box.width) * scale) - 3;
    const int top = static_cast<int>((tester->world().screenSize().y - box.y - box.height) * scale) + 3;
    const int bottom = static_cast<int>((tester->world().screenSize().y - box.y) * scale) - 3;
    int bright = 0;
    int leftmostBright = right;
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) {
        const tp::engine::Pixel p = picture.at(x, y);
        if (std::min({tp::engine::redOf(p), tp::engine::greenOf(p), tp::engine::blueOf(p)}) < 200) continue;
        ++bright;
        leftmostBright = std::min(leftmostBright, x);
      }
    }
    EXPECT_GT(bright, 20) << "no light text in the field";
    EXPECT_GE(leftmostBright - left, 6) << "the text touches the field's left border";
  }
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
