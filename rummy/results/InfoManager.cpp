/*
 * Slides the table's information panel in and out and fills it with rows. Showing and hiding are
 * coroutines on `infoBox`, each given a callback that switches the closing button. Filling is
 * independent of the slide: old rows are dropped and each new one lays itself out by the length of
 * its value.
 */
#include "rummy/results/InfoManager.hpp"

#include "app/SoundsManager.hpp"
#include "engine/scene/GameObject.hpp"
#include "engine/scene/World.hpp"
#include "engine/ui/LayoutRebuilder.hpp"

namespace Velmora::Rummy {

void InfoManager::Start() { ResetObj(); }

void InfoManager::ShowInfo() {
  if (sounds) sounds->PlayButtonSound();
  StartCoroutine(infoBox.slideIn([this] {
    if (InfoOption_Parent) tp::engine::LayoutRebuilder::rebuild(*InfoOption_Parent);
    if (hideBtn) hideBtn->setActive(true);
  }));
}

void InfoManager::HideInfo() {
  if (sounds) sounds->PlayButtonSound();
  slideOut();
}

void InfoManager::ResetObj() { slideOut(); }

void InfoManager::slideOut() {
  StartCoroutine(infoBox.slideOut([this] {
    if (hideBtn) hideBtn->setActive(false);
  }));
}

void InfoOptions::SetData(const std::string& key, const std::string& value) {
  if (Key) Key->text = key;
  if (Value) Value->text = value;
  // A value of 12 characters stays beside its label; one of 13 goes on to the two-line layout
  // below.
  if (!Key || !Value || value.size() <= kLongestBesideItsLabel) return;
  tp::engine::RectTransform& row = transform();
  const float width = row.sizeDelta.x;
  const float line = row.sizeDelta.y;
  row.sizeDelta.y = 2.0f * line;
  for (tp::engine::Text* text : {Key.get(), Value.get()}) {
    tp::engine::RectTransform& box = text->gameObject().transform();
    box.sizeDelta = {width, line - 4.0f};
    // For a row 30 high, the row becomes 60 and the two boxes 26 high, centred at +15 and -15.
    box.anchoredPosition = {0.0f, text == Key.get() ? line / 2.0f : -line / 2.0f};
  }
  Value->fontSize = 20;  // with room to spare: the window measures text a little wider
}

void InfoManager::SetInfo(const std::vector<std::string>& keys, const std::vector<std::string>& values) {
  if (!InfoOption_Parent || !InfoOption_Template) return;
  // Counting up is sound because destroyed children stay in the list until the frame ends.
  for (std::size_t i = 0; i < InfoOption_Parent->childCount(); ++i) world().destroy(InfoOption_Parent->child(i));
  for (std::size_t i = 0; i < keys.size() && i < values.size(); ++i) {
    tp::engine::GameObject& row = world().instantiate(InfoOption_Template, InfoOption_Parent.get());
    if (auto* option = row.getComponent<InfoOptions>()) option->SetData(keys[i], values[i]);
  }
}

}  // namespace Velmora::Rummy
