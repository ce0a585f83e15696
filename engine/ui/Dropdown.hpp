#pragma once

#include "engine/core/Event.hpp"
#include "engine/scene/Behaviour.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/ui/PointerHandler.hpp"
#include "engine/ui/Text.hpp"

#include <string>
#include <vector>

namespace tp::engine {

// A choice from a list of texts. A tap opens the list on top of the screen root: a full-screen
// "Blocker" (a tap on it closes the list) and "Dropdown List", a scroll view below the field (or
// above it when there is more room there) as tall as the screen allows, whose "Items" hold one
// button per option named "Item <index>: <text>", in the caption's font size and alignment, the
// chosen one marked and scrolled into view; a tap on an item selects it and closes the list.
class Dropdown : public Behaviour, public PointerHandler {
 public:
  Ref<Text> captionText;
  bool interactable = true;
  Event<int> onValueChanged;

  [[nodiscard]] const std::vector<std::string>& options() const { return options_; }
  void addOptions(const std::vector<std::string>& options);
  void clearOptions();
  // Index of the chosen option (0 while the list is empty).
  [[nodiscard]] int value() const { return value_; }
  void setValue(int index);
  void setValueWithoutNotify(int index);

  void show();
  void hide();
  [[nodiscard]] bool isExpanded() const { return static_cast<bool>(list_); }

  [[nodiscard]] unsigned pointerEvents() const override { return kPointerClick; }
  void onPointerClick(PointerEvent&) override;

 protected:
  void Awake() override { refresh(); }
  void OnDisable() override { hide(); }

 private:
  void refresh();
  std::vector<std::string> options_;
  int value_ = 0;
  Ref<GameObject> blocker_;
  Ref<GameObject> list_;
};

}  // namespace tp::engine
