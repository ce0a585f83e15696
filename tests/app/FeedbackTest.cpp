// Dialogs, loading indicators and toasts of the feedback service as a player meets them:
// taps, the back key, the auto-reject countdown on real time, and screen changes.

#include "tests/app/AppTestFixture.hpp"

#include "app/DialogBoxController.hpp"
#include "app/GameFX.hpp"
#include "app/LoadingController.hpp"

namespace Velmora::test {
namespace {

// Starts each test on the open start-up screen with the feedback service at hand. The yes and no
// counters record which answer ran and how often, so a test can tell a wrong answer from a
// repeated one. The service outlives a screen change: DialogsDieWithTheirScreen keeps using fx
// after MainScene is loaded.
class FeedbackTest : public AppTest {
 protected:
  FeedbackTest() {
    server.on("GET", kLatestVersionPath).never();  // the flow stays on the start-up screen
    start();
    fx = GeneralFX::instance();
  }
  GeneralFX* fx = nullptr;
  int yes = 0;
  int no = 0;
};

TEST_F(FeedbackTest, EmptyMessageShowsNothing) {
  // With no text there is no controller to return, so a caller that keeps the result must expect
  // null.
  EXPECT_EQ(fx->ShowDialog(""), nullptr);
  fx->ShowToast("");
  tester->frames(1);
  EXPECT_FALSE(fx->isDialogOpen());
  EXPECT_EQ(tester->world().find("Canvas/Toast"), nullptr);
}

TEST_F(FeedbackTest, QuestionAndMessageShowTheirButtons) {
  // The number of actions picks the layout: two give Yes and No, one gives a single OK button.
  auto* question = fx->ShowDialog(
      "Leave?", [this] { ++yes; }, [this] { ++no; });
  auto* message = fx->ShowDialog("Saved", [this] { ++yes; });
  ASSERT_NE(question, nullptr);
  ASSERT_NE(message, nullptr);
  auto open = dialogs();
  ASSERT_EQ(open.size(), 2u);
  EXPECT_TRUE(shown(*open[0], "Box/YesBtn"));
  EXPECT_TRUE(shown(*open[0], "Box/NoBtn"));
  EXPECT_FALSE(shown(*open[0], "Box/OkBtn"));
  EXPECT_FALSE(shown(*open[0], "Box/Timer"));
  EXPECT_TRUE(shown(*open[1], "Box/OkBtn"));
  EXPECT_FALSE(shown(*open[1], "Box/YesBtn"));
  // The box grows in about a quarter second.
  EXPECT_LT(open[1]->child(0).transform().localScale.x, 0.5f);
  // 0.3 s is just past the growing animation, and the other tests wait the same time before
  // tapping or after closing.
  tester->advance(0.3);
  EXPECT_FLOAT_EQ(open[1]->child(0).transform().localScale.x, 1.0f);
}

TEST_F(FeedbackTest, BackKeyAnswersAQuestionWithNoAndAMessageWithOk) {
  fx->ShowDialog(
      "Leave?", [this] { ++yes; }, [this] { ++no; });
  fx->ShowDialog("Saved", [this] { ++yes; });
  tester->advance(0.3);
  fx->CloseDialog(nullptr);  // the newest: the message's OK action
  EXPECT_EQ(yes, 1);
  EXPECT_EQ(no, 0);
  fx->CloseDialog(nullptr);  // a closing dialog is skipped: the question answers No
  EXPECT_EQ(no, 1);
  EXPECT_EQ(yes, 1);
  tester->advance(0.3);
  EXPECT_FALSE(fx->isDialogOpen());
  EXPECT_TRUE(dialogs().empty());
  fx->CloseDialog(nullptr);  // nothing open: nothing runs
  // The total is still one yes and one no, so neither action was repeated.
  EXPECT_EQ(yes + no, 2);
}

TEST_F(FeedbackTest, TappingAnswersOnceAndCloses) {
  fx->ShowDialog(
      "Leave?", [this] { ++yes; }, [this] { ++no; });
  tester->advance(0.3);
  auto open = dialogs();
  ASSERT_EQ(open.size(), 1u);
  tapIn(*open[0], "Box/YesBtn");
  tapIn(*open[0], "Box/YesBtn");  // a second tap during the closing animation
  EXPECT_EQ(yes, 1);
  EXPECT_EQ(no, 0);
  tester->advance(0.3);
  EXPECT_TRUE(dialogs().empty());
  // A single clip shows that the second tap was ignored altogether, sound included.
  EXPECT_EQ(headless.audio.playedClips(), std::vector<std::string>{"button"});
}

TEST_F(FeedbackTest, AutoRejectAnswersNoAfterSixSecondsOfRealTime) {
  tester->world().loop().setTimeScale(0.25f);  // game time crawls; the countdown does not
  fx->ShowDialog(
      "Join the table?", [this] { ++yes; }, [this] { ++no; }, true);
  auto open = dialogs();
  ASSERT_EQ(open.size(), 1u);
  EXPECT_TRUE(shown(*open[0], "Box/Timer"));
  // The label starts at 5 and shows each number down to 0 for a second, which makes six seconds in
  // all. After 2.05 s it reads 3, after 5.05 s it reads 0, at 5.85 s nothing has been answered
  // yet, and by 6.15 s No has run. At a quarter of the speed, game time would have reached only
  // about 1.5 s by then.
  EXPECT_EQ(textOf(*open[0], "Box/Timer/Text"), "5");
  tester->advance(2.05);
  EXPECT_EQ(textOf(*open[0], "Box/Timer/Text"), "3");
  tester->advance(3.0);
  EXPECT_EQ(textOf(*open[0], "Box/Timer/Text"), "0");
  tester->advance(0.8);
  EXPECT_EQ(no, 0);
  tester->advance(0.3);
  EXPECT_EQ(no, 1);
  EXPECT_EQ(yes, 0);
  tester->advance(1.5);
  EXPECT_FALSE(fx->isDialogOpen());
}

TEST_F(FeedbackTest, AnsweredAutoRejectDialogDoesNotAnswerAgain) {
  fx->ShowDialog(
      "Join the table?", [this] { ++yes; }, [this] { ++no; }, true);
  tester->advance(1.0);
  fx->CloseDialog(nullptr);
  // Eight seconds have passed in total, well beyond the countdown, so a timer still running after
  // the answer would have raised the counter to 2.
  tester->advance(7.0);
  EXPECT_EQ(no, 1);
}

TEST_F(FeedbackTest, ExitDialogQuitsOnYesAndBackOnlyCloses) {
  fx->ShowExitDialog();
  auto open = dialogs();
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(textOf(*open[0], "Box/Message"), "Do you want to exit the app?");
  // The back key counts as No, which for this dialog means staying in the app.
  fx->CloseDialog(nullptr);
  tester->advance(0.3);
  EXPECT_FALSE(tester->world().application().quitRequested());
  EXPECT_TRUE(dialogs().empty());

  fx->ShowExitDialog();
  tester->advance(0.3);
  tapIn(*dialogs().at(0), "Box/YesBtn");
  EXPECT_TRUE(tester->world().application().quitRequested());
}

TEST_F(FeedbackTest, DialogsDieWithTheirScreen) {
  fx->ShowDialog("Saved", [this] { ++yes; });
  EXPECT_TRUE(fx->isDialogOpen());
  // The dialog goes without being answered: its OK action is dropped, and the later CloseDialog
  // finds nothing to run.
  tester->loadScreen("MainScene");
  EXPECT_FALSE(fx->isDialogOpen());
  fx->CloseDialog(nullptr);
  EXPECT_EQ(yes, 0);
}

TEST_F(FeedbackTest, HideLoadingWithoutAControllerClosesAll) {
  LoadingController* first = fx->ShowLoading();
  ASSERT_NE(first, nullptr);
  first->SetData_Default("Fetching User Details");
  EXPECT_EQ(tester->text("Canvas/Loading/Default/Message"), "Fetching User Details");
  fx->ShowLoading();
  LoadingController* third = fx->ShowLoading();
  // Naming a controller closes only that one. Two of the three indicators remain, and the next
  // ShowLoading makes it three again before the null call clears them all.
  fx->HideLoading(third);
  tester->frames(1);
  EXPECT_TRUE(fx->isLoadingOpen());
  fx->ShowLoading();
  fx->HideLoading(nullptr);
  // The service reports closed at once, but the objects are looked up only after another frame.
  EXPECT_FALSE(fx->isLoadingOpen());
  tester->frames(1);
  EXPECT_EQ(tester->world().find("Canvas/Loading"), nullptr);
}

TEST_F(FeedbackTest, ToastShowsItsTextForItsDuration) {
  fx->ShowToast("Copied", 2.0, "green_bg");
  tester->frames(1);
  EXPECT_EQ(tester->text("Canvas/Toast/Text"), "Copied");
  EXPECT_EQ(tester->object("Canvas/Toast").getComponent<tp::engine::Image>()->sprite, "green_bg");
  // 1.8 s is still inside the toast's two seconds; the 0.4 s added below takes it past the end.
  tester->advance(1.8);
  EXPECT_TRUE(tester->exists("Canvas/Toast"));
  tester->advance(0.4);
  EXPECT_FALSE(tester->exists("Canvas/Toast"));
}

TEST_F(FeedbackTest, TableFrontDressesDialogsAndToasts) {
  auto& table = tester->world().createObject("Table");
  auto& gameFx = table.addComponent<GameFX>();
  // The art is set on the table's own component before its first frame, and the dialogs and toasts
  // shown through it pick it up.
  gameFx.DialogBG = "table_dialog";
  gameFx.YesBtn = "table_yes";
  gameFx.ToastBG = "table_toast";
  tester->frames(1);
  DialogBoxController* dialog = GameFX::instance()->ShowDialog(
      "Drop?", nullptr, [this] { ++yes; }, [this] { ++no; });
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->BG->sprite, "table_dialog");
  EXPECT_EQ(dialog->YesImg->sprite, "table_yes");
  EXPECT_EQ(dialog->NoImg->sprite, "button");  // empty keeps the picture
  EXPECT_TRUE(gameFx.isDialogOpen());
  // No picture is passed here, so the toast takes the table's ToastBG.
  gameFx.ShowToast("Your Turn");
  tester->frames(1);
  EXPECT_EQ(tester->object("Canvas/Toast").getComponent<tp::engine::Image>()->sprite, "table_toast");
}

TEST_F(FeedbackTest, ConfiguredArtIsFoundByName) {
  // Nine pictures give the indexes 0 to 8. Index 0 yields the generic picture or, with the flag
  // set, a1; 9 is past the end and also falls back to a1; 3 is used directly.
  fx->Avatars = {"a0", "a1", "a2", "a3", "a4", "a5", "a6", "a7", "generic"};
  EXPECT_EQ(fx->GetProfilePicture(0, false), "generic");
  EXPECT_EQ(fx->GetProfilePicture(0, true), "a1");
  EXPECT_EQ(fx->GetProfilePicture(9, false), "a1");
  EXPECT_EQ(fx->GetProfilePicture(3, false), "a3");
  fx->Avatars.clear();
  // An empty list gives an empty name, so the fallbacks above must not index into it.
  EXPECT_EQ(fx->GetProfilePicture(3, false), "");

  fx->Games = {GameData{"rummy_points", "sq", "rd", "and", "ios", Orientation::Landscape},
               GameData{"rummy_pool", "sq2", "rd2", "", "", Orientation::Portrait}};
  ASSERT_NE(fx->GetGameData("rummy_pool"), nullptr);
  EXPECT_EQ(fx->GetGameData("rummy_pool")->squareIcon, "sq2");
  // Game names are matched with exact letter case, and an unknown name gives null, which callers
  // have to check.
  EXPECT_EQ(fx->GetGameData("Rummy_Pool"), nullptr);
}

}  // namespace
}  // namespace Velmora::test
