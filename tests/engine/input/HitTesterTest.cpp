/*
 * Checks which objects lie under a screen point and in what order, using a small world on a
 * virtual clock. The fixture builds 200 x 200 image boxes around the screen centre, so boxes
 * without an offset overlap and (500, 500) meets them all. Each test changes the tree or a flag,
 * then compares the names of the hits, topmost first.
 */
#include "engine/core/VirtualClock.hpp"
#include "engine/input/HitTester.hpp"
#include "engine/scene/World.hpp"
#include "engine/ui/CanvasGroup.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"

#include <gtest/gtest.h>

namespace tp::engine {
namespace {

struct HitFixture : ::testing::Test {
  VirtualClock clock;
  World world{clock, Vec2{1000.0f, 1000.0f}};

  // A 200 x 200 tap target centred on the screen.
  GameObject& target(const std::string& name, GameObject* parent = nullptr) {
    GameObject& object = world.createObject(name, parent);
    object.transform().sizeDelta = {200.0f, 200.0f};
    object.addComponent<Image>();
    return object;
  }
  // Names instead of pointers, so a failed comparison prints readable lists.
  std::vector<std::string> namesAt(Vec2 point) const {
    std::vector<std::string> names;
    for (GameObject* hit : HitTester::raycastAll(world, point)) names.push_back(hit->name());
    return names;
  }
};

TEST_F(HitFixture, TopmostFirstByRootChildAndSiblingOrder) {
  GameObject& back = target("Back");
  GameObject& panel = target("Panel", &back);
  target("Early", &panel);
  target("Late", &panel);
  target("Overlay");  // a later root
  EXPECT_EQ(namesAt({500.0f, 500.0f}), (std::vector<std::string>{"Overlay", "Late", "Early", "Panel", "Back"}));
  panel.find("Early")->setAsLastSibling();
  EXPECT_EQ(namesAt({500.0f, 500.0f})[1], "Early");
  // The boxes span 400 to 600 across, so 700 misses them all.
  EXPECT_TRUE(namesAt({700.0f, 500.0f}).empty());
}

TEST_F(HitFixture, OnlyActiveEnabledTapTargetsAreHit) {
  GameObject& off = target("Inactive");
  off.setActive(false);
  GameObject& untappable = target("NoRaycast");
  untappable.getComponent<Image>()->raycastTarget = false;
  GameObject& disabled = target("DisabledImage");
  disabled.getComponent<Image>()->setEnabled(false);
  // Has a size but no graphic, so there is nothing to tap.
  GameObject& plain = world.createObject("NoGraphic");
  plain.transform().sizeDelta = {200.0f, 200.0f};
  GameObject& label = world.createObject("Label");
  label.addComponent<Text>("tap me");
  EXPECT_EQ(namesAt({500.0f, 500.0f}), (std::vector<std::string>{"Label"}));
  off.setActive(true);
  // Active again, it lies under Label because it was created earlier.
  EXPECT_EQ(namesAt({500.0f, 500.0f}), (std::vector<std::string>{"Label", "Inactive"}));
}

TEST_F(HitFixture, GroupThatLetsTapsThroughHidesItsWholeSubtree) {
  target("Slot");
  GameObject& card = target("Card");
  target("Face", &card);
  auto& group = card.addComponent<CanvasGroup>();
  group.blocksRaycasts = false;
  // Face has no group of its own; it drops out because its parent's group lets taps through.
  EXPECT_EQ(namesAt({500.0f, 500.0f}), (std::vector<std::string>{"Slot"}));
  group.blocksRaycasts = true;
  EXPECT_EQ(namesAt({500.0f, 500.0f}), (std::vector<std::string>{"Face", "Card", "Slot"}));
}

TEST_F(HitFixture, ChildOutsideItsParentIsStillHitWithoutAMask) {
  GameObject& parent = target("Parent");
  GameObject& child = target("Child", &parent);
  // Moves the child to 700 to 900 across, clear of the parent's 400 to 600.
  child.transform().anchoredPosition = {300.0f, 0.0f};
  EXPECT_EQ(namesAt({800.0f, 500.0f}), (std::vector<std::string>{"Child"}));
}

}  // namespace
}  // namespace tp::engine
