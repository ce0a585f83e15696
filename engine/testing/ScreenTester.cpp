/*
 * Turns object paths into simulated input on a private world and virtual clock. Every path goes
 * through object(), which throws when nothing is there, so the other methods can use its result
 * unchecked. Taps and drags aim at world-space centres and go through the pointer, so they meet
 * whatever lies on top, as a player's finger would.
 */
#include "engine/testing/ScreenTester.hpp"

#include "engine/input/HitTester.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/Text.hpp"

#include <stdexcept>

namespace tp::engine {

ScreenTester::ScreenTester(Vec2 screenSize)
    : world_(clock_, screenSize), runner_(world_.loop(), clock_), pointer_(world_), keyboard_(world_) {}

void ScreenTester::registerScreen(std::string name, ScreenBuilder builder) {
  world_.screens().registerScreen(std::move(name), std::move(builder));
}

void ScreenTester::loadScreen(std::string_view name) {
  if (!world_.screens().load(name)) throw std::runtime_error("No screen named '" + std::string(name) + "'");
  // The screen must have loaded before this frame can run its objects.
  runner_.frames(1);
}

GameObject& ScreenTester::object(std::string_view path) const {
  GameObject* found = world_.find(path);
  if (found == nullptr) throw std::runtime_error("No object at '" + std::string(path) + "'");
  return *found;
}

bool ScreenTester::isActive(std::string_view path) const { return object(path).activeInHierarchy(); }

Vec2 ScreenTester::centreOf(std::string_view path) const {
  const RectTransform& place = object(path).transform();
  return place.localToWorld(place.rect().center());
}

bool ScreenTester::tap(std::string_view path) {
  GameObject& target = object(path);
  if (!target.activeInHierarchy()) throw std::runtime_error("Cannot tap '" + std::string(path) + "': it is inactive");
  const Vec2 point = centreOf(path);
  // Looked up before the click, since click handlers may change what lies at this point.
  GameObject* hit = HitTester::topmost(world_, point);
  pointer_.click(point);
  // A hit on a child counts, such as the label inside a button.
  return hit != nullptr && (hit == &target || hit->isChildOf(target));
}

void ScreenTester::type(std::string_view path, std::string_view text) {
  tap(path);
  auto* field = object(path).getComponent<InputField>();
  // The tap's own result is ignored; focus decides, so a covered or non-interactable field ends
  // here.
  if (field == nullptr || !field->isFocused()) {
    throw std::runtime_error("Cannot type into '" + std::string(path) + "': no focused input field there");
  }
  keyboard_.typeText(text);
}

void ScreenTester::drag(std::string_view fromPath, std::string_view toPath, int steps) {
  // Only the start must be active; the end just has to exist.
  if (!isActive(fromPath)) throw std::runtime_error("Cannot drag '" + std::string(fromPath) + "': it is inactive");
  pointer_.drag(centreOf(fromPath), centreOf(toPath), steps);
}

void ScreenTester::pressBack() {
  keyboard_.press(Key::Escape);
  runner_.frames(1);
}

std::string ScreenTester::text(std::string_view path) const {
  const GameObject& target = object(path);
  // The object's own text wins over its children's, so an input field gives its real content
  // rather than the masked text shown.
  if (const auto* label = target.getComponent<Text>()) return label->plainText();
  if (const auto* field = target.getComponent<InputField>()) return field->text();
  if (const auto* label = target.getComponentInChildren<Text>()) return label->plainText();
  throw std::runtime_error("No text at '" + std::string(path) + "'");
}

std::vector<std::string> ScreenTester::playedClips() const {
  if (!playedClips_) throw std::runtime_error("No audio record is plugged into this screen tester");
  return playedClips_();
}

}  // namespace tp::engine
