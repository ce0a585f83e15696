#include "engine/ui/Dropdown.hpp"

#include "engine/scene/GameObject.hpp"
#include "engine/scene/World.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/PointerTrigger.hpp"

#include <algorithm>

namespace tp::engine {

void Dropdown::addOptions(const std::vector<std::string>& options) {
  options_.insert(options_.end(), options.begin(), options.end());
  refresh();
}

void Dropdown::clearOptions() {
  options_.clear();
  value_ = 0;
  refresh();
}

void Dropdown::setValueWithoutNotify(int index) {
  const int last = std::max(0, static_cast<int>(options_.size()) - 1);
  value_ = std::clamp(index, 0, last);
  refresh();
}

void Dropdown::setValue(int index) {
  const int before = value_;
  setValueWithoutNotify(index);
  if (value_ != before) onValueChanged.invoke(value_);
}

void Dropdown::onPointerClick(PointerEvent&) {
  if (!interactable || !isActiveAndEnabled()) return;
  if (isExpanded()) {
    hide();
  } else {
    show();
  }
}

void Dropdown::show() {
  if (isExpanded() || options_.empty()) return;
  GameObject& top = gameObject().root();
  GameObject& blocker = world().createObject("Blocker", &top);
  blocker.transform().stretchToParent();
  blocker.addComponent<Image>().color = Color{0.0f, 0.0f, 0.0f, 0.0f};
  blocker.addComponent<PointerTrigger>().onClick.add([this](PointerEvent&) { hide(); });
  blocker_ = &blocker;

  const Rect own = transform().worldRect();
  GameObject& list = world().createObject("Dropdown List", &top);
  list.transform().setSize({own.width, own.height * static_cast<float>(options_.size())});
  list.transform().pivot = {0.5f, 1.0f};
  list.transform().setPosition({own.center().x, own.y});
  list.addComponent<Image>();
  for (std::size_t i = 0; i < options_.size(); ++i) {
    GameObject& item = list.addChild("Item " + std::to_string(i) + ": " + options_[i]);
    item.transform().anchorMin = {0.0f, 1.0f};
    item.transform().anchorMax = {1.0f, 1.0f};
    item.transform().pivot = {0.5f, 1.0f};
    item.transform().sizeDelta = {0.0f, own.height};
    item.transform().anchoredPosition = {0.0f, -own.height * static_cast<float>(i)};
    item.addComponent<Image>();
    item.addComponent<Button>().onClick.add([this, i] {
      setValue(static_cast<int>(i));
      hide();
    });
    GameObject& label = item.addChild("Item Label");
    label.transform().stretchToParent();
    label.addComponent<Text>(options_[i]).raycastTarget = false;
  }
  list_ = &list;
}

void Dropdown::hide() {
  if (GameObject* list = list_.get()) world().destroy(*list);
  if (GameObject* blocker = blocker_.get()) world().destroy(*blocker);
  list_.reset();
  blocker_.reset();
}

void Dropdown::refresh() {
  if (Text* caption = captionText.get()) {
    caption->text = options_.empty() ? std::string() : options_[static_cast<std::size_t>(value_)];
  }
}

}  // namespace tp::engine
