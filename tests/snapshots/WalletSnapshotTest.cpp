// The wallet panel drawn offscreen with our art and compared with its stored picture.

#include "art/GameArt.hpp"
#include "engine/render/FontLibrary.hpp"
#include "engine/render/SoftwareRenderer.hpp"
#include "tests/snapshots/Snapshot.hpp"
#include "tests/wallet/WalletTestFixture.hpp"

#include <gtest/gtest.h>

namespace Velmora::test {
namespace {

class WalletSnapshotTest : public WalletTest {
 protected:
  tp::engine::FontLibrary fonts;
  tp::art::GameArt art{fonts};
  tp::engine::SoftwareRenderer renderer{fonts, &art, 540, 960};  // the phone layout at half size
};

TEST_F(WalletSnapshotTest, Wallet) {
  server.on("GET", kUserDetailsPath).reply(200, userDetails(1200.5, 300, 25));
  switches.LoadWallet();
  ASSERT_TRUE(answered(1));
  tester->advance(1.0);
  renderer.render(tester->world());
  EXPECT_TRUE(tp::test::matchesSnapshot(renderer.surface(), "wallet"));
}

}  // namespace
}  // namespace Velmora::test
