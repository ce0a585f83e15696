/*
 * Records key presses in the world's key state and passes editing to the selected object's input
 * field if that field is focused. Without one, typed text is dropped.
 */
#include "engine/input/KeyInput.hpp"

#include "engine/scene/World.hpp"
#include "engine/ui/InputField.hpp"

namespace tp::engine {
namespace {

InputField* focusedField(World& world) {
  GameObject* selected = world.selected();
  auto* field = selected != nullptr ? selected->getComponent<InputField>() : nullptr;
  return field != nullptr && field->isFocused() ? field : nullptr;
}

}  // namespace

void KeyInput::press(Key key) {
  // Recorded before the focus check, so a press counts even with no focused field.
  world_.keys().press(key);
  InputField* field = focusedField(world_);
  if (field == nullptr) return;
  if (key == Key::Backspace) field->backspace();
  if (key == Key::Enter) field->submit();
}

void KeyInput::typeText(std::string_view text) {
  if (InputField* field = focusedField(world_)) field->insert(text);
}

}  // namespace tp::engine
