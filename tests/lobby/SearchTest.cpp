// The search panel: tiles of the games with art, category buttons, and the keyword filter
// that looks at every game whatever category is chosen.

#include "tests/lobby/MainSceneTestFixture.hpp"

namespace Velmora::test {
namespace {

class SearchTest : public MainSceneTest {
 protected:
  static constexpr const char* kPanel = "Canvas/Panels/Search/Content";
  bool tileShown(const char* game) {
    return tester->isActive(std::string(kPanel) + "/Games/GameBox_Parent/Game_" + game);
  }
  void typeSearch(const std::string& text) { setInput(std::string(kPanel) + "/SearchInput", text); }
  std::string shown() {
    std::string out;
    for (const char* game : {"points_rummy", "pool_rummy", "closed_game"}) {
      if (tileShown(game)) out += std::string(out.empty() ? "" : " ") + game;
    }
    return out;
  }
};

TEST_F(SearchTest, SearchBarOpensEveryGameWithArtAndRaisesTheKeyboard) {
  openLobby();
  ASSERT_TRUE(tester->tap("Canvas/Panels/Home/Content/SearchBar"));
  EXPECT_TRUE(panelActive("Search"));
  EXPECT_FALSE(tester->isActive("Canvas/TopBar"));
  EXPECT_EQ(shown(), "points_rummy pool_rummy closed_game");
  EXPECT_FALSE(tester->exists(std::string(kPanel) + "/Games/GameBox_Parent/Game_no_art_game"));
  EXPECT_TRUE(tester->object(std::string(kPanel) + "/SearchInput").getComponent<tp::engine::InputField>()->isFocused());
  EXPECT_EQ(tester->text(std::string(kPanel) + "/BalanceBox/Balance"), "50.00");
  // "All" first, then the catalogue's categories; "All" is the selected one.
  const std::string filters = std::string(kPanel) + "/FilterBox_Parent";
  EXPECT_EQ(tester->object(filters).child(0).name(), "Filter_0");
  EXPECT_EQ(tester->text(filters + "/Filter_0/Default"), "All");
  EXPECT_TRUE(tester->isActive(filters + "/Filter_0/Selected"));
  EXPECT_EQ(tester->text(filters + "/Filter_3/Default"), "Pool");
}

TEST_F(SearchTest, ViewAllOpensTheRowsCategory) {
  openLobby();
  ASSERT_TRUE(tester->tap(std::string(kHomeRows) + "/Category_3/ViewAllBtn"));
  EXPECT_TRUE(panelActive("Search"));
  EXPECT_EQ(shown(), "pool_rummy closed_game");
  EXPECT_TRUE(tester->isActive(std::string(kPanel) + "/FilterBox_Parent/Filter_3/Selected"));
  EXPECT_FALSE(tester->isActive(std::string(kPanel) + "/FilterBox_Parent/Filter_0/Selected"));
}

TEST_F(SearchTest, KeywordsMatchEitherWayInAnyCaseOverAllCategories) {
  openLobby();
  ui().LoadSearch(3);
  const struct {
    const char* typed;
    const char* expected;
  } cases[] = {
      {"POI", "points_rummy"},                    // a keyword's first letters, any case
      {"  pool  ", "pool_rummy"},                 // trimmed
      {"points and more words", "points_rummy"},  // the keyword is contained in the text
      {"rummy c", "points_rummy"},                // part of a two-word keyword
      {"zzz", ""},                                // nothing; the game without keywords never shows
  };
  for (const auto& c : cases) {
    typeSearch(c.typed);
    EXPECT_EQ(shown(), c.expected) << c.typed;
  }
  // Clearing the text returns to the category chosen before typing.
  typeSearch("   ");
  EXPECT_EQ(shown(), "pool_rummy closed_game");
}

TEST_F(SearchTest, ChoosingACategoryClearsTheText) {
  openLobby();
  ui().LoadSearch(0);
  tester->frames(1);  // laid out
  typeSearch("pool");
  ASSERT_TRUE(tester->tap(std::string(kPanel) + "/FilterBox_Parent/Filter_1"));
  EXPECT_EQ(tester->text(std::string(kPanel) + "/SearchInput"), "");
  EXPECT_EQ(shown(), "points_rummy pool_rummy");
  EXPECT_TRUE(tester->isActive(std::string(kPanel) + "/FilterBox_Parent/Filter_1/Selected"));
  tester->pressBack();
  EXPECT_TRUE(panelActive("Home"));
}

TEST_F(SearchTest, TileInTheSearchOpensTheGameLikeOnHome) {
  openLobby();
  ui().LoadSearch(0);
  tester->frames(1);  // laid out
  ASSERT_TRUE(tester->tap(std::string(kPanel) + "/Games/GameBox_Parent/Game_points_rummy"));
  tester->frames(4);
  EXPECT_TRUE(panelActive("Rooms"));
}

}  // namespace
}  // namespace Velmora::test
