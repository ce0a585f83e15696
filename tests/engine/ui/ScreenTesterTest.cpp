/*
 * Drives a small login screen through the screen tester the way a user would: typing, tapping,
 * dragging and pressing back. The builder creates the objects and wires their events to a
 * controller, which shows a toast from a coroutine and closes the dialog in its Update. The
 * fixture registers the builder under a scene name and loads it before each test. Tests then
 * address objects by path, and the last one checks that wrong paths and wrong kinds of object
 * throw.
 */
#include "engine/core/Waits.hpp"
#include "engine/testing/ScreenTester.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/PointerTrigger.hpp"
#include "engine/ui/Text.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tp::engine {
namespace {

// A small screen as an application would write one: a controller that shows a toast for two
// seconds after OK, closes its dialog on the back key, and accepts a card dropped on a slot.
class LoginController : public Behaviour {
 public:
  Ref<Text> toast;
  Ref<GameObject> dialog;
  Ref<Text> slotLabel;

  // The message is taken by value so that the coroutine keeps its own copy; the caller's temporary
  // string is gone once the routine has suspended.
  Routine showToast(std::string message) {
    toast->text = message;
    toast->gameObject().setActive(true);
    // The wait runs on the tester's clock, so a test passes it with advance() and not by sleeping.
    co_await seconds(2.0);
    toast->gameObject().setActive(false);
  }

 protected:
  void Update() override {
    // The dialog reference is tested first, so a controller without a dialog ignores the key.
    if (world().keys().getKeyDown(Key::Escape) && dialog) dialog->setActive(false);
  }
};

GameObject& box(GameObject& parent, const std::string& name, Vec2 at) {
  GameObject& object = parent.addChild(name);
  object.transform().anchoredPosition = at;
  object.transform().sizeDelta = {300.0f, 100.0f};
  // The image gives the object an area that pointer events can hit.
  object.addComponent<Image>();
  return object;
}

void buildLogin(World& world) {
  GameObject& canvas = world.createObject("Canvas");
  canvas.transform().stretchToParent();
  auto& controller = canvas.addComponent<LoginController>();
  GameObject& panel = canvas.addChild("Panel");
  panel.transform().stretchToParent();
  GameObject& mobile = box(panel, "Mobile", {0.0f, 300.0f});
  mobile.addComponent<InputField>().textComponent = &mobile.addChild("Text").addComponent<Text>();
  GameObject& ok = box(panel, "OkButton", {0.0f, 0.0f});
  // Both captures name references, so the lambda refers to the objects in the world and not to
  // locals of this function. It stays valid after the function returns, as long as those objects
  // live.
  ok.addComponent<Button>().onClick.add([&controller, &mobile] {
    controller.StartCoroutine(controller.showToast("Hello " + mobile.getComponent<InputField>()->text()));
  });
  GameObject& card = box(panel, "Card", {-300.0f, -400.0f});
  auto& dragging = card.addComponent<PointerTrigger>();
  // The card follows the pointer, so it ends up wherever the drag is released.
  dragging.onDragEvent.add([&card](PointerEvent& event) { card.transform().setPosition(event.position); });
  GameObject& slot = box(panel, "Slot", {300.0f, -400.0f});
  slot.setSiblingIndex(0);  // below the card, so the dragged card stays on top
  controller.slotLabel = &slot.addChild("Label").addComponent<Text>("empty");
  slot.addComponent<PointerTrigger>().onDropEvent.add([&controller](PointerEvent& event) {
    // A drop event may carry no dragged object; the label then shows "?".
    controller.slotLabel->text = event.dragged != nullptr ? event.dragged->name() : "?";
  });
  GameObject& toast = canvas.addChild("Toast");
  controller.toast = &toast.addComponent<Text>();
  toast.setActive(false);
  // Added last and stretched over the canvas, the dialog lies above the panel, and its image takes
  // the taps while it is active.
  GameObject& dialog = box(canvas, "Dialog", {0.0f, 0.0f});
  dialog.transform().stretchToParent();
  dialog.setActive(false);
  controller.dialog = &dialog;
}

struct TesterFixture : ::testing::Test {
  ScreenTester tester;
  void SetUp() override {
    // The name has to be registered before it can be loaded; an unknown one throws, as the misuse
    // test shows.
    tester.registerScreen("LoginScene", buildLogin);
    tester.loadScreen("LoginScene");
  }
};

TEST_F(TesterFixture, TapTypeAndAdvanceDriveAScreen) {
  EXPECT_EQ(tester.world().screens().activeScreen(), "LoginScene");
  tester.type("Canvas/Panel/Mobile", "9876543210");
  EXPECT_TRUE(tester.tap("Canvas/Panel/OkButton"));
  EXPECT_TRUE(tester.isActive("Canvas/Toast"));
  EXPECT_EQ(tester.text("Canvas/Toast"), "Hello 9876543210");
  // The toast stays for 2.0 seconds: 1.9 is just before its end, and 0.2 more makes 2.1.
  tester.advance(1.9);
  EXPECT_TRUE(tester.isActive("Canvas/Toast"));
  tester.advance(0.2);
  EXPECT_FALSE(tester.isActive("Canvas/Toast"));
}

TEST_F(TesterFixture, AnOpenDialogTakesTapsAndTheBackKeyClosesIt) {
  tester.object("Canvas/Dialog").setActive(true);
  // tap() reports whether the named object got the tap. Here the dialog covers the button, so the
  // result is false and no toast appears.
  EXPECT_FALSE(tester.tap("Canvas/Panel/OkButton"));
  EXPECT_FALSE(tester.isActive("Canvas/Toast"));
  tester.pressBack();
  EXPECT_FALSE(tester.isActive("Canvas/Dialog"));
  EXPECT_TRUE(tester.tap("Canvas/Panel/OkButton"));
}

TEST_F(TesterFixture, DragFromOneObjectToAnotherDropsOnTheTarget) {
  tester.drag("Canvas/Panel/Card", "Canvas/Panel/Slot");
  // The text is read from the Label child, although the path names the slot.
  EXPECT_EQ(tester.text("Canvas/Panel/Slot"), "Card");
  const Rect slot = tester.object("Canvas/Panel/Slot").transform().worldRect();
  EXPECT_TRUE(slot.contains(tester.object("Canvas/Panel/Card").transform().position()));
}

TEST_F(TesterFixture, MisuseFailsWithTheOffendingPath) {
  EXPECT_THROW(tester.loadScreen("NoScene"), std::runtime_error);
  EXPECT_THROW(tester.tap("Canvas/Panel/Missing"), std::runtime_error);
  EXPECT_THROW(tester.tap("Canvas/Dialog"), std::runtime_error);  // inactive
  // The card has neither a text of its own nor one beneath it.
  EXPECT_THROW((void)tester.text("Canvas/Panel/Card"), std::runtime_error);
  // The object exists and can be tapped, but has no input field to type into.
  EXPECT_THROW(tester.type("Canvas/Panel/OkButton", "x"), std::runtime_error);
  // Played clips come from a source the test must set first; until then the call throws.
  EXPECT_THROW((void)tester.playedClips(), std::runtime_error);
  tester.setPlayedClipsSource([] { return std::vector<std::string>{"button"}; });
  EXPECT_EQ(tester.playedClips(), (std::vector<std::string>{"button"}));
}

}  // namespace
}  // namespace tp::engine
