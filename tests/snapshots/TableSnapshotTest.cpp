// The table screen drawn offscreen with our art (landscape, at half size) and compared with its
// stored pictures: mid-deal on the local player's turn, and the deal's result.

#include "art/GameArt.hpp"
#include "engine/render/FontLibrary.hpp"
#include "engine/render/SoftwareRenderer.hpp"
#include "rummy/net/MadePlay.hpp"
#include "rummy/net/UpdateResult.hpp"
#include "tests/rummy/table/TableScreenFixture.hpp"
#include "tests/snapshots/Snapshot.hpp"

#include "engine/ui/Button.hpp"
#include "engine/ui/Text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace Velmora::Rummy::test {
namespace {

class TableSnapshotTest : public TableScreenTest {
 protected:
  // Draws the world as it stands now, so a test must feed its messages and advance the frames
  // before calling this.
  const tp::engine::PixelSurface& render() {
    renderer.render(tester.world());
    return renderer.surface();
  }

  // The order of these members matters: art and renderer are built from fonts, and renderer also
  // keeps to art, so fonts has to be constructed first and destroyed last. The tests below also
  // measure text with fonts, so widths come from the same library the renderer was given.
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
  // The deal's own players and jokers are reused, so the result speaks of the same seats the table
  // already shows. Indexes 0 to 2 are written below, which needs a deal of at least three players.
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

// What the table shows on a turn stands clear of the rest: the turn's text and clock, the pot,
// the cards in the middle and every seat's name and points.
TEST_F(TableSnapshotTest, TurnTextClockPotCardsAndSeatLabelsDoNotOverlap) {
  deal();
  clock("clock", "me", 25);
  tester.advance(0.5);
  std::vector<std::string> parts = {"Canvas/Table/Deck",       "Canvas/Table/OpenPile",  "Canvas/Table/JokerCard",
                                    "Canvas/Table/FinishSlot", "Canvas/Table/Pot",       "Canvas/Table/ClockText",
                                    "Canvas/Table/TurnText",   "Canvas/Table/RoomLabel", "Canvas/Table/BalanceText"};
  // Names are built for six seats, 0 to 5, whether or not a player sits there; with the nine fixed
  // parts that makes 21 candidates.
  for (int seat = 0; seat < 6; ++seat) {
    parts.push_back("Canvas/Table/PlayerBox" + std::to_string(seat) + "/Name");
    parts.push_back("Canvas/Table/PlayerBox" + std::to_string(seat) + "/Points");
  }
  // Hidden parts go before the boxes are taken, so that parts[i] and boxes[i] keep naming the same
  // object in the failure message.
  std::erase_if(parts, [this](const std::string& part) { return !tester.object(part).activeInHierarchy(); });
  // Guards against a pass on a nearly empty table: with too few parts showing, the pair check
  // would have little to compare.
  EXPECT_GE(parts.size(), 12u);
  std::vector<tp::engine::Rect> boxes;
  for (const std::string& part : parts) boxes.push_back(tester.object(part).transform().worldRect());
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    // Starting at i + 1 compares each pair once and no box with itself; 12 boxes give 66 pairs.
    for (std::size_t j = i + 1; j < boxes.size(); ++j) {
      const tp::engine::Rect& a = boxes[i];
      const tp::engine::Rect& b = boxes[j];
      // Two boxes are apart when one ends before the other begins on either axis. Touching edges
      // count as apart: a box from 100 to 150 and another starting at 150 pass.
      const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y;
      EXPECT_TRUE(apart) << parts[i] << " overlaps " << parts[j];
    }
  }
}

// A full hand of fourteen cards in five groups (one of a single card) keeps clear of the
// player's own seat, and every group's label stays on one line.
TEST_F(TableSnapshotTest, AFourteenCardHandClearsTheSeatAndItsLabelsFit) {
  deal();
  clock("clock", "me", 25);
  // The tap asks for a card from the closed pile; the fed draw_card message then plays the
  // server's answer, which brings the fourteenth card.
  ASSERT_TRUE(tester.tap("Canvas/Table/Deck"));
  MadePlay drawn;  // the drawn card joins the hand as a group of its own
  drawn.playerId = "me";
  drawn.CardFromDeck = "KD";
  drawn.isDrawFromDeck = true;
  drawn.droppedCards = {"3S"};
  feed("draw_card", drawn);
  tester.advance(1.0);
  // Pixels of the picture per unit of the layout. On a 1920-unit-wide screen this is 0.5, so a
  // 200-unit box takes 100 pixels.
  const float scale = 960.0f / tester.world().screenSize().x;
  // Taken once, after the frames have run, and compared below with each visible card, so nothing
  // may advance between here and the loop.
  std::vector<tp::engine::Rect> seat;
  for (const char* part : {"Profile", "Name", "Points"})
    seat.push_back(tester.object(std::string("Canvas/Table/PlayerBox0/") + part).transform().worldRect());
  tp::engine::GameObject& hand = tester.object("Canvas/Table/Hand");
  int cards = 0;
  int groups = 0;
  for (std::size_t g = 0; g < hand.childCount(); ++g) {
    tp::engine::GameObject& group = hand.child(g);
    // An object waiting to be destroyed can still be among the children, so it is passed over
    // along with hidden groups; counting it would inflate the totals.
    if (!group.activeInHierarchy() || group.destroyPending()) continue;
    ++groups;
    tp::engine::GameObject* row = group.find("Row");
    ASSERT_NE(row, nullptr);
    for (std::size_t c = 0; c < row->childCount(); ++c) {
      tp::engine::GameObject& card = row->child(c);
      // A placeholder holds a place in the row but is no card, so it counts neither towards the
      // fourteen nor against the seat.
      if (!card.activeInHierarchy() || card.name() == "Placeholder") continue;
      ++cards;
      const tp::engine::Rect a = card.transform().worldRect();
      for (const tp::engine::Rect& b : seat) {
        const bool apart =
            a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y;
        EXPECT_TRUE(apart) << "card " << card.name() << " covers the seat";
      }
    }
    tp::engine::GameObject* label = group.find("Holder/Label");
    ASSERT_NE(label, nullptr);
    const auto* text = label->getComponent<tp::engine::Text>();
    // A group with a hidden or empty label has already been counted and its cards checked; only
    // the width check is skipped.
    if (!label->activeInHierarchy() || text->plainText().empty()) continue;
    // Text is measured at the rounded pixel size of the picture, not at layout size: at scale 0.5
    // a font size of 30 becomes 15 pixels, and 31 gives 15.5, rounded to 16. The label's width is
    // scaled the same way, so both sides of the comparison are in pixels.
    const int pixelSize = static_cast<int>(std::lround(static_cast<float>(text->fontSize) * scale));
    EXPECT_LE(static_cast<float>(fonts.measure(text->plainText(), pixelSize, false)),
              label->transform().worldRect().width * scale)
        << "\"" << text->plainText() << "\" wraps";
  }
  // The exact count shows that the drawn card arrived and that no card was missed by the loop,
  // which would otherwise pass without checking it.
  EXPECT_EQ(cards, 14);
  EXPECT_GE(groups, 5);
}

// The scoreboard's close button sits clear of the result's column headings and buttons.
TEST_F(TableSnapshotTest, TheScoreboardsCloseButtonClearsTheHeadings) {
  deal();
  // The panel and its button are switched on directly, without a result message, since only the
  // places of the headings and buttons matter here.
  tester.object("Canvas/ResultPanel").setActive(true);
  tester.object("Canvas/ResultPanel/CloseBtn").setActive(true);
  const tp::engine::Rect close = tester.object("Canvas/ResultPanel/CloseBtn").transform().worldRect();
  std::vector<std::string> others;
  for (const char* heading : {"Name", "Result", "Cards", "Points", "LastCol"})
    others.push_back(std::string("Canvas/ResultPanel/Header/") + heading);
  others.emplace_back("Canvas/ResultPanel/RoundsBtn");
  for (const std::string& other : others) {
    const tp::engine::Rect b = tester.object(other).transform().worldRect();
    const bool apart = close.x + close.width <= b.x || b.x + b.width <= close.x || close.y + close.height <= b.y ||
                       b.y + b.height <= close.y;
    EXPECT_TRUE(apart) << "the close button covers " << other;
  }
}

// The information panel's values fit their boxes, the table server's long table id as well,
// and no row's value runs into its label or into the next row.
TEST_F(TableSnapshotTest, InformationValuesFitBesideOrUnderTheirLabels) {
  TableInfo info;
  info.roundIndex = 1;
  info.jokerCards = {"JJ", "8S"};
  // Keys and values are matched by position, so both lists need the same length; the three pairs
  // here are the three rows expected at the end.
  info.InfoKeys = {"Table Id", "Game", "Entry Fee"};
  info.InfoValues = {"#101R12252026042705-35fcf0167b905", "Pool 101", "0.00"};
  info.players = {player("p1", "Asha"), player("me", "Me", kHand13)};
  feed("table_info", info);
  tester.advance(12.0);
  ASSERT_TRUE(tester.tap("Canvas/Table/InfoBtn"));
  tester.advance(1.0);
  const float scale = 960.0f / tester.world().screenSize().x;
  tp::engine::GameObject& rows = tester.object("Canvas/Info/Rows");
  // Cells already visited, from every row so far. Each new cell is compared with all of them and
  // added only afterwards, so it never meets itself; three rows of two cells give 15 comparisons.
  std::vector<tp::engine::Rect> taken;
  int shown = 0;
  for (std::size_t i = 0; i < rows.childCount(); ++i) {
    tp::engine::GameObject& row = rows.child(i);
    if (row.destroyPending()) continue;
    ++shown;
    for (const char* part : {"Key", "Value"}) {
      tp::engine::GameObject& cell = *row.find(part);
      const auto* text = cell.getComponent<tp::engine::Text>();
      const int pixelSize = static_cast<int>(std::lround(static_cast<float>(text->fontSize) * scale));
      EXPECT_LE(static_cast<float>(fonts.measure(text->plainText(), pixelSize, false)),
                cell.transform().worldRect().width * scale)
          << "\"" << text->plainText() << "\" runs out of its box";
      const tp::engine::Rect a = cell.transform().worldRect();
      for (const tp::engine::Rect& b : taken) {
        const bool apart =
            a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y;
        EXPECT_TRUE(apart) << "\"" << text->plainText() << "\" overlaps another cell";
      }
      taken.push_back(a);
    }
  }
  // Without this count, a panel that built no rows would pass, as the loop would have nothing to
  // check.
  EXPECT_EQ(shown, 3);
}

// Every button's caption, on the table and in its panels, fits its button on one line at the
// size the window draws it.
TEST_F(TableSnapshotTest, EveryButtonCaptionFitsItsButton) {
  deal();
  tester.advance(0.5);
  const float scale = 960.0f / tester.world().screenSize().x;
  // Objects still to visit, used as a stack: the walk starts from the roots and takes the last one
  // added each time. It doesn't look at whether an object is active, so buttons in closed panels
  // are checked too.
  std::vector<tp::engine::GameObject*> pending;
  for (std::size_t i = 0; i < tester.world().rootCount(); ++i) pending.push_back(&tester.world().root(i));
  int checked = 0;
  while (!pending.empty()) {
    tp::engine::GameObject& object = *pending.back();
    pending.pop_back();
    // Children are added before the button test, because buttons may lie at any depth under
    // objects that are not buttons themselves.
    for (std::size_t i = 0; i < object.childCount(); ++i) pending.push_back(&object.child(i));
    if (object.getComponent<tp::engine::Button>() == nullptr) continue;
    tp::engine::GameObject* caption = object.find("Text");
    const auto* text = caption != nullptr ? caption->getComponent<tp::engine::Text>() : nullptr;
    // Buttons with no "Text" child, no text component on it, or an empty caption have nothing to
    // fit and don't add to the count.
    if (text == nullptr || text->plainText().empty()) continue;
    const int pixelSize = static_cast<int>(std::lround(static_cast<float>(text->fontSize) * scale));
    const int drawn = fonts.measure(text->plainText(), pixelSize, false);
    // The room is the width of the caption's own box rather than the button's, in pixels to match
    // the measured text.
    const float room = caption->transform().worldRect().width * scale;
    EXPECT_LE(static_cast<float>(drawn), room) << object.name() << ": \"" << text->plainText() << "\"";
    EXPECT_EQ(text->alignment, tp::engine::Text::Align::Center) << object.name();
    ++checked;
  }
  // A floor on the captions really measured, so the test can't pass because the walk found hardly
  // any buttons.
  EXPECT_GE(checked, 10);
}

}  // namespace
}  // namespace Velmora::Rummy::test
