// The table screen drawn offscreen with our art (landscape, at half size) and compared with its
// stored pictures: mid-deal on the local player's turn, and the deal's result.

#include "art/GameArt.hpp"
#include "engine/render/FontLibrary.hpp"
#include "engine/render/SoftwareRenderer.hpp"
#include "rummy/net/UpdateResult.hpp"
#include "tests/rummy/table/TableScreenFixture.hpp"
#include "tests/snapshots/Snapshot.hpp"

#include <gtest/gtest.h>

namespace Velmora::Rummy::test {
namespace {

class TableSnapshotTest : public TableScreenTest {
 protected:
  const tp::engine::PixelSurface& render() {
    renderer.render(tester.world());
    return renderer.surface();
  }

  tp::engine::FontLibrary fonts;
  tp::art::GameArt art{fonts};
  tp::engine::SoftwareRenderer renderer{fonts, &art, 960, 540};
};

TEST_F(TableSnapshotTest, MidDealOnThePlayersTurn) {
  deal();
  clock("clock", "me", 25);
  tester.advance(0.5);
  EXPECT_TRUE(tp::test::matchesSnapshot(render(), "table_mid_deal"));
}

TEST_F(TableSnapshotTest, ResultOfTheDeal) {
  const TableInfo info = deal();
  UpdateResult result;
  result.isGameOver = true;
  result.roundIndex = 1;
  result.jokerCards = info.jokerCards;
  result.players = info.players;
  result.players[0].playerResult = "Winner";
  result.players[0].points = 0;
  result.players[1].playerResult = "Lost";
  result.players[1].points = 34;
  result.players[2].playerResult = "Lost";
  result.players[2].points = 52;
  feed("update_result", result);
  tester.advance(1.0);
  EXPECT_TRUE(tp::test::matchesSnapshot(render(), "table_result"));
}

}  // namespace
}  // namespace Velmora::Rummy::test
