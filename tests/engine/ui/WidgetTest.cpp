/*
 * Exercises the interactive widgets on a full-size canvas through simulated taps, drags and keys.
 * The fixture places image-backed objects by their offset from the screen centre, and each test
 * adds the widget it needs, listens to its events, and compares the reported values with the
 * widget's state. Paths such as Canvas/Mobile come from the names given when placing. Several
 * checks work from exact pixel positions, so sizes and offsets cannot be changed without redoing
 * their numbers.
 */
#include "engine/testing/ScreenTester.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Dropdown.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/Slider.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/Toggle.hpp"
#include "engine/ui/ToggleGroup.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace tp::engine {
namespace {

// A canvas filling the 1080 x 1920 screen with widgets placed on it one by one.
struct WidgetFixture : ::testing::Test {
  ScreenTester tester;
  // Owned by the tester's world; null until SetUp has run.
  GameObject* canvas = nullptr;

  void SetUp() override {
    canvas = &tester.world().createObject("Canvas");
    canvas->transform().stretchToParent();
  }
  // The offset is from the canvas centre, so {0, 0} lands at (540, 960) on the screen. The image
  // makes the object something the pointer can hit.
  GameObject& place(const std::string& name, Vec2 at, Vec2 size = {200.0f, 80.0f}) {
    GameObject& object = canvas->addChild(name);
    object.transform().anchoredPosition = at;
    object.transform().sizeDelta = size;
    object.addComponent<Image>();
    return object;
  }
  InputField& field(const std::string& name, Vec2 at) {
    GameObject& object = place(name, at);
    auto& input = object.addComponent<InputField>();
    GameObject& label = object.addChild("Text");
    // The field shows its content through this child, which is why a test can read the displayed
    // text separately from the field's own text().
    input.textComponent = &label.addComponent<Text>();
    return input;
  }
};

TEST_F(WidgetFixture, ButtonClicksOnlyWhileInteractableAndThroughItsLabel) {
  GameObject& ok = place("OkButton", {0.0f, 0.0f});
  ok.addChild("Label").addComponent<Text>("<b>OK</b>");
  int clicks = 0;
  Button& button = ok.addComponent<Button>();
  button.onClick.add([&] { ++clicks; });
  // The label has no button of its own; the click has to travel up to its parent.
  EXPECT_TRUE(tester.tap("Canvas/OkButton/Label"));
  button.interactable = false;
  // The result is left unchecked because only the click count matters: a disabled button must not
  // raise it.
  tester.tap("Canvas/OkButton");
  EXPECT_EQ(clicks, 1);
  // The text comes back without its bold markers.
  EXPECT_EQ(tester.text("Canvas/OkButton"), "OK");
}

TEST_F(WidgetFixture, InputFieldFiltersTypedTextByContentType) {
  struct Case {
    InputField::ContentType type;
    // Zero means no limit.
    std::size_t limit;
    std::string typed;
    std::string kept;
  };
  // Characters that do not fit are dropped one by one and the rest kept. "-98-76" loses only its
  // second minus and "12.5.0" only its second point, which leaves "12.50".
  const Case cases[] = {
      {InputField::ContentType::Standard, 0, "Hi there ₹", "Hi there ₹"},
      {InputField::ContentType::Pin, 0, "12a3-4", "1234"},
      {InputField::ContentType::IntegerNumber, 10, "-98-76", "-9876"},
      {InputField::ContentType::DecimalNumber, 0, "12.5.0", "12.50"},
      {InputField::ContentType::Alphanumeric, 0, "ab_c 9!", "abc9"},
      {InputField::ContentType::Standard, 4, "₹₹₹₹₹₹", "₹₹₹₹"},  // limit counts characters
      {InputField::ContentType::IntegerNumber, 10, "98765432109", "9876543210"},
  };
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::string name = "Field" + std::to_string(row);
    // The fields are 80 high and 100 apart, so none covers another. The row is advanced here,
    // after the name above has used it.
    InputField& input = field(name, {0.0f, -800.0f + 100.0f * static_cast<float>(row++)});
    input.contentType = c.type;
    input.characterLimit = c.limit;
    tester.type("Canvas/" + name, c.typed);
    EXPECT_EQ(input.text(), c.kept);
  }
}

