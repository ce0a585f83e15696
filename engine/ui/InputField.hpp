#pragma once

#include "engine/core/Event.hpp"
#include "engine/scene/Behaviour.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/ui/PointerHandler.hpp"
#include "engine/ui/Text.hpp"

#include <string>
#include <string_view>

namespace tp::engine {

// An editable line of text. A tap focuses it (the world's selected object); typed text and
// Backspace go to the focused field, Enter submits it, a press elsewhere ends the edit.
// Typed text is filtered by the content type and cut at characterLimit (code points, 0: none).
class InputField : public Behaviour, public PointerHandler {
 public:
  enum class ContentType { Standard, IntegerNumber, DecimalNumber, Alphanumeric, Pin, Password };

  Ref<Text> textComponent;      // shows the text (stars for Password and Pin)
  Ref<GameObject> placeholder;  // shown while the text is empty
  ContentType contentType = ContentType::Standard;
  std::size_t characterLimit = 0;
  bool interactable = true;

  Event<const std::string&> onValueChanged;
  Event<const std::string&> onEndEdit;

  [[nodiscard]] const std::string& text() const { return text_; }
  // Sets the text (cut at the limit) and raises onValueChanged when it changed.
  void setText(std::string_view text);
  void setTextWithoutNotify(std::string_view text);

  [[nodiscard]] bool isFocused() const { return focused_; }
  void activate();
  // Ends the edit: raises onEndEdit with the text.
  void deactivate();

  // Keyboard entry while focused: filtered insert, delete of the last code point, submit.
  void insert(std::string_view typed);
  void backspace();
  void submit() { deactivate(); }

  [[nodiscard]] unsigned pointerEvents() const override { return kPointerClick; }
  void onPointerClick(PointerEvent&) override;

 protected:
  void Awake() override { refresh(); }
  void OnDisable() override { deactivate(); }

 private:
  [[nodiscard]] bool accepts(char32_t character, std::string_view sofar) const;
  void refresh();

  std::string text_;
  bool focused_ = false;
};

}  // namespace tp::engine
