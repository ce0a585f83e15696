// The table menu (switches, scoreboard, add cash, leave) and the information panel.

#include "tests/rummy/results/PanelsFixture.hpp"

namespace Velmora::Rummy::test {
namespace {

class TableMenuTest : public PanelsTest {
 protected:
  // Waits out the slide as well, because taps made during it are ignored.
  void openMenu() {
    tapPath("Canvas/Table/MenuBtn");
    tester.advance(1.0);
  }
  // Counts from the last clearEvents, so a test that wants only the effect of its own taps has to
  // clear the log first.
  [[nodiscard]] int countOf(const std::string& clip, tp::engine::HeadlessAudio::Event::Kind kind) const {
    int n = 0;
    for (const auto& event : headless.audio.events()) n += event.clip == clip && event.kind == kind ? 1 : 0;
    return n;
  }
};

// The button stays covered while the menu is out, so closing goes through Canvas/MenuClose. That
// area must disappear with the menu, or it would go on taking the table's taps.
TEST_F(TableMenuTest, ASecondTapDuringTheSlideIsIgnoredAndTheClosingAreaTakesItOut) {
  deal();
  auto& menu = panel<MenuManager>();
  tapPath("Canvas/Table/MenuBtn");
  EXPECT_TRUE(menu.menuBox.isAnimating);
  EXPECT_FALSE(tester.tap("Canvas/Table/MenuBtn"));  // the closing area takes it: ignored mid-slide
  tester.advance(1.0);
  EXPECT_TRUE(menu.isActive());
  EXPECT_EQ(menu.menuBox.box->transform().anchoredPosition.x, menu.menuBox.showPos.x);
  tapPath("Canvas/MenuClose");
  tester.advance(1.0);
  EXPECT_FALSE(menu.isActive());
  EXPECT_FALSE(shown("Canvas/MenuClose"));
}

TEST_F(TableMenuTest, MusicSwitchStopsTheBackgroundMusicAtOnceAndStartsItAgain) {
  using Kind = tp::engine::HeadlessAudio::Event::Kind;
  // Set before the deal so that the first tap on the switch turns music off, whatever an earlier
  // test left in the settings.
  LocalPlayer::setIsMusicEnabled(true);
  deal();
  openMenu();
  auto& menu = panel<MenuManager>();
  // Drops the sounds of the deal and the menu, so the counts below belong to the switch: one Stop
  // and no Play when turned off, then one Play when turned on.
  headless.audio.clearEvents();
  tapPath("Canvas/Menu/Music");
  EXPECT_FALSE(LocalPlayer::isMusicEnabled());
  EXPECT_EQ(countOf("bg", Kind::Stop), 1);
  EXPECT_EQ(countOf("bg", Kind::Play), 0);
  EXPECT_EQ(menu.musicToggle->sprite, menu.offToggle);
  tapPath("Canvas/Menu/Music");
  EXPECT_EQ(countOf("bg", Kind::Play), 1);
  EXPECT_EQ(menu.musicToggle->sprite, menu.onToggle);

  // The starting values are read, not assumed, and each expectation is the opposite: if sound was
  // on, the setting must now be off and the icon must be offToggle.
  const bool sound = LocalPlayer::isSoundEnabled();
  const bool vibrate = LocalPlayer::isVibrateEnabled();
  tapPath("Canvas/Menu/Sound");
  tapPath("Canvas/Menu/Vibration");
  EXPECT_EQ(LocalPlayer::isSoundEnabled(), !sound);
  EXPECT_EQ(LocalPlayer::isVibrateEnabled(), !vibrate);
  EXPECT_EQ(menu.soundToggle->sprite, sound ? menu.offToggle : menu.onToggle);
  EXPECT_EQ(menu.VibrationToggle->sprite, vibrate ? menu.offToggle : menu.onToggle);
}

// Opens the deposit box over the menu, then shows that one back press removes only the box. Exit
// must ask before anything happens, hence the dialog with closed still 0.
TEST_F(TableMenuTest, AddCashOpensTheDepositBoxAndLeaveAsksFirst) {
  deal();
  openMenu();
  EXPECT_FALSE(shown("Canvas/DepositBox"));
  tapPath("Canvas/Menu/AddCash");
  EXPECT_TRUE(shown("Canvas/DepositBox"));
  tester.pressBack();  // the deposit box goes first
  tester.frames(2);
  EXPECT_FALSE(shown("Canvas/DepositBox"));
  EXPECT_TRUE(panel<MenuManager>().isActive());
  tapPath("Canvas/Menu/Exit");
  EXPECT_EQ(dialogs(), std::vector<std::string>{"Do You Want To Leave Room?"});
  EXPECT_EQ(closed, 0);
}

// The order is fixed and not last opened, first closed: the information panel was opened after the
// menu, yet the menu goes first. No dialog at the end shows that neither press reached the leave
// question.
TEST_F(TableMenuTest, BackKeyClosesTheMenuThenTheInformationPanel) {
  deal();
  openMenu();
  panel<InfoManager>().ShowInfo();
  tester.advance(1.0);
  tester.pressBack();
  tester.advance(1.0);
  EXPECT_FALSE(panel<MenuManager>().isActive());
  EXPECT_TRUE(panel<InfoManager>().isActive());
  tester.pressBack();
  tester.advance(1.0);
  EXPECT_FALSE(panel<InfoManager>().isActive());
  EXPECT_TRUE(dialogs().empty());
}

// Keys and values are paired by position. Five keys with three values give three rows; Deck and
// Table have no partner and are left out.
TEST_F(TableMenuTest, InformationRowsPairKeysWithValuesAndSkipKeysWithout) {
  TableInfo info;
  info.roundIndex = 1;
  info.players = {player("p1", "Asha"), player("me", "Me", kHand13)};
  info.InfoKeys = {"Game", "Entry", "Prize", "Deck", "Table"};
  info.InfoValues = {"Points", "10.00", "50.00"};
  feed("table_info", info);
  tester.advance(12.0);  // the deal
  tapPath("Canvas/Table/InfoBtn");
  tester.advance(1.0);
  EXPECT_TRUE(shown("Canvas/Info"));
  tp::engine::GameObject& rows = tester.object("Canvas/Info/Rows");
  std::vector<std::pair<std::string, std::string>> read;
  for (std::size_t i = 0; i < rows.childCount(); ++i) {
    // Rows waiting for destruction are skipped, so only the current set is compared.
    if (rows.child(i).destroyPending()) continue;
    auto* option = rows.child(i).getComponent<InfoOptions>();
    read.emplace_back(option->Key->text, option->Value->text);
  }
  EXPECT_EQ(read, (std::vector<std::pair<std::string, std::string>>{
                      {"Game", "Points"}, {"Entry", "10.00"}, {"Prize", "50.00"}}));
  // The next game puts the panel away.
  feed("table_info", info);
  tester.advance(1.0);
  EXPECT_FALSE(shown("Canvas/Info"));
}

// The table's buttons and the menu change the same settings. Each label must state the value after
// the tap, and a change made in the menu must reach the table's label too.
TEST_F(TableMenuTest, TableSwitchesNameTheNewStateAndFollowTheMenu) {
  LocalPlayer::setIsSoundEnabled(true);
  LocalPlayer::setIsVibrateEnabled(false);
  deal();
  EXPECT_EQ(tester.text("Canvas/Table/SoundBtn"), "Sound ON");
  EXPECT_EQ(tester.text("Canvas/Table/VibrateBtn"), "Vibrate OFF");
  tapPath("Canvas/Table/SoundBtn");
  tapPath("Canvas/Table/VibrateBtn");
  EXPECT_FALSE(LocalPlayer::isSoundEnabled());
  EXPECT_TRUE(LocalPlayer::isVibrateEnabled());
  EXPECT_EQ(tester.text("Canvas/Table/SoundBtn"), "Sound OFF");
  EXPECT_EQ(tester.text("Canvas/Table/VibrateBtn"), "Vibrate ON");
  openMenu();
  tapPath("Canvas/Menu/Sound");
  EXPECT_EQ(tester.text("Canvas/Table/SoundBtn"), "Sound ON");
}

}  // namespace
}  // namespace Velmora::Rummy::test