TEST_F(WidgetFixture, InputFieldReportsChangesAndEndsEditOnEnterOrPressElsewhere) {
  InputField& mobile = field("Mobile", {0.0f, 200.0f});
  InputField& otp = field("Otp", {0.0f, 0.0f});
  otp.contentType = InputField::ContentType::Pin;
  std::vector<std::string> changes;
  std::vector<std::string> ended;
  mobile.onValueChanged.add([&](const std::string& text) { changes.push_back(text); });
  mobile.onEndEdit.add([&](const std::string& text) { ended.push_back(text); });
  tester.type("Canvas/Mobile", "98");
  tester.press(Key::Backspace);
  // Typing "98" in one go reports a single change; the backspace reports the second.
  EXPECT_EQ(changes, (std::vector<std::string>{"98", "9"}));
  tester.type("Canvas/Otp", "4321");  // focusing another field ends the first edit
  EXPECT_EQ(ended, (std::vector<std::string>{"9"}));
  EXPECT_FALSE(mobile.isFocused());
  // A pin field displays one star per character, while text() still returns the digits.
  EXPECT_EQ(tester.text("Canvas/Otp/Text"), "****");
  tester.press(Key::Enter);
  EXPECT_FALSE(otp.isFocused());
  tester.keyboard().typeText("5");  // nothing focused: dropped
  EXPECT_EQ(otp.text(), "4321");
  tester.tap("Canvas/Mobile");
  tester.pointer().click({5.0f, 5.0f});  // empty spot
  EXPECT_FALSE(mobile.isFocused());
  // Focusing the field again and leaving it counts as a second edit, even though its text did not
  // change.
  EXPECT_EQ(ended.size(), 2u);
}

TEST_F(WidgetFixture, ToggleGroupKeepsExactlyOneOn) {
  ToggleGroup& group = canvas->addComponent<ToggleGroup>();
  std::vector<Toggle*> tabs;
  for (int i = 0; i < 3; ++i) {
    GameObject& tab = place("Tab" + std::to_string(i), {-300.0f + 300.0f * static_cast<float>(i), 600.0f});
    Toggle& toggle = tab.addComponent<Toggle>();
    toggle.checkmark = &tab.addChild("Check");
    // Membership is what makes the tabs exclusive: switching one on switches the previous one off,
    // along with its checkmark.
    toggle.setGroup(&group);
    tabs.push_back(&toggle);
  }
  tabs[0]->setIsOn(true);
  tester.tap("Canvas/Tab2");
  EXPECT_FALSE(tabs[0]->isOn());
  EXPECT_TRUE(tabs[2]->isOn());
  EXPECT_FALSE(tester.isActive("Canvas/Tab0/Check"));
  tester.tap("Canvas/Tab2");  // the one that is on stays on
  EXPECT_EQ(group.activeToggle(), tabs[2]);
  // From here a tap on the active tab may leave the group with none on, and activeToggle() then
  // returns null.
  group.allowSwitchOff = true;
  tester.tap("Canvas/Tab2");
  EXPECT_EQ(group.activeToggle(), nullptr);
}

TEST_F(WidgetFixture, SliderFollowsPressAndDragAndClamps) {
  GameObject& bar = place("Volume", {0.0f, 0.0f}, {1000.0f, 50.0f});  // x from 40 to 1040
  Slider& slider = bar.addComponent<Slider>();
  slider.maxValue = 10.0f;
  slider.wholeNumbers = true;
  GameObject& fillObject = bar.addChild("Fill");
  slider.fill = &fillObject.addComponent<Image>();
  std::vector<float> values;
  slider.onValueChanged.add([&](float v) { values.push_back(v); });
  tester.pointer().click({290.0f, 960.0f});
  // The press lies 250 along a bar of 1000, a quarter of the range 0 to 10.
  EXPECT_EQ(slider.value(), 3.0f);  // 2.5 rounds up
  tester.pointer().drag({290.0f, 960.0f}, {2000.0f, 960.0f}, 4);
  // The drag ends at x 2000, beyond the bar's right end at 1040, so the value stops at the
  // maximum.
  EXPECT_EQ(slider.value(), 10.0f);
  EXPECT_FLOAT_EQ(slider.fill->fillAmount(), 1.0f);
  // Values set from code are clamped as well, here to the minimum of 0, and they notify like the
  // pointer does.
  slider.setValue(-4.0f);
  EXPECT_EQ(slider.value(), 0.0f);
  // Only the first and last reports are checked, since the drag may report values in between.
  EXPECT_EQ(values.front(), 3.0f);
  EXPECT_EQ(values.back(), 0.0f);
}

