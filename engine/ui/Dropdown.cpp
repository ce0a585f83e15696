/*
 * Keeps the options and the chosen index, and builds the open list from scratch on each show().
 * Every change of options or index ends in refresh(), which copies the chosen text to the caption.
 * The blocker and the list hang from the root object, not from the dropdown, so hide() must
 * destroy both; it runs on a choice, a tap outside, a second tap on the field, or disabling.
 */
#include "engine/ui/Dropdown.hpp"

#include "engine/scene/GameObject.hpp"
#include "engine/scene/World.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/PointerTrigger.hpp"
#include "engine/ui/RectMask.hpp"
#include "engine/ui/ScrollList.hpp"

#include <algorithm>
#include <cmath>

namespace tp::engine {
namespace {

// The open list: light text on a dark face, the chosen item marked.
constexpr Color kListColor{0.12f, 0.14f, 0.20f, 1.0f};
// Fully transparent, yet the item's Image still takes taps, because hit testing asks for an
// enabled graphic, not a visible one.
constexpr Color kItemColor{0.0f, 0.0f, 0.0f, 0.0f};
constexpr Color kChosenItemColor{0.27f, 0.32f, 0.45f, 1.0f};
constexpr Color kItemTextColor{0.96f, 0.96f, 0.98f, 1.0f};
constexpr float kItemTextInset = 20.0f;

}  // namespace

void Dropdown::addOptions(const std::vector<std::string>& options) {
  // The index stays as it was, so filling an empty dropdown shows option 0 without raising
  // onValueChanged.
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
  // Keeps the index within the options, or at 0 when there are none; refresh() relies on this to
  // index the vector.
  value_ = std::clamp(index, 0, last);
  refresh();
}

void Dropdown::setValue(int index) {
  const int before = value_;
  setValueWithoutNotify(index);
  // Compared after clamping: with three options and 2 chosen, setValue(9) lands on 2 again and
  // raises nothing.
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
  // Created before the list, which has to lie above it for its items to get their taps.
  GameObject& blocker = world().createObject("Blocker", &top);
  blocker.transform().stretchToParent();
  blocker.addComponent<Image>().color = Color{0.0f, 0.0f, 0.0f, 0.0f};
  blocker.addComponent<PointerTrigger>().onClick.add([this](PointerEvent&) { hide(); });
  blocker_ = &blocker;

  // The list opens below the field, or above it when there is more room there, and shows as
  // many items as fit on the screen; the rest scroll into view with a drag.
  const Rect own = transform().worldRect();
  const Rect screen = top.transform().worldRect();
  const float itemHeight = own.height;
  const float below = own.y - screen.y;
  const float above = screen.y + screen.height - (own.y + own.height);
  const float allItems = itemHeight * static_cast<float>(options_.size());
  // World y grows upwards. With items 100 high, 8 options, 450 below and 350 above, the list opens
  // below even though 800 does not fit, and shows floor(4.5) = 4 items.
  const bool opensBelow = allItems <= below || below >= above;
  const float room = std::max(itemHeight, opensBelow ? below : above);
  const float shownItems = std::min(static_cast<float>(options_.size()), std::floor(room / itemHeight));

  GameObject& list = world().createObject("Dropdown List", &top);
  list.transform().setSize({own.width, itemHeight * std::max(1.0f, shownItems)});
  // The pivot is the edge touching the field, so the list grows away from it.
  list.transform().pivot = {0.5f, opensBelow ? 1.0f : 0.0f};
  list.transform().setPosition({own.center().x, opensBelow ? own.y : own.y + own.height});
  list.addComponent<Image>().color = kListColor;
  list.addComponent<RectMask>();
  auto& scroll = list.addComponent<ScrollList>();
  GameObject& items = list.addChild("Items");
  items.transform().anchorMin = {0.0f, 1.0f};
  items.transform().anchorMax = {1.0f, 1.0f};
  items.transform().pivot = {0.0f, 1.0f};
  items.transform().sizeDelta = {0.0f, allItems};
  scroll.content = &items;

  const Text* caption = captionText.get();
  for (std::size_t i = 0; i < options_.size(); ++i) {
    GameObject& item = items.addChild("Item " + std::to_string(i) + ": " + options_[i]);
    item.transform().anchorMin = {0.0f, 1.0f};
    item.transform().anchorMax = {1.0f, 1.0f};
    item.transform().pivot = {0.5f, 1.0f};
    item.transform().sizeDelta = {0.0f, itemHeight};
    item.transform().anchoredPosition = {0.0f, -itemHeight * static_cast<float>(i)};
    item.addComponent<Image>().color = static_cast<int>(i) == value_ ? kChosenItemColor : kItemColor;
    item.addComponent<Button>().onClick.add([this, i] {
      setValue(static_cast<int>(i));
      hide();
    });
    GameObject& label = item.addChild("Item Label");
    label.transform().stretchToParent();
    label.transform().sizeDelta = {-2.0f * kItemTextInset, 0.0f};
    auto& text = label.addComponent<Text>(options_[i]);
    // Lets the tap reach the item's own Image instead of the label.
    text.raycastTarget = false;
    text.color = kItemTextColor;
    if (caption != nullptr) {
      text.fontSize = caption->fontSize;
      text.alignment = caption->alignment;
    }
  }
  list_ = &list;
  // The chosen item in view: at the top of the list, or as far down as the list goes.
  const float chosenTop = itemHeight * static_cast<float>(value_);
  // Moving the content up by n item heights puts item n at the top. With 8 items of 100 in a list
  // 400 high, item 6 asks for 600 but gets 400, the end of the scroll range, which shows items 4
  // to 7.
  items.transform().anchoredPosition.y =
      std::clamp(chosenTop, 0.0f, std::max(0.0f, allItems - list.transform().size().y));
}

void Dropdown::hide() {
  // Both references are empty while closed, so a call then changes nothing.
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
