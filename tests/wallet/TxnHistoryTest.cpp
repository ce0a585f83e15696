// The transaction history: pages of 20 on the cursor, filters, and what a row shows.

#include "tests/wallet/WalletTestFixture.hpp"

#include "api/APIManager.hpp"
#include "wallet/TxnHistoryRowController.hpp"

namespace Velmora::test {
namespace {

constexpr const char* kTransactions = "/api/Client/Transactions/GetTransactionDetails";

// Records with ids from `firstId` down, as the back end sends them (newest first).
std::string page(int firstId, int count) {
  // Ids fall by one per record: page(100, 21) holds 100 down to 80, which makes record 20 id 81
  // and record 21 id 80. The cursor checks below rest on this.
  std::string data;
  for (int i = 0; i < count; ++i) {
    const int id = firstId - i;
    // The comma goes before every record but the first, so the array has no trailing comma and a
    // count of 0 gives an empty one.
    if (!data.empty()) data += ",";
    data += R"({"id":)" + std::to_string(id) + R"(,"createTime":"2026-12-24 10:00:00","txnType":"credit",)" +
            R"("description":"Txn )" + std::to_string(id) + R"(","amount":10,"gameId":0})";
  }
  return R"({"status":true,"isValidSession":true,"data":[)" + data + "]}";
}

class TxnHistoryTest : public WalletTest {
 protected:
  // Slots count from 0, so the last row of a full page is slot 19.
  std::string row(int slot, const char* label) {
    return "Canvas/TxnHistory/Content/HistoryScroll/HistoryRow_Parent/Row" + std::to_string(slot) + "/" + label;
  }
  // A slot counts as hidden whether its row was never built or is merely inactive; existence is
  // tested first so that isActive is asked only about an object that is there.
  bool rowShown(int slot) { return tester->exists(row(slot, "Amount")) && tester->isActive(row(slot, "Amount")); }
  // This reads the button's enabled state, not its visibility, because the NavParent holding both
  // buttons can be hidden as a whole.
  [[nodiscard]] bool nextEnabled() const { return switches.panels.txnHistoryController->NextBtn->interactable; }
  [[nodiscard]] bool prevEnabled() const { return switches.panels.txnHistoryController->PrevBtn->interactable; }
  // At least one fetch must have been recorded, as back() on an empty list is undefined; the tests
  // call it only after answered().
  tp::test::RecordedRequest lastFetch() { return server.requestsTo("GET", kTransactions).back(); }
};

// The panel asks for 21 records to show 20, and the extra one only tells whether another page
// exists. With 20 sent back there is none, so both buttons are off and their parent is hidden.
TEST_F(TxnHistoryTest, FromTheWalletItAsksForEveryGameAndKindFromTheStart) {
  server.on("GET", kTransactions).reply(200, page(100, 20));
  switches.LoadTxnHistory();
  ASSERT_TRUE(answered(1));
  EXPECT_EQ(tester->text("Canvas/TxnHistory/Header/Title"), "History");
  EXPECT_EQ(lastFetch().queryParam("gameId"), "0");
  EXPECT_EQ(lastFetch().queryParam("txnType"), "All");
  EXPECT_EQ(lastFetch().queryParam("txnIdCap"), "0");
  EXPECT_EQ(lastFetch().queryParam("limitCount"), "21");
  EXPECT_TRUE(rowShown(19));
  EXPECT_FALSE(nextEnabled());  // exactly 20: one page
  EXPECT_FALSE(prevEnabled());
  EXPECT_FALSE(tester->isActive("Canvas/TxnHistory/Content/NavParent"));
  // The loading box is checked only after some virtual time has passed, not at the moment the
  // answer arrives.
  tester->advance(0.3);
  EXPECT_FALSE(GeneralFX::instance()->isLoadingOpen());
}

// The cursor is the id of the last record shown, and the next page starts below it. The 21st
// record of one fetch, id 80 here, is therefore sent again as the first of the next.
TEST_F(TxnHistoryTest, PagesForwardOnTheCursorAndBackAndForthFromMemory) {
  server.on("GET", kTransactions).reply(200, page(100, 21));
  switches.LoadTxnHistory();
  ASSERT_TRUE(answered(1));
  EXPECT_TRUE(nextEnabled());
  EXPECT_EQ(tester->text(row(0, "Description")), "Txn 100");

  // This reply holds 80 down to 60; rows show 80 to 61, and 60 is the extra record that keeps Next
  // enabled.
  server.on("GET", kTransactions).reply(200, page(80, 21));
  ASSERT_TRUE(tester->tap("Canvas/TxnHistory/Content/NavParent/NextBtn"));
  ASSERT_TRUE(answered(1));
  EXPECT_EQ(lastFetch().queryParam("txnIdCap"), "81");       // the id of record 20
  EXPECT_EQ(tester->text(row(0, "Description")), "Txn 80");  // records 21 to 40
  EXPECT_EQ(tester->text(row(19, "Description")), "Txn 61");
  EXPECT_TRUE(prevEnabled());
  EXPECT_TRUE(nextEnabled());

  tester->advance(0.3);
  ASSERT_TRUE(tester->tap("Canvas/TxnHistory/Content/NavParent/PrevBtn"));
  EXPECT_EQ(tester->text(row(0, "Description")), "Txn 100");
  tester->advance(0.3);
  ASSERT_TRUE(tester->tap("Canvas/TxnHistory/Content/NavParent/NextBtn"));
  EXPECT_EQ(tester->text(row(0, "Description")), "Txn 80");
  // Still two fetches in total: going back to page 1 and forward to page 2 used the records
  // already held.
  EXPECT_EQ(server.requestsTo("GET", kTransactions).size(), 2u);

  // Five records, 60 to 56, fall short of the 21 asked for, so this is the last page. Its cursor
  // is 61, the id of record 40.
  server.on("GET", kTransactions).reply(200, page(60, 5));
  tester->advance(0.3);
  ASSERT_TRUE(tester->tap("Canvas/TxnHistory/Content/NavParent/NextBtn"));
  ASSERT_TRUE(answered(1));
  EXPECT_EQ(lastFetch().queryParam("txnIdCap"), "61");
  EXPECT_TRUE(rowShown(4));
  EXPECT_FALSE(rowShown(5));  // the slots past the list are hidden
  EXPECT_FALSE(nextEnabled());
}

// The chosen game decides both the title and the gameId asked for. Changing the filter drops the
// pages held and sends cursor 0 again; keeping the old cursor would skip the newest records of the
// filtered list.
TEST_F(TxnHistoryTest, AFilterStartsItsListAgainAndAGamesHistoryAsksForThatGame) {
  APIClasses::GetGameDetails_Game game;
  game.id = 7;
  game.displayName = "Points Rummy";
  // The room is set before the panel is loaded, so that it is there to be read when the panel
  // makes its first fetch.
  switches.room = game;
  server.on("GET", kTransactions).reply(200, page(100, 21));
  switches.LoadTxnHistory();
  ASSERT_TRUE(answered(1));
  EXPECT_EQ(tester->text("Canvas/TxnHistory/Header/Title"), "Points Rummy");
  EXPECT_EQ(lastFetch().queryParam("gameId"), "7");

  server.on("GET", kTransactions).reply(200, page(50, 3));
  ASSERT_TRUE(tester->tap("Canvas/TxnHistory/Content/FilterBox_Parent/Credit"));
  ASSERT_TRUE(answered(1));
  EXPECT_EQ(lastFetch().queryParam("txnType"), "Credit");
  EXPECT_EQ(lastFetch().queryParam("txnIdCap"), "0");
  EXPECT_EQ(tester->text(row(0, "Description")), "Txn 50");
  EXPECT_FALSE(rowShown(3));
  // The mark has to move, not just appear, so both the new filter and the old one are checked.
  EXPECT_TRUE(tester->isActive("Canvas/TxnHistory/Content/FilterBox_Parent/Credit/Selected"));
  EXPECT_FALSE(tester->isActive("Canvas/TxnHistory/Content/FilterBox_Parent/All/Selected"));
  EXPECT_TRUE(tester->exists("Canvas/TxnHistory/Content/FilterBox_Parent/Debit"));
}

// The page number may advance only once its records have arrived. After the failed Next,
// currentPage is still 1 and the first page's rows are untouched.
TEST_F(TxnHistoryTest, AFailedFetchKeepsThePageShown) {
  server.on("GET", kTransactions).reply(200, page(100, 21));
  switches.LoadTxnHistory();
  ASSERT_TRUE(answered(1));
  server.on("GET", kTransactions).reply(500);
  ASSERT_TRUE(tester->tap("Canvas/TxnHistory/Content/NavParent/NextBtn"));
  ASSERT_TRUE(answered(1));
  EXPECT_EQ(topDialog(), APIManager::kRequestError);
  EXPECT_EQ(switches.panels.txnHistoryController->pages.currentPage, 1);
  EXPECT_EQ(tester->text(row(0, "Description")), "Txn 100");
}

// A record's gameId is looked up among the variations of the known games: 31 adds "Pool 101" on a
// second line, while 99 and 0 match nothing and leave the description alone.
TEST_F(TxnHistoryTest, ARowShowsKindVariationAndTime) {
  APIClasses::GetGameDetails_Game game;
  APIClasses::GetGameDetails_Variation variation;
  variation.id = 31;
  variation.displayName = "Pool 101";
  // push_back copies, so the variation must be in the game before the game goes into the list.
  game.variations.push_back(variation);
  LocalVariable::Games.push_back(game);
  // A single row on a bare canvas is enough, since SetData is given its record directly and
  // nothing is fetched.
  tester->registerScreen("RowScene", [](tp::engine::World& w) {
    auto& canvas = w.createObject("Canvas");
    canvas.transform().stretchToParent();
    TxnHistoryRowController::Make(canvas, 0);
  });
  tester->loadScreen("RowScene");
  auto* controller = tester->object("Canvas/Row0").getComponent<TxnHistoryRowController>();

  struct Case {
    const char* txnType;
    int gameId;
    const char* createTime;
    const char* description;
    const char* amount;
    tp::engine::Color color;
    const char* date;
    const char* time;
  };
  // The kind is matched without regard to case: credit gives "+", debit "-", and anything else no
  // sign and the default colour. The time is split at the space, so "2026-12-24 18:05:09" fills
  // both labels, a bare date leaves the time empty, and an empty text empties both.
  const Case cases[] = {
      {"CREDIT", 31, "2026-12-24 18:05:09", "Won\nPool 101", "+ 1,234.50", TxnHistoryRowController::kCreditColor,
       "2026-12-24", "18:05:09"},
      {"debit", 99, "2026-12-24", "Won", "- 1,234.50", TxnHistoryRowController::kDebitColor, "2026-12-24", ""},
      {"refund", 0, "", "Won", "1,234.50", TxnHistoryRowController::kDefaultColor, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.txnType);
    APIClasses::GetTransactionDetails_Data data;
    data.txnType = c.txnType;
    data.gameId = c.gameId;
    data.createTime = c.createTime;
    data.description = "Won";
    data.amount = 1234.5;
    // One row takes all the cases in turn, as a reused slot does, so each call must overwrite what
    // the last one left; the final case shows the date being cleared.
    controller->SetData(data);
    EXPECT_EQ(controller->Description->text, c.description);
    EXPECT_EQ(controller->Amount->text, c.amount);
    EXPECT_EQ(controller->Amount->color, c.color);
    EXPECT_EQ(controller->TxnDate->text, c.date);
    EXPECT_EQ(controller->TxnTime->text, c.time);
  }
}

}  // namespace
}  // namespace Velmora::test