TEST_F(WidgetFixture, DropdownOpensAListAndTheChosenItemBecomesTheCaption) {
  GameObject& box = place("Speed", {0.0f, 0.0f});
  Dropdown& dropdown = box.addComponent<Dropdown>();
  dropdown.captionText = &box.addChild("Label").addComponent<Text>();
  dropdown.addOptions({"0.5", "0.75", "1", "1.5"});
  // The caption changes but the listener is not called; index 2 is the option "1".
  dropdown.setValueWithoutNotify(2);
  int chosen = -1;
  dropdown.onValueChanged.add([&](int index) { chosen = index; });
  EXPECT_EQ(tester.text("Canvas/Speed/Label"), "1");
  tester.tap("Canvas/Speed");
  ASSERT_TRUE(dropdown.isExpanded());
  // Item names combine the index and the option text, and the list hangs under the canvas and not
  // under the dropdown.
  EXPECT_TRUE(tester.tap("Canvas/Dropdown List/Items/Item 3: 1.5"));
  EXPECT_EQ(chosen, 3);
  EXPECT_EQ(tester.text("Canvas/Speed/Label"), "1.5");
  EXPECT_FALSE(dropdown.isExpanded());
  // The dropdown counts as closed at once, but the list object is looked for only after another
  // frame has run.
  tester.frames(1);
  EXPECT_FALSE(tester.exists("Canvas/Dropdown List"));
  tester.tap("Canvas/Speed");
  tester.pointer().click({5.0f, 5.0f});  // the blocker closes it without a choice
  EXPECT_FALSE(dropdown.isExpanded());
  EXPECT_EQ(dropdown.value(), 3);
}

// A list longer than the screen opens where there is more room, stays on the screen with the
// chosen item in view and legible, and a drag brings the other items up to be chosen.
TEST_F(WidgetFixture, ALongDropdownListStaysOnTheScreenAndScrolls) {
  // The field is centred at y 160 and spans 120 to 200, so there is far more room above it than
  // below.
  GameObject& box = place("State", {0.0f, -800.0f});
  Dropdown& dropdown = box.addComponent<Dropdown>();
  dropdown.captionText = &box.addChild("Label").addComponent<Text>();
  std::vector<std::string> states;
  for (int i = 0; i < 36; ++i) states.push_back("State " + std::to_string(i));
  dropdown.addOptions(states);
  // An item in the middle of the 36 proves that the list scrolls to the choice when it opens.
  dropdown.setValueWithoutNotify(20);
  tester.tap("Canvas/State");
  ASSERT_TRUE(dropdown.isExpanded());

  const Rect list = tester.object("Canvas/Dropdown List").transform().worldRect();
  const Rect field = box.transform().worldRect();
  EXPECT_GE(list.y, field.y + field.height) << "opens above the field, where the room is";
  EXPECT_LE(list.y + list.height, tester.world().screenSize().y);
  // At least 800 high, so the list cannot pass by shrinking to a few rows.
  EXPECT_GE(list.height, 10.0f * field.height);
  // True only if the whole item lies inside the list's rectangle, with half a pixel allowed for
  // rounding. It compares positions, so it works for clipped items too.
  const auto shown = [&](int index) {
    const Rect item =
        tester.object("Canvas/Dropdown List/Items/Item " + std::to_string(index) + ": State " + std::to_string(index))
            .transform()
            .worldRect();
    return item.y >= list.y - 0.5f && item.y + item.height <= list.y + list.height + 0.5f;
  };
  EXPECT_TRUE(shown(20));
  EXPECT_FALSE(shown(0));
  const Color back = tester.object("Canvas/Dropdown List").getComponent<Image>()->color;
  const Color ink =
      tester.object("Canvas/Dropdown List/Items/Item 20: State 20/Item Label").getComponent<Text>()->color;
  // Weighs green most and blue least, as the eye does, so two colours that differ in hue but look
  // equally bright fail the check.
  const auto luminance = [](Color c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; };
  EXPECT_GT(std::abs(luminance(ink) - luminance(back)), 0.5f) << "item text must stand out from the list";

  const Vec2 middle = list.center();
  // The distance is far more than the list can scroll, so it ends at the top whatever the item
  // height.
  tester.pointer().drag(middle, {middle.x, middle.y - 3000.0f}, 10);  // pulls the top of the list down
  EXPECT_TRUE(shown(0));
  // The press that ended the drag must not have chosen an item or closed the list; this tap makes
  // the choice.
  EXPECT_TRUE(tester.tap("Canvas/Dropdown List/Items/Item 0: State 0"));
  EXPECT_EQ(dropdown.value(), 0);
  EXPECT_FALSE(dropdown.isExpanded());
}

}  // namespace
}  // namespace tp::engine
