// From a tile to a seat: the download panel's hand-over, the room list's tabs, columns and
// rows from the room parameters, the find-room request a row makes, and the play press's
// balance and connection checks.

#include "tests/lobby/MainSceneTestFixture.hpp"

#include "lobby/GameDownloadController.hpp"
#include "lobby/RoomsController.hpp"

#include <boost/json.hpp>

namespace Velmora::test {
namespace {

using APIClasses::GetGameDetails_Room;
using APIClasses::GetGameDetails_RoomParameter;

// Follows a player from a game tile through the download panel to the room list and the play
// button, on the signed-in lobby of MainSceneTest. The helpers build on one another: openRooms
// opens the lobby, taps the Points Rummy tile and lets frames pass, because the download panel
// hands over to the room list later and not within the tap. The last test needs no screen: it
// checks how one row and its column definitions become a find-room request.
class RoomListTest : public MainSceneTest {
 protected:
  void tapTile(const char* category, const char* game) {
    ASSERT_TRUE(tester->tap(std::string(kHomeRows) + "/Category_" + category + "/GameBox_Parent/Game_" + game));
  }
  // Four frames are more than the hand-over needs; the first test below sees the room list after
  // two.
  void openRooms() {
    openLobby();
    tapTile("1", "points_rummy");
    tester->frames(4);
    ASSERT_TRUE(panelActive("Rooms"));
  }
  static constexpr const char* kRooms = "Canvas/Panels/Rooms/Content/ContentRect";
  // Rows are numbered from 0 by their place in the list, not by room id.
  std::string row(int index) { return std::string(kRooms) + "/DataRect/Row_Parent/Room_" + std::to_string(index); }
};

TEST_F(RoomListTest, TileHandsOverToTheRoomListAFrameLaterShowingZeroPercentMeanwhile) {
  openLobby();
  tapTile("1", "points_rummy");
  EXPECT_TRUE(tester->isActive("Canvas/Overlays/GameDownload"));
  tester->pressBack();  // the back key does nothing while the download panel is up
  EXPECT_TRUE(tester->isActive("Canvas/Overlays/GameDownload"));
  EXPECT_TRUE(dialogs().empty());
  EXPECT_EQ(tester->text("Canvas/Overlays/GameDownload/Box/GameName"), "Points Rummy");
  EXPECT_FALSE(tester->isActive("Canvas/Overlays/GameDownload/Box/DownloadBox"));
  // Read from the component, because the box around this text is hidden at this point.
  EXPECT_EQ(tester->object("Canvas/Overlays/GameDownload/Box/DownloadBox/ProgressText")
                .getComponent<tp::engine::Text>()
                ->text,
            "Downloading (0%)");
  tester->frames(2);
  EXPECT_TRUE(panelActive("Rooms"));
  EXPECT_FALSE(tester->isActive("Canvas/Overlays/GameDownload"));
  EXPECT_FALSE(tester->isActive("Canvas/TopBar"));
  // The room list works on the game whose tile was tapped, remembered by its hidden name.
  EXPECT_EQ(ui().lastLoadedRoom->hiddenName, "points_rummy");
}

TEST_F(RoomListTest, ClosingTheDownloadPanelStopsTheHandOver) {
  openLobby();
  tapTile("1", "points_rummy");
  ASSERT_TRUE(tester->tap("Canvas/Overlays/GameDownload/Box/CloseBtn"));
  // Longer than the hand-over takes when it is not stopped, so a late switch to the room list
  // would show up here.
  tester->frames(4);
  EXPECT_FALSE(panelActive("Rooms"));
  EXPECT_TRUE(panelActive("Home"));
}

TEST_F(RoomListTest, GameWhoseBundleHasNoAndroidAddressCannotOpenUnlessBundlesAreLocal) {
  openLobby();
  tapTile("1", "pool_rummy");
  tester->frames(2);
  EXPECT_EQ(topDialog(), "Something went wrong.\nPlease try again later.");
  EXPECT_FALSE(tester->isActive("Canvas/Overlays/GameDownload"));
  EXPECT_FALSE(panelActive("Rooms"));

  // With local bundles no address is needed, so the very tile that was just refused now opens.
  GeneralManager::instance()->useLocalBundle = true;
  GeneralFX::instance()->CloseDialog(nullptr);
  tester->advance(0.5);
  tapTile("1", "pool_rummy");
  tester->frames(4);
  EXPECT_TRUE(panelActive("Rooms"));
}

TEST_F(RoomListTest, TwoVariationsMakeATabStripAndColumnsFollowTheParameters) {
  openRooms();
  EXPECT_EQ(tester->text("Canvas/Panels/Rooms/Content/GameInfo/GameName"), "Points Rummy");
  EXPECT_EQ(tester->object("Canvas/Panels/Rooms/Content/GameInfo/GameIcon").getComponent<tp::engine::Image>()->sprite,
            "points_rummy_round");
  EXPECT_EQ(tester->text("Canvas/Panels/Rooms/Content/GameInfo/Balance"), "50.00");
  const std::string tabs = std::string(kRooms) + "/VariationsObj";
  EXPECT_TRUE(tester->isActive(tabs));
  EXPECT_TRUE(tester->exists(tabs + "/VariationBox_Parent/Variation_101"));
  EXPECT_TRUE(tester->exists(tabs + "/VariationBox_Parent/Variation_102"));
  EXPECT_FALSE(tester->exists(tabs + "/VariationBox_Parent/Variation_103")) << "a variation without rooms";
  EXPECT_TRUE(tester->isActive(tabs + "/VariationBox_Parent/Variation_101/Selected"));

  // Visible columns in order, the play column last; widths are the parameter's percent.
  const std::string heading = std::string(kRooms) + "/HeadingRect/Heading_Parent";
  auto& cells = tester->object(heading);
  std::vector<std::string> names;
  // Collecting all the children checks three things at once: the order, that the play column is
  // last, and that no heading exists for a hidden column.
  for (std::size_t i = 0; i < cells.childCount(); ++i) names.push_back(cells.child(i).name());
  EXPECT_EQ(names, (std::vector<std::string>{"Heading_entry_fee", "Heading_max_players", "Heading_play"}));
  const float width = cells.transform().size().x;
  // A width of 30 percent gives 0.3 of the heading's own width, so the columns follow the panel's
  // size.
  EXPECT_FLOAT_EQ(tester->object(heading + "/Heading_entry_fee").transform().size().x, width * 0.3f);
  EXPECT_FLOAT_EQ(tester->object(heading + "/Heading_play").transform().size().x, width * 0.4f);
  EXPECT_EQ(tester->text(heading + "/Heading_max_players"), "Players");

  EXPECT_EQ(tester->text(row(0) + "/DataParent/Cell_entry_fee"), "10");
  EXPECT_EQ(tester->text(row(1) + "/DataParent/Cell_entry_fee"), "100");
  EXPECT_EQ(tester->text(row(0) + "/DataParent/PlayBtn"), "Play");
  EXPECT_FALSE(tester->exists(row(0) + "/DataParent/Cell_min_players")) << "hidden columns get no cell";

  // The other tab: its rooms replace the rows, the surplus row goes.
  ASSERT_TRUE(tester->tap(tabs + "/VariationBox_Parent/Variation_102"));
  tester->frames(1);
  EXPECT_TRUE(tester->isActive(tabs + "/VariationBox_Parent/Variation_102/Selected"));
  EXPECT_FALSE(tester->isActive(tabs + "/VariationBox_Parent/Variation_101/Selected"));
  EXPECT_EQ(tester->text(row(0) + "/DataParent/Cell_max_players"), "6");
  // The first tab had two rows and this one has a single room, so the second row must be gone and
  // not left over with old values.
  EXPECT_FALSE(tester->exists(row(1)));
}

TEST_F(RoomListTest, OneVariationShowsItsRoomsWithoutATabStrip) {
  openLobby();
  GeneralManager::instance()->useLocalBundle = true;  // its bundle entry has no address
  tapTile("3", "pool_rummy");
  tester->frames(4);
  ASSERT_TRUE(panelActive("Rooms"));
  EXPECT_FALSE(tester->isActive(std::string(kRooms) + "/VariationsObj"));
  // This button reads Join where the Points Rummy rows read Play, so the label is not a fixed
  // text.
  EXPECT_EQ(tester->text(row(0) + "/DataParent/PlayBtn"), "Join");
}

TEST_F(RoomListTest, PlayChecksTheBalanceThenTheMasterConnection) {
  openRooms();
  // Entry fee 100 against a balance of 50.
  ASSERT_TRUE(tester->tap(row(1) + "/DataParent/PlayBtn"));
  // There is no master connection here either, yet the balance message appears, which shows that
  // the balance is checked first.
  EXPECT_EQ(topDialog(), "Insufficient Balance.");
  GeneralFX::instance()->CloseDialog(nullptr);
  tester->advance(0.5);
  // Entry fee 10: affordable, but no master connection in this test.
  ASSERT_TRUE(tester->tap(row(0) + "/DataParent/PlayBtn"));
  EXPECT_EQ(topDialog(), "Could not connect to Server.\nPlease try again later.");
  // A press that failed must not leave the search marked as running, or the next press would be
  // ignored.
  EXPECT_FALSE(LocalVariable::isFindingRoom);
  GeneralFX::instance()->CloseDialog(nullptr);
  tester->advance(0.5);
  // A search already running ignores the press.
  LocalVariable::isFindingRoom = true;
  // The row with the fee of 100 is used on purpose: if the running search were not checked first,
  // the balance dialog would appear.
  ASSERT_TRUE(tester->tap(row(1) + "/DataParent/PlayBtn"));
  EXPECT_TRUE(dialogs().empty());
}

TEST_F(RoomListTest, BackFromTheRoomListGoesHomeAndItsHistoryComesBackToIt) {
  openRooms();
  ASSERT_TRUE(tester->tap("Canvas/Panels/Rooms/Content/GameInfo/TxnHistoryBtn"));
  EXPECT_TRUE(panelActive("TxnHistory"));
  // The history was opened from the room list, so back returns there, and only the second press
  // goes home.
  tester->pressBack();
  tester->frames(2);
  EXPECT_TRUE(panelActive("Rooms"));
  tester->pressBack();
  EXPECT_TRUE(panelActive("Home"));
}

TEST_F(RoomListTest, HowToPlayOpensTheConfiguredVideo) {
  openRooms();
  ASSERT_TRUE(tester->tap("Canvas/Panels/Rooms/Content/GameInfo/HowToPlayBtn"));
  EXPECT_TRUE(GeneralFX::instance()->isVideoOpen());
}

// The find-room request of one row, without a screen.
std::vector<GetGameDetails_RoomParameter> parametersNamed(std::initializer_list<const char*> names) {
  std::vector<GetGameDetails_RoomParameter> parameters;
  for (const char* name : names) {
    // Only the hidden name is filled in, as the request matches values to parameters by name and
    // position.
    GetGameDetails_RoomParameter parameter;
    parameter.hiddenName = name;
    parameters.push_back(parameter);
  }
  return parameters;
}

// Values pair with parameters by index. The row's own entries are kept as text in the map, then
// the variation id, room id and wait time are added, and the numbers are read out separately:
// "1.5K" becomes 1500 and "free" becomes 0.
TEST(FindRoomRequestTest, MapsTheRowAndReadsItsNumbers) {
  const struct {
    const char* what;
    std::vector<GetGameDetails_RoomParameter> parameters;
    // May be shorter than the parameters: in the last case max_players has no value, so it is left
    // out of the map and the maximum falls back to 2.
    std::vector<std::string> data;
    // Zero stands for no wait time given and is written as "5". Other values are written without
    // needless decimals: 8.0 as "8", 7.5 as "7.5".
    float waitTime;
    std::map<std::string, std::string> expected;
    // Without player counts the request uses 1 and 2, but these defaults stay out of the map.
    // Missing times are 0.
    int minPlayers, maxPlayers, removeTime, destroyTime;
    double entryFee;
  } cases[] = {
      {"every key present",
       parametersNamed({"min_players", "max_players", "remove_player_time", "room_destroy_time", "entry_fee"}),
       {"2", "6", "30", "60", "1.5K"},
       8.0f,
       {{"min_players", "2"},
        {"max_players", "6"},
        {"remove_player_time", "30"},
        {"room_destroy_time", "60"},
        {"entry_fee", "1.5K"},
        {"variation_id", "101"},
        {"room_id", "7"},
        {"wait_time", "8"}},
       2,
       6,
       30,
       60,
       1500.0},
      {"no player counts: 1 and 2, not written",
       parametersNamed({"entry_fee"}),
       {"free"},
       0.0f,
       {{"entry_fee", "free"}, {"variation_id", "101"}, {"room_id", "7"}, {"wait_time", "5"}},
       1,
       2,
       0,
       0,
       0.0},
      {"the row's own room_id and first of a name win",
       parametersNamed({"room_id", "entry_fee", "entry_fee"}),
       {"R-99", "5", "7"},
       7.5f,
       {{"room_id", "R-99"}, {"entry_fee", "5"}, {"variation_id", "101"}, {"wait_time", "7.5"}},
       1,
       2,
       0,
       0,
       5.0},
      {"a parameter without a value is left out",
       parametersNamed({"entry_fee", "max_players"}),
       {"3"},
       0.0f,
       {{"entry_fee", "3"}, {"variation_id", "101"}, {"room_id", "7"}, {"wait_time", "5"}},
       1,
       2,
       0,
       0,
       3.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GetGameDetails_Room room;
    // Used as room_id only if the row has no such value of its own; in the third case "R-99" wins
    // over 7.
    room.id = 7;
    room.data = c.data;
    const FindRoomRequest request = FindRoomRequest::From(room, c.parameters, 101, c.waitTime);
    // Compares the whole map, so a key too many fails just like a missing one.
    EXPECT_EQ(request.parameters, c.expected);
    EXPECT_EQ(request.minPlayers, c.minPlayers);
    EXPECT_EQ(request.maxPlayers, c.maxPlayers);
    EXPECT_EQ(request.playerRemoveTime, c.removeTime);
    EXPECT_EQ(request.timeToDestroy, c.destroyTime);
    EXPECT_DOUBLE_EQ(request.entryFee, c.entryFee);
  }
}

}  // namespace
}  // namespace Velmora::test
