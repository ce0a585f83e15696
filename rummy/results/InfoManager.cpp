#include "rummy/results/InfoManager.hpp"

#include "app/SoundsManager.hpp"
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

void InfoManager::SetInfo(const std::vector<std::string>& keys, const std::vector<std::string>& values) {
  if (!InfoOption_Parent || !InfoOption_Template) return;
  for (std::size_t i = 0; i < InfoOption_Parent->childCount(); ++i) world().destroy(InfoOption_Parent->child(i));
  for (std::size_t i = 0; i < keys.size() && i < values.size(); ++i) {
    tp::engine::GameObject& row = world().instantiate(InfoOption_Template, InfoOption_Parent.get());
    if (auto* option = row.getComponent<InfoOptions>()) option->SetData(keys[i], values[i]);
  }
}

}  // namespace Velmora::Rummy
