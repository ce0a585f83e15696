/*
 * Holds the text of one field and its focus. Typed text passes through insert(), which filters it
 * by content type, and then setText(), which cuts it to the limit and raises onValueChanged if it
 * differs. Focus is tied to the world's selected object, so activating one field ends the edit in
 * another.
 */
#include "engine/ui/InputField.hpp"

#include "engine/scene/GameObject.hpp"
#include "engine/scene/World.hpp"
#include "engine/ui/detail/Utf8.hpp"

namespace tp::engine {

void InputField::setTextWithoutNotify(std::string_view text) {
  text_ = detail::utf8Prefix(text, characterLimit);
  refresh();
}

void InputField::setText(std::string_view text) {
  // Compared after the cut, so text that only differs beyond the limit raises no event.
  const std::string before = text_;
  setTextWithoutNotify(text);
  if (text_ != before) onValueChanged.invoke(text_);
}

void InputField::activate() {
  if (focused_ || !interactable || !isActiveAndEnabled()) return;
  if (GameObject* previous = world().selected(); previous != nullptr && previous != &gameObject()) {
    // The other field lets go first: its deactivate() clears the selection and raises onEndEdit
    // before this field is selected.
    if (auto* other = previous->getComponent<InputField>()) other->deactivate();
  }
  world().setSelected(&gameObject());
  focused_ = true;
}

void InputField::deactivate() {
  if (!focused_) return;
  // Cleared before onEndEdit, so a handler that calls deactivate() again returns at once.
  focused_ = false;
  if (world().selected() == &gameObject()) world().setSelected(nullptr);
  onEndEdit.invoke(text_);
}

bool InputField::accepts(char32_t c, std::string_view sofar) const {
  const bool digit = c >= U'0' && c <= U'9';
  switch (contentType) {
    case ContentType::Standard:
    case ContentType::Password:
      return c >= 0x20 && c != 0x7F;
    case ContentType::Pin:
      return digit;
    case ContentType::IntegerNumber:
      return digit || (c == U'-' && sofar.empty());
    case ContentType::DecimalNumber:
      return digit || (c == U'-' && sofar.empty()) || (c == U'.' && sofar.find('.') == std::string_view::npos);
    case ContentType::Alphanumeric:
      return digit || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
  }
  return false;
}

void InputField::insert(std::string_view typed) {
  if (!focused_) return;
  std::string next = text_;
  for (const auto& [character, bytes] : detail::utf8Split(typed)) {
    // A limit of 0 means none. For a Pin limited to 4 and holding "12", typing "3a45" adds 3,
    // skips a, adds 4, then stops before 5.
    if (characterLimit != 0 && detail::utf8Length(next) >= characterLimit) break;
    if (accepts(character, next)) next += bytes;
  }
  setText(next);
}

void InputField::backspace() {
  if (!focused_ || text_.empty()) return;
  setText(detail::utf8DropLast(text_));
}

void InputField::onPointerClick(PointerEvent&) { activate(); }

void InputField::refresh() {
  if (Text* shown = textComponent.get()) {
    const bool hidden = contentType == ContentType::Password || contentType == ContentType::Pin;
    // One star per character, not per byte, so the mask matches what was typed.
    shown->text = hidden ? std::string(detail::utf8Length(text_), '*') : text_;
  }
  if (GameObject* hint = placeholder.get()) hint->setActive(text_.empty());
}

}  // namespace tp::engine
